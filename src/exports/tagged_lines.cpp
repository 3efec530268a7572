/*
 * Provides the shared steps of the day-file writers: naming a race's files, adding its buffers to
 * run.files even when building fails, formatting one tagged line, and the DY, PL and RC lines that
 * several exports share.
 */
#include "exports/tagged_lines.h"

#include "common/app_files.h"
#include "common/keys.h"
#include "common/text_files.h"
#include "predict/race_writers.h"

namespace tq {

DayFiles OpenDayFile(WeeklyRun& run, std::string_view folder, const std::vector<std::string_view>& suffixes,
                     std::string& lastKey) {
    const std::string dayCourse = dayCourseKeyOfRaceId(currentRaceId(run.state));
    // Once the key is derived, it is stored before anything else can fail, so the writer's
    // remembered key is this race's even when its lines fail.
    lastKey = dayCourse;
    DayFiles files;
    files.day = dayCourse;
    for (std::string_view suffix : suffixes) files.names.push_back(keyedFileName(folder, dayCourse, suffix));
    files.isNew = !files.names.empty() && run.files.isNew(files.names.front());
    return files;
}

void AddDayChunks(WeeklyRun& run, const DayFiles& files, std::vector<std::string>& buffers,
                  const std::function<void()>& build) {
    // The buffers are sized before build runs, so the build step can index one buffer for each
    // file name.
    buffers.resize(files.names.size());
    auto add = [&] {
        for (std::size_t k = 0; k < files.names.size(); ++k)
            if (!buffers[k].empty()) run.files.append(files.names[k], buffers[k], courseDayOf(files.day));
    };
    try {
        build();
    } catch (...) {
        add();
        throw;
    }
    add();
}

void WriteTaggedLine(std::string& out, std::string_view tag, const std::vector<LineItem>& items) {
    ItemLine line;
    line.text(tag);
    for (const LineItem& item : items) {
        if (item) {
            line.text(*item);
        } else {
            line.none();
        }
    }
    line.appendTo(out);
}

void WriteDayHeadLines(std::string& out, std::string_view raceId, const CodeTable& codes) {
    const RaceIdParts p = raceIdParts(raceId);
    WriteTaggedLine(out, "DY", {"1", p.year + p.month + p.day});
    const std::string& course = codes.LookupCodeTable("2001", p.course, 4);
    // An empty lookup result becomes an absent item rather than a quoted empty text.
    WriteTaggedLine(out, "PL", {"1", p.meeting, course.empty() ? LineItem() : LineItem(course), p.dayNumber, "11"});
}

void WriteRaceInfoLine(std::string& out, const std::array<std::string, kRaceInfoColumns>& c, RaceInfoForm form,
                       bool resultsMode) {
    std::vector<LineItem> items;
    if (form == RaceInfoForm::RaceCard) {
        // Column 0 of the row is never written; results mode adds one empty text after column 11.
        for (std::size_t k = 1; k <= 11; ++k) items.emplace_back(c[k]);
        if (resultsMode) items.emplace_back("");
    } else {
        // Example: an empty column 4 with columns 5 and 6 holding "A" and "B" puts "AB" in both
        // the name item and the joined item.
        const std::string kindAndCondition = c[5] + c[6];
        items = {c[1], c[2], c[3], "", c[4].empty() ? kindAndCondition : c[4], kindAndCondition,
                 c[7], c[8], c[9], c[10], c[11]};
    }
    WriteTaggedLine(out, "RC", items);
}

const std::array<std::string, kRaceInfoColumns>& currentRaceInfoRow(const PredictionFormState& s) {
    // Index 0 is rejected as well as any index past the table, so only rows 1 and up are ever
    // returned.
    if (s.CurrentRace < 1 || static_cast<std::size_t>(s.CurrentRace) >= s.RaceInfo.size())
        throw WriterError("レース " + std::to_string(s.CurrentRace) + " のレース情報がありません");
    return s.RaceInfo[static_cast<std::size_t>(s.CurrentRace)];
}

bool payoutBelongsToRace(std::string_view payout, std::string_view raceId) {
    // Inputs that are too short count as not matching instead of throwing from substr; payout
    // bytes 11-20 are compared with race id bytes 0-9, and payout bytes 25-26 with race id bytes
    // 14-15.
    if (payout.size() < 27 || raceId.size() < 16) return false;
    return payout.substr(11, 10) == raceId.substr(0, 10) && payout.substr(25, 2) == raceId.substr(14, 2);
}

} // namespace tq
