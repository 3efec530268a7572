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
    // sets it), then written on the pool; a race whose records come twice in a pass gets
    // the table of its last record, as a write per record would leave it, and only that
    // table is made.
    std::vector<FileToWrite> files;
    std::vector<std::string> names;                            // by file
    std::vector<std::pair<std::size_t, std::size_t>> records;  // pass and file of each record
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
        // RaceKey: year, month-day and racecourse (12-21), race number (26-27).
        auto raceKey = [&](std::string_view rec) {
            std::string key(part(rec, year.pos - 1, 10));
            key.append(part(rec, raceNumber.pos - 1, 2));
            return key;
        };

        // Its lines are looked at where they stand.
        const std::vector<std::string_view> lines = splitLines(*sources[p]);
        // The last line of each race, whose table the race's file gets.
        std::unordered_map<std::string, std::size_t> lastLineOfKey;
        for (std::size_t l = 0; l < lines.size(); ++l) lastLineOfKey[raceKey(lines[l])] = l;
        std::unordered_map<std::string, std::size_t> fileOfKey;
        std::vector<std::string> recordKeys;  // of this pass's records
        for (std::size_t l = 0; l < lines.size(); ++l) {
            const std::string_view rec = lines[l];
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

            std::string key = raceKey(rec);
            if (!isRaceKey(key)) {
                ++result.badKeys;
                continue;
            }
            recordKeys.push_back(key);
            if (lastLineOfKey.at(key) != l) continue;  // a later record of the race gives its table
            const std::vector<float>& cells = pass.triple ? tables.triple : tables.pair;
            std::string out;
            out.reserve(cells.size() * 8);
            for (float v : cells) {
                out += formatSingle(v);
                out += "\r\n";
            }
            std::string name = std::string(kBetFolder) + "\\" + key + pass.suffix;
            fileOfKey[std::move(key)] = files.size();
            files.push_back({appFile(appDir, name), std::move(out)});
            names.push_back(std::move(name));
        }
        // Each record counts by its race's file.
        for (const std::string& key : recordKeys) records.emplace_back(p, fileOfKey.at(key));
    }
    const std::vector<FileWrite> outcome = writeFilesOnThreads(files, threads, true);
    for (const auto& [p, file] : records) {
        if (outcome[file] != FileWrite::Failed)
            ++result.written[p];
        else
            result.writeFailures.push_back(names[file]);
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
