#include "jvlink/odds_set.h"

#include <array>
#include <optional>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "common/app_files.h"
#include "common/keys.h"
#include "common/text_files.h"
#include "common/text_numbers.h"
#include "common/work_pool.h"
#include "jvlink/jv_records.h"

namespace tq {

namespace {

struct Pass {
    JvKind kind;
    const char* thisWeek;
    const char* flash;
    const char* suffix;
    bool triple;
};

constexpr Pass kPasses[4] = {
    {JvKind::O6, kTrifectaOddsFile.data(), kFlashTrifectaOddsFile.data(), "SANRENTANODDS.dat", true},
    {JvKind::O5, kTrioOddsFile.data(), kFlashTrioOddsFile.data(), "SANRENODDS.dat", true},
    {JvKind::O4, kExactaOddsFile.data(), kFlashExactaOddsFile.data(), "UMATANODDS.dat", false},
    {JvKind::O2, kQuinellaOddsFile.data(), kFlashQuinellaOddsFile.data(), "UMARENODDS.dat", false},
};

std::string_view part(std::string_view s, std::size_t from, std::size_t n) {
    return from < s.size() ? s.substr(from, n) : std::string_view();
}

} // namespace

const char* oddsFileName(JvKind kind, int sourceFlag) {
    for (const Pass& pass : kPasses)
        if (pass.kind == kind) return sourceFlag == 1 ? pass.flash : pass.thisWeek;
    throw std::invalid_argument("no odds file for this record kind");
}

float oddsCellValue(std::string_view field) {
    // Odds are in tenths: "0012345" is 1234.5. Fields of only "0", "-", "*" or blanks
    // have no leading digits and read as 0.
    return static_cast<float>(static_cast<double>(blankFreeSignedNumber(field)) / 10.0);
}

bool isOddsTableFile(std::string_view name) {
    for (const Pass& pass : kPasses)
        if (name.ends_with(pass.suffix)) return true;
    return false;
}

OddsSetResult runOddsSet(const fs::path& appDir, OddsTables& tables, int sourceFlag, unsigned threads) {
    OddsSetResult result;
    // Temporary files that a run killed while it wrote left beside the tables.
    removeStrayTemporaries(appFile(appDir, kBetFolder), isOddsTableFile);
    // Every source is read once, before any table is written: one that is there but
    // cannot be read fails the odds set with no table changed.
    std::array<std::optional<std::string>, 4> sources;
    for (std::size_t p = 0; p < 4; ++p) {
        try {
            sources[p] = readFile(appFile(appDir, oddsFileName(kPasses[p].kind, sourceFlag)));
        } catch (const FileReadError& e) {
            result.unreadableSource = e.file().string();
            return result;
        }
    }
    ensureFolder(appFile(appDir, kBetFolder));
    // The tables are built in file order (a cell keeps its value until a later record
    // sets it), then written on the pool; a race whose records come twice gets the last
    // table, as a write per record would leave it.
    std::vector<FileToWrite> files;
    std::vector<std::string> names;
    std::vector<std::size_t> passOfRecord, fileOfRecord;
    std::unordered_map<std::string, std::size_t> fileOfName;
    for (std::size_t p = 0; p < 4; ++p) {
        const Pass& pass = kPasses[p];
        const char* sourceName = oddsFileName(pass.kind, sourceFlag);
        if (!sources[p]) {
            result.missingSources.push_back(sourceName);
            continue;
        }
        const RecordLayout& layout = deliveredLayout(pass.kind);
        const std::size_t entries = layout.groupCount("entries");
        const Field& comb0 = layout.element("entries", 0, "combination");
        const Field& odds0 = layout.element("entries", 0, "odds");
        const std::size_t stride = layout.element("entries", 1, "combination").pos - comb0.pos;
        const Field& year = layout.field("year");
        const Field& raceNumber = layout.field("race_number");

        // Its lines are looked at where they stand.
        const std::string& lines = *sources[p];
        for (std::string_view rec : splitLines(lines)) {
            for (std::size_t e = 0; e < entries; ++e) {
                std::string_view comb = part(rec, comb0.pos - 1 + e * stride, comb0.width);
                std::string_view odds = part(rec, odds0.pos - 1 + e * stride, odds0.width);
                const long first = blankFreeSignedNumber(part(comb, 0, 2));
                const long second = blankFreeSignedNumber(part(comb, 2, 2));
                const long third = pass.triple ? blankFreeSignedNumber(part(comb, 4, 2)) : 0;
                if (first < 0 || first >= kHorseSlots || second < 0 || second >= kHorseSlots || third < 0 ||
                    third >= kHorseSlots) {
                    ++result.badEntries;
                    continue;
                }
                const float value = oddsCellValue(odds);
                if (pass.triple)
                    tables.tripleCell(first, second, third) = value;
                else
                    tables.pairCell(first, second) = value;
            }

            // RaceKey: year, month-day and racecourse (12-21), race number (26-27).
            std::string key(part(rec, year.pos - 1, 10));
            key.append(part(rec, raceNumber.pos - 1, 2));
            if (!isRaceKey(key)) {
                ++result.badKeys;
                continue;
            }
            const std::vector<float>& cells = pass.triple ? tables.triple : tables.pair;
            std::string out;
            out.reserve(cells.size() * 8);
            for (float v : cells) {
                out += formatSingle(v);
                out += "\r\n";
            }
            std::string name = std::string(kBetFolder) + "\\" + key + pass.suffix;
            auto [at, added] = fileOfName.try_emplace(name, files.size());
            if (added) {
                files.push_back({appFile(appDir, name), std::move(out)});
                names.push_back(std::move(name));
            } else {
                files[at->second].bytes = std::move(out);
            }
            passOfRecord.push_back(p);
            fileOfRecord.push_back(at->second);
        }
    }
    const std::vector<FileWrite> outcome = writeFilesOnThreads(files, threads, true);
    for (std::size_t r = 0; r < passOfRecord.size(); ++r) {
        const std::size_t f = fileOfRecord[r];
        if (outcome[f] != FileWrite::Failed)
            ++result.written[passOfRecord[r]];
        else
            result.writeFailures.push_back(names[f]);
    }
    return result;
}

std::string oddsSetReportText(const OddsSetResult& r) {
    std::string text;
    auto add = [&](const std::string& s) {
        if (!text.empty()) text += "　";
        text += s;
    };
    if (!r.unreadableSource.empty()) add(fileReadFailedText(r.unreadableSource));
    for (const auto& name : r.missingSources) add(name + " がありません。");
    if (r.badKeys > 0) add("レースの分からないオッズ " + std::to_string(r.badKeys) + "件を飛ばしました。");
    if (r.badEntries > 0) add("馬番が0～18でない組番 " + std::to_string(r.badEntries) + "件を飛ばしました。");
    for (const auto& name : r.writeFailures) add(name + " を書き込めませんでした。");
    return text;
}

} // namespace tq
