#include "structure/measured_speeds.h"

#include <cmath>
#include <cstdint>

#include "common/text_files.h"
#include "structure/expanded_run_record.h"
#include "structure/factor_fields.h"

namespace tq {

using factors::fieldNumber;
using factors::isBlank;
using factors::textBetween;

namespace {

// Fields of the expanded run record the speeds read.
struct SpeedFields {
    static const Field& f(const char* name) { return ExpandedRunRecord::layout().field(name); }
    const Field& runTime = f("time");      // minutes 1, seconds and tenths 3
    const Field& last3f = f("last3f");     // tenths of a second
    const Field& distance = f("distance");  // metres
    const Field& track = f("track");
};

const SpeedFields& fld() {
    static const SpeedFields fields;
    return fields;
}

std::string_view at(std::string_view record, const Field& f) { return RecordLayout::cut(record, f); }

enum class Track { Flat, Hurdle, Other };

Track trackOf(std::string_view record) {
    std::string_view code = at(record, fld().track);
    if (textBetween(code, "01", "29")) return Track::Flat;
    if (textBetween(code, "51", "59")) return Track::Hurdle;
    return Track::Other;
}

// The run time in tenths of a second; 0 for a blank time.
std::optional<std::int64_t> runTimeTenths(std::string_view record) {
    std::string_view t = at(record, fld().runTime);
    if (t.size() == 4 && isBlank(t)) return 0;
    if (t.size() != 4) return std::nullopt;
    auto minutes = fieldNumber(t.substr(0, 1));
    auto rest = fieldNumber(t.substr(1, 3));
    if (!minutes || !rest) return std::nullopt;
    return *minutes * 600 + *rest;
}

} // namespace

std::string speedText(float v) {
    const auto scaled = static_cast<std::int64_t>(std::floor(100000.0 * static_cast<double>(v)));
    return lastChars(factors::decimalText(10000000 + scaled), 7);
}

namespace {

// The start the closing and pace speeds share: a blank last 3F gives the blank speed; a
// run neither flat nor over hurdles, or a last 3F of 0, gives 0; a last 3F that is not a
// number gives nothing. Otherwise `speed` gives it from the track and the last 3F's tenths.
template <class Speed>
std::optional<std::string> fromLast3F(std::string_view record, Speed speed) {
    std::string_view last3f = at(record, fld().last3f);
    if (isBlank(last3f)) return kBlankSpeedText;
    const Track track = trackOf(record);
    if (track == Track::Other) return speedText(0.0f);
    auto t = fieldNumber(last3f);
    if (!t) return std::nullopt;
    if (*t == 0) return speedText(0.0f);
    return speed(track, *t);
}

} // namespace

std::optional<std::string> CalcClosingSpeed(std::string_view record) {
    return fromLast3F(record, [](Track track, std::int64_t t) -> std::optional<std::string> {
        const float over = track == Track::Flat ? 21600.0f : 7200.0f;
        return speedText(over / static_cast<float>(t));
    });
}

std::optional<std::string> CalcPaceSpeed(std::string_view record) {
    return fromLast3F(record, [&](Track track, std::int64_t t) -> std::optional<std::string> {
        auto distance = fieldNumber(at(record, fld().distance));
        auto runTime = runTimeTenths(record);
        if (!distance || !runTime || *runTime == t) return std::nullopt;
        const std::int64_t before = *distance - (track == Track::Flat ? 600 : 200);
        const float metres36 = 36.0f * static_cast<float>(before);
        return speedText(metres36 / static_cast<float>(*runTime - t));
    });
}

std::optional<std::string> CalcRunSpeed(std::string_view record) {
    auto runTime = runTimeTenths(record);
    if (!runTime) return std::nullopt;
    if (*runTime == 0) return speedText(0.0f);
    auto distance = fieldNumber(at(record, fld().distance));
    if (!distance) return std::nullopt;
    const float metres36 = 36.0f * static_cast<float>(*distance);
    return speedText(metres36 / static_cast<float>(*runTime));
}

} // namespace tq
