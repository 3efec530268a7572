#pragma once
// What a run stopped halfway leaves in the application folder, and what the next step
// makes of it. The folder's lock (FolderLock) decides it, before its holder reads or
// writes anything:
//
// - A set of files that goes in together (AtomicFile::commitTogether) stands in a
//   journal, one in each folder of the set, while its files are renamed in. A run killed
//   meanwhile leaves the set cut in two; the next holder of the lock puts every file of
//   it back as it was before the set. A set whose files cannot all be put back, or whose
//   journal cannot be removed, stops every step until it can be.
// - A step that writes leaves a mark in the application folder while it runs, and takes
//   it away when it has run to its end. A step killed or stopped halfway leaves its mark,
//   and so does one that failed after it changed a file, or that failed while its mark
//   stood as it began: each step that reads what it writes then refuses, naming the
//   stage to run again, until that stage has run to its end. The temporary files such a
//   step left are removed by the next holder of the lock, and so are those that a step
//   could not remove (it leaves a note for that, kSweepNote).
// - Journals and marks are outside input (the package folder, for one, comes from a
//   download, and anyone may put a file in the folder): a journal is used only when it
//   is exactly one the program could have written there; any other journal is left as it
//   is and stops every step, named. A mark is known by its file name alone and never
//   followed through a link; one that is not a plain file stops every step, named.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tq {

namespace fs = std::filesystem;

// ---- The stages' marks

// The stages (and loads) that leave a mark while they run, one each.
enum class Mark : std::uint8_t {
    Prepare, Download, Structure, Cancel, DayBefore, Expand, Predict, Odds, OddsTrifecta, OddsSet,
    FlashOdds, FlashResults, FlashOddsSet, PastResults, HitList,
};
inline constexpr Mark kLastMark = Mark::HitList;
inline constexpr std::size_t kMarkCount = static_cast<std::size_t>(kLastMark) + 1;

using MarkSet = std::uint32_t;
constexpr MarkSet markBit(Mark m) { return MarkSet(1) << static_cast<unsigned>(m); }
constexpr MarkSet markSet(std::initializer_list<Mark> marks) {
    MarkSet set = 0;
    for (Mark m : marks) set |= markBit(m);
    return set;
}

// A step that takes the folder's lock: the marks it leaves while it runs, and the marks
// that stop it, those of the stages whose files it reads. Its own marks never stop it:
// a stage killed halfway runs again.
struct Step {
    MarkSet leaves = 0;
    MarkSet stoppedBy = 0;
};
// Two steps run under one lock (the weekly run and then Ⅲ).
constexpr Step operator+(Step a, Step b) { return {a.leaves | b.leaves, a.stoppedBy | b.stoppedBy}; }

namespace steps {
using enum Mark;
// What reads whose files. The structure build and the cancellation (②) keep what the
// day-before fix (④) made of the sorted files and the histories, and the build what the
// cancellation made: they run over a fix or a cancellation stopped halfway ("② with
// 中止処理" runs the build before the cancellation), whose mark stays and stops every
// reader until it has run again. The downloads, the odds downloads, the flash fetches and
// the hit list write one set or one file: after a kill every file of theirs is whole, so
// their marks stop nothing.
inline constexpr MarkSet kSortedFiles = markSet({Structure, Cancel, DayBefore});  // sorted files, histories
// start-up: it deletes the flash files.
inline constexpr Step kPrepare{markBit(Prepare), 0};
inline constexpr Step kDownload{markBit(Download), 0};
inline constexpr Step kStructure{markBit(Structure), 0};
// The working copies and histories of the build; the flash record files it appends to.
inline constexpr Step kCancel{markBit(Cancel), markSet({Structure, Prepare})};
inline constexpr Step kDayBefore{markBit(DayBefore), markSet({Structure, Cancel})};
inline constexpr Step kExpand{markBit(Expand), kSortedFiles};
inline constexpr Step kPredict{markBit(Predict), kSortedFiles | markBit(Expand)};
// The weekly run with its race views: these read the odds tables and the flash payouts too.
inline constexpr Step kRaceView{markBit(Predict), kPredict.stoppedBy | markSet({OddsSet, FlashOddsSet, Prepare})};
// A click on a race of the prediction window: the files of ⑥ and what the race view reads;
// its one write (RACETHISWEEKN.dat) goes in whole.
inline constexpr Step kRaceClick{0, kRaceView.stoppedBy | markBit(Predict)};
inline constexpr Step kOdds{markBit(Odds), 0};
inline constexpr Step kOddsTrifecta{markBit(OddsTrifecta), 0};
inline constexpr Step kOddsSet{markBit(OddsSet), 0};
inline constexpr Step kFlashOdds{markBit(FlashOdds), kSortedFiles};
// The sorted races, the race files of ⑥ it patches, the flash record files it appends to.
inline constexpr Step kFlashResults{markBit(FlashResults), kSortedFiles | markSet({Predict, Prepare})};
inline constexpr Step kFlashOddsSet{markBit(FlashOddsSet), markBit(Prepare)};
// The hit tables and speed indexes of ⑥.
inline constexpr Step kPastResults{markBit(PastResults), markBit(Predict)};
inline constexpr Step kHitList{markBit(HitList), markBit(Predict)};
} // namespace steps

// The mark's file in the application folder ("structure.running~").
std::string markFileName(Mark mark);
// "②　構造・中止処理が途中で止まっています。もう一度②を実行して下さい。"
std::string markText(Mark mark);
// What refuses every step while `mark` (a mark, the sweep note or the lock file) is not a
// plain file: "<folder> の <name> は、このプログラムが置いた処理中の印ではありません。…".
std::string foreignMarkText(const fs::path& appDir, const fs::path& mark);
// The marks that stand in the application folder; nothing when it cannot be listed.
std::vector<Mark> marksIn(const fs::path& appDir);

// ---- The sets' journals

inline constexpr std::string_view kSetJournalSuffix = ".set~";

// One file of a set going in: its target, the name its last content is kept under
// (empty: there is none) and its temporary file with the new content.
struct SetJournalEntry {
    fs::path target, kept, temporary;
    bool operator==(const SetJournalEntry&) const = default;
};

// Writes a journal of the set into each folder of the set (before any of its files is
// renamed in). Gives the journals, or, when one cannot be written, that one in `failed`
// (the others are removed again: no file of the set was renamed).
struct SetJournals {
    std::vector<fs::path> paths;
    fs::path failed;
};
SetJournals writeSetJournals(const std::vector<SetJournalEntry>& set);

// Removes a journal; false when it stays (a folder that cannot be written).
[[nodiscard]] bool removeSetJournal(const fs::path& journal);

// ---- The next step after a kill

// The note "temporaries.sweep~" in the application folder: a step could not remove
// temporary files of its own, and the next holder of the lock removes them.
inline constexpr std::string_view kSweepNote = "temporaries.sweep~";

// What the holder of the folder's lock found: the files of cut sets it could not put
// back (and journals it could not remove), journals that are not the program's, marks
// (or the sweep note) that are not plain files, and the marks that stand.
struct AfterKill {
    std::vector<fs::path> notBack;
    std::vector<fs::path> foreignJournals;
    std::vector<fs::path> foreignMarks;
    std::vector<Mark> marks;
    // The text that refuses `step`; empty when it may run.
    std::string refusal(const fs::path& appDir, const Step& step) const;
};

// For the holder of the lock of `appDir`, before anything reads or writes the folder:
// puts back every set a kill cut in two, in each folder that can hold a set
// (kSetFolders); then, when a mark or the sweep note stands, removes the temporary files
// left in the folders the stages write.
AfterKill recoverAfterKill(const fs::path& appDir);

// For the holder of the lock of `appDir`, as it lets go: removes the temporary files that
// could not be removed while it held it (takeUnremovedTemporaries); those that still
// cannot be are left to the next holder through the sweep note. Gives the ones left when
// the note cannot be laid either.
std::vector<fs::path> leaveLeftoverTemporaries(const fs::path& appDir);

} // namespace tq
