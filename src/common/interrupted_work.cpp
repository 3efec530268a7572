#include "common/interrupted_work.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <set>
#include <system_error>

#include "common/app_files.h"
#include "common/files.h"

namespace tq {

// ---- The stages' marks

namespace {
struct MarkInfo {
    Mark mark;
    std::string_view stage;  // the stage's name, as torqave-stage names it
    std::string_view what;   // what was stopped halfway
    std::string_view again;  // how to run it again
};
// In the order of Mark, one row each.
constexpr auto kMarks = std::to_array<MarkInfo>({
    {Mark::Prepare, "prepare", "起動時の準備", "もう一度起動して下さい。"},
    {Mark::Download, "download", "①　今週開催取得", "もう一度①を実行して下さい。"},
    {Mark::Structure, "structure", "②　構造・中止処理", "もう一度②を実行して下さい。"},
    {Mark::Cancel, "cancel", "②　構造・中止処理の中止処理", "中止処理を選択して、もう一度②を実行して下さい。"},
    {Mark::DayBefore, "day-before", "④　前日固定", "もう一度④を実行して下さい。"},
    {Mark::Expand, "expand", "⑤　計算", "もう一度⑤を実行して下さい。"},
    {Mark::Predict, "predict", "⑥　予想・結果", "もう一度⑥を実行して下さい。"},
    {Mark::Odds, "odds", "今週のオッズの取得", "もう一度今週のオッズを取得して下さい。"},
    {Mark::OddsTrifecta, "odds-trifecta", "今週の3連単の取得", "もう一度今週の3連単を取得して下さい。"},
    {Mark::OddsSet, "odds-set", "オッズ処理", "もう一度オッズ処理を実行して下さい。"},
    {Mark::FlashOdds, "flash-odds", "Ⅱ　速報オッズ情報", "もう一度Ⅱを実行して下さい。"},
    {Mark::FlashResults, "flash-results", "Ⅲ　速報着順等情報", "もう一度Ⅲを実行して下さい。"},
    {Mark::FlashOddsSet, "flash-odds-set", "Ⅳ　速報処理", "もう一度Ⅳを実行して下さい。"},
    {Mark::PastResults, "pastresults", "過去予想成績", "もう一度過去予想成績を開いて下さい。"},
    {Mark::HitList, "hitlist", "万馬券リスト", "もう一度万馬券リストを開いて下さい。"},
});
static_assert(kMarks.size() == kMarkCount, "a row for each mark");
static_assert([] {
    for (std::size_t m = 0; m < kMarks.size(); ++m)
        if (kMarks[m].mark != static_cast<Mark>(m)) return false;
    return true;
}(), "the rows in the order of Mark");
constexpr std::string_view kMarkSuffix = ".running~";

const MarkInfo& infoOf(Mark mark) { return kMarks[static_cast<std::size_t>(mark)]; }

// The mark a file name of the application folder is, if any.
std::optional<Mark> markOfFileName(std::string_view name) {
    if (!name.ends_with(kMarkSuffix)) return std::nullopt;
    name.remove_suffix(kMarkSuffix.size());
    for (std::size_t m = 0; m < kMarkCount; ++m)
        if (kMarks[m].stage == name) return static_cast<Mark>(m);
    return std::nullopt;
}
} // namespace

std::string markFileName(Mark mark) { return std::string(infoOf(mark).stage) + std::string(kMarkSuffix); }

std::string markText(Mark mark) {
    const MarkInfo& info = infoOf(mark);
    return std::string(info.what) + "が途中で止まっています。" + std::string(info.again);
}

std::vector<Mark> marksIn(const fs::path& appDir) {
    std::vector<Mark> marks;
    std::error_code ec;
    for (fs::directory_iterator it(appDir, ec), end; !ec && it != end; it.increment(ec))
        if (const std::optional<Mark> m = markOfFileName(it->path().filename().string())) marks.push_back(*m);
    std::sort(marks.begin(), marks.end());
    return marks;
}

// ---- The sets' journals
//
// A journal names every file of its set that is replaced: its target, the name its last
// content is kept under ("" where there was no file) and the temporary file of its new
// content, so that a run killed part-way can be undone by the next one. Fields end with a
// NUL: the mark, the number of journals and their names, then target, kept and temporary
// name by threes, then "end". Names are relative to the journal's folder, so a folder
// moved as a whole keeps its journals true.

namespace {
constexpr std::string_view kSetJournalMark = "torqave set journal";
std::atomic<unsigned long> journalSerial{0};

// The process part of a journal's name, "set.<process>-<write>.set~"; nothing for a name
// of another form.
std::optional<std::string_view> journalProcess(std::string_view name) {
    if (!name.starts_with("set.") || !name.ends_with(kSetJournalSuffix)) return std::nullopt;
    name.remove_prefix(4);
    name.remove_suffix(kSetJournalSuffix.size());
    return writeNumberProcess(name);
}

// Removes a journal, through the tests' hook for a removal that fails.
[[nodiscard]] bool removeFile(const fs::path& file) {
    if (AtomicFile::removalFailureInjector() && AtomicFile::removalFailureInjector()(file)) return false;
    return deleteRecordOfWork(file);
}
} // namespace

SetJournals writeSetJournals(const std::vector<SetJournalEntry>& set) {
    std::vector<fs::path> folders;
    for (const SetJournalEntry& e : set) {
        fs::path folder = e.target.has_parent_path() ? e.target.parent_path() : fs::path(".");
        if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(std::move(folder));
    }
    SetJournals journals;
    for (const fs::path& folder : folders)
        journals.paths.push_back(folder / ("set." + std::to_string(::getpid()) + "-" + std::to_string(++journalSerial) +
                                           std::string(kSetJournalSuffix)));
    for (std::size_t j = 0; j < journals.paths.size(); ++j) {
        const fs::path base = fs::absolute(folders[j]);
        auto relative = [&](const fs::path& p) { return fs::absolute(p).lexically_relative(base).string(); };
        std::string text;
        auto field = [&](std::string_view f) {
            text.append(f);
            text += '\0';
        };
        field(kSetJournalMark);
        field(std::to_string(journals.paths.size()));
        for (const fs::path& other : journals.paths) field(relative(other));
        for (const SetJournalEntry& e : set) {
            field(relative(e.target));
            field(e.kept.empty() ? std::string() : relative(e.kept));
            field(relative(e.temporary));
        }
        field("end");
        // Whole or not at all: a journal never stands cut short.
        if (!writeRecordOfWork(journals.paths[j], text)) {
            journals.failed = journals.paths[j];
            break;
        }
    }
    if (!journals.failed.empty()) {
        // Nothing is renamed yet: a journal that cannot be removed is met by the next
        // run, which finds every target holding its last content.
        for (const fs::path& j : journals.paths) static_cast<void>(removeFile(j));
        journals.paths.clear();
    }
    return journals;
}

bool removeSetJournal(const fs::path& journal) { return removeFile(journal); }

// ---- The next step after a kill

namespace {

// The folders that can hold a set, as paths, in the order of kSetFolders.
std::vector<fs::path> setFolderPaths(const fs::path& appDir) {
    fs::path base = appDir.lexically_normal();
    if (!base.has_filename() && base.has_relative_path()) base = base.parent_path();  // its last separator
    std::vector<fs::path> folders;
    for (std::string_view folder : kSetFolders) folders.push_back(folder.empty() ? base : appFile(base, folder));
    return folders;
}

// A journal read and checked: the journals of its set and the files of its set, each a
// path in a folder that can hold a set.
struct Journal {
    std::vector<fs::path> journals;
    std::vector<SetJournalEntry> files;
    bool operator==(const Journal&) const = default;
};

enum class Read { Whole, Foreign, Unreadable };

// The most bytes a journal of the program's holds: a set of some tens of thousands of files.
constexpr std::size_t kMostJournalBytes = std::size_t(8) << 20;

// The bytes of the journal at `path`: read only when it is a plain file of at most
// kMostJournalBytes, never through a link (nor waiting on a pipe or reading a device).
Read journalBytes(const fs::path& path, std::string& text) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        std::error_code ec;
        const fs::file_status st = fs::symlink_status(path, ec);
        return !ec && fs::exists(st) && !fs::is_regular_file(st) ? Read::Foreign : Read::Unreadable;
    }
    struct stat st {};
    Read read = Read::Whole;
    if (::fstat(fd, &st) != 0) read = Read::Unreadable;
    else if (!S_ISREG(st.st_mode) || static_cast<std::uintmax_t>(st.st_size) > kMostJournalBytes) read = Read::Foreign;
    if (read == Read::Whole) {
        text.resize(kMostJournalBytes + 1);
        std::size_t got = 0;
        while (got < text.size()) {
            const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) read = Read::Unreadable;
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        text.resize(got);
        if (read == Read::Whole && got > kMostJournalBytes) read = Read::Foreign;  // it grew meanwhile
    }
    ::close(fd);
    return read;
}

// Reads the journal at `path` (in set folder `folder` of `folders`) and checks it: it is
// one of the program's only when it is exactly one the program could have written there.
// That is a plain file, whole, naming the journals of its set, one in each folder of the
// set, itself among them, all in folders one set may span (kSetFolderGroup); and then at
// least two files, each a file the program puts in a set in its folder, each once, with
// a kept and a temporary name that the program makes for it beside it (plain files
// where they are there), all of one process. `others`: the other journals it names that
// are still there must be the same set's, saying the same.
Read readJournal(const fs::path& path, std::size_t folder, const std::vector<fs::path>& folders, Journal& out,
                 bool others = true) {
    std::string text;
    if (const Read bytes = journalBytes(path, text); bytes != Read::Whole) return bytes;
    // The program writes its journals whole: one without its end is not one of them.
    if (!text.ends_with(std::string_view("\0end\0", 5))) return Read::Foreign;
    std::vector<std::string_view> fields;
    for (std::size_t from = 0, end; from < text.size(); from = end + 1) {
        end = text.find('\0', from);
        fields.emplace_back(std::string_view(text).substr(from, end - from));
    }
    fields.pop_back();  // "end"
    if (fields.size() < 2 || fields[0] != kSetJournalMark || fields[1].size() != 1 || fields[1][0] < '1' ||
        fields[1][0] > '9')
        return Read::Foreign;
    const std::size_t journals = static_cast<std::size_t>(fields[1][0] - '0');
    const std::size_t filesFrom = 2 + journals;
    if (filesFrom > fields.size() || (fields.size() - filesFrom) % 3 != 0 || (fields.size() - filesFrom) / 3 < 2)
        return Read::Foreign;

    // A name of the journal as a path, and the set folder it lies in; nothing when it lies
    // in none that a set of this journal's folder may span (outside the application
    // folder, in another folder of it, or in the package folder for a set of the
    // application folder, and the other way round).
    auto resolve = [&](std::string_view name, std::size_t& in) -> std::optional<fs::path> {
        const fs::path relative(name);
        if (name.empty() || !relative.is_relative() || name.find('\\') != std::string_view::npos) return std::nullopt;
        fs::path p = (folders[folder] / relative).lexically_normal();
        if (!p.has_filename()) return std::nullopt;
        for (in = 0; in < folders.size(); ++in)
            if (p.parent_path() == folders[in] && kSetFolderGroup[in] == kSetFolderGroup[folder]) return p;
        return std::nullopt;
    };
    // Where they are there, kept and temporary files are plain files.
    auto plainOrNone = [](const fs::path& p) {
        std::error_code ec;
        const fs::file_status st = fs::symlink_status(p, ec);
        return !fs::exists(st) || fs::is_regular_file(st);
    };
    std::optional<std::string> process;  // of the first name read
    auto sameProcess = [&](std::optional<std::string_view> of) {
        if (!of) return false;
        if (!process) process = std::string(*of);
        return *of == *process;
    };
    std::vector<std::size_t> journalFolders;
    for (std::size_t j = 2; j < filesFrom; ++j) {
        std::size_t in = 0;
        const std::optional<fs::path> p = resolve(fields[j], in);
        const std::string name = p ? p->filename().string() : std::string();
        if (!p || !sameProcess(journalProcess(name)) ||
            std::find(journalFolders.begin(), journalFolders.end(), in) != journalFolders.end())
            return Read::Foreign;
        journalFolders.push_back(in);
        out.journals.push_back(*p);
    }
    if (std::find(out.journals.begin(), out.journals.end(), path.lexically_normal()) == out.journals.end())
        return Read::Foreign;
    std::vector<std::size_t> targetFolders;
    for (std::size_t f = filesFrom; f < fields.size(); f += 3) {
        std::size_t in = 0, keptIn = 0, tempIn = 0;
        const std::optional<fs::path> target = resolve(fields[f], in);
        if (!target || !isSetFile(kSetFolders[in], target->filename().string())) return Read::Foreign;
        for (const SetJournalEntry& e : out.files)
            if (e.target == *target) return Read::Foreign;  // each target once
        const std::string targetName = target->filename().string();
        auto temporaryOfTarget = [&](const fs::path& p) {
            const std::string fileName = p.filename().string();
            const std::optional<TemporaryFileName> name = readTemporaryFileName(fileName);
            return name && name->target == targetName && sameProcess(name->process) && plainOrNone(p);
        };
        SetJournalEntry e{*target, {}, {}};
        if (!fields[f + 1].empty()) {
            const std::optional<fs::path> kept = resolve(fields[f + 1], keptIn);
            if (!kept || keptIn != in || !temporaryOfTarget(*kept)) return Read::Foreign;
            e.kept = *kept;
        }
        const std::optional<fs::path> temp = resolve(fields[f + 2], tempIn);
        if (!temp || tempIn != in || !temporaryOfTarget(*temp) || *temp == e.kept) return Read::Foreign;
        e.temporary = *temp;
        out.files.push_back(std::move(e));
        if (std::find(targetFolders.begin(), targetFolders.end(), in) == targetFolders.end()) targetFolders.push_back(in);
    }
    // A journal in each folder of the set, and none elsewhere.
    std::vector<std::size_t> setFolders = journalFolders;
    std::sort(setFolders.begin(), setFolders.end());
    std::sort(targetFolders.begin(), targetFolders.end());
    if (setFolders != targetFolders) return Read::Foreign;
    if (!others) return Read::Whole;
    for (std::size_t j = 0; j < out.journals.size(); ++j) {
        const fs::path& other = out.journals[j];
        if (other == path.lexically_normal()) continue;
        std::error_code ec;
        const fs::file_status st = fs::symlink_status(other, ec);
        if (st.type() == fs::file_type::not_found) continue;  // removed as the set went in or was put back
        if (ec) return Read::Unreadable;
        Journal theirs;
        const Read read = readJournal(other, journalFolders[j], folders, theirs, false);
        if (read != Read::Whole) return read;
        if (!(theirs == out)) return Read::Foreign;
    }
    return Read::Whole;
}

// Puts back every file of the journal's set: each its kept content, or no file where
// there was none. Gives the files that could not be put back; when every one is back,
// the set's journals are removed, and those that cannot be are given too (a journal
// that stays would be applied again by the next run, which is then refused, as it must
// not run on what the set left). Applied again, it changes nothing.
std::vector<fs::path> putBack(const Journal& journal) {
    std::vector<fs::path> notBack;
    // Whether a name is there (not followed through a link); an error but its absence is kept in `ec`.
    auto there = [](const fs::path& p, std::error_code& ec) {
        std::error_code own;
        const fs::file_status st = fs::symlink_status(p, own);
        if (st.type() == fs::file_type::not_found) return false;
        if (own) ec = own;
        return !own;
    };
    for (const SetJournalEntry& e : journal.files) {
        std::error_code step;
        fs::remove(e.temporary, step);  // new content not renamed in
        if (e.kept.empty()) {
            fs::remove(e.target, step);  // there was no file before the set
        } else if (there(e.kept, step)) {
            fs::rename(e.kept, e.target, step);
            // A target not yet replaced is the kept file itself: the rename leaves both names.
            if (!step && there(e.kept, step)) fs::remove(e.kept, step);
        }
        if (step) notBack.push_back(e.target);
    }
    // While a file could not be put back, the journals stay, so the next run tries again.
    if (!notBack.empty()) return notBack;
    for (const fs::path& j : journal.journals)
        if (!removeFile(j)) notBack.push_back(j);
    return notBack;
}

// The names in `folder` that end in `suffix`, in the order of the listing; none when it
// cannot be listed.
std::vector<std::string> namesEndingIn(const fs::path& folder, std::string_view suffix) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return names;
    while (const dirent* entry = ::readdir(dir))
        if (std::string_view(entry->d_name).ends_with(suffix)) names.emplace_back(entry->d_name);
    ::closedir(dir);
    return names;
}

// Removes the temporary files left in the folders the stages write; false when one stays.
bool sweepTemporaries(const fs::path& appDir) {
    bool all = removeStrayTemporaries(appDir);
    for (std::string_view folder : kWorkingFolders) all = removeStrayTemporaries(appFile(appDir, folder)) && all;
    return removeStrayTemporaries(appFile(appDir, package::kFolder)) && all;
}

} // namespace

AfterKill recoverAfterKill(const fs::path& appDir) {
    AfterKill found;
    const std::vector<fs::path> folders = setFolderPaths(appDir);
    std::set<fs::path> handled;  // journals of sets already met
    bool sweepNote = false;
    for (std::size_t folder = 0; folder < folders.size(); ++folder) {
        std::vector<fs::path> journals;
        std::error_code ec;
        for (fs::directory_iterator it(folders[folder], ec), end; !ec && it != end; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            if (name.ends_with(kSetJournalSuffix)) {
                journals.push_back(it->path().lexically_normal());
                continue;
            }
            if (folder != 0) continue;
            const std::optional<Mark> mark = markOfFileName(name);
            if (!mark && name != kSweepNote) continue;
            // Known by its name alone: one that is not a plain file is not the program's.
            std::error_code type;
            if (it->symlink_status(type).type() != fs::file_type::regular) found.foreignMarks.push_back(it->path());
            else if (mark) found.marks.push_back(*mark);
            else sweepNote = true;
        }
        std::sort(journals.begin(), journals.end());
        for (const fs::path& path : journals) {
            if (handled.count(path)) continue;
            Journal journal;
            switch (readJournal(path, folder, folders, journal)) {
            case Read::Foreign:
                found.foreignJournals.push_back(path);  // touched nothing
                break;
            case Read::Unreadable:
                found.notBack.push_back(path);
                break;
            case Read::Whole:
                handled.insert(journal.journals.begin(), journal.journals.end());
                for (fs::path& file : putBack(journal))
                    if (std::find(found.notBack.begin(), found.notBack.end(), file) == found.notBack.end())
                        found.notBack.push_back(std::move(file));
                break;
            }
        }
    }
    // The other folders the stages write never hold a set: a journal there is not the
    // program's, and while it stands nothing is swept from its folder. They hold thousands
    // of files, and every step looks: their names are read as the system lists them.
    for (std::string_view folder : kWorkingFolders) {
        if (std::find(kSetFolders.begin(), kSetFolders.end(), folder) != kSetFolders.end()) continue;
        const fs::path path = appFile(folders[0], folder);
        std::vector<std::string> journals = namesEndingIn(path, kSetJournalSuffix);
        std::sort(journals.begin(), journals.end());
        for (const std::string& name : journals) found.foreignJournals.push_back(path / name);
    }
    std::sort(found.marks.begin(), found.marks.end());
    // A step stopped halfway left its temporary files, or one could not remove its own;
    // while a set stays cut, they may be its kept copies, and stay. Those that cannot be
    // removed now are noted again as the lock is let go.
    if ((!found.marks.empty() || sweepNote) && found.notBack.empty() && found.foreignJournals.empty() &&
        found.foreignMarks.empty()) {
        sweepTemporaries(folders[0]);
        if (sweepNote) static_cast<void>(deleteRecordOfWork(folders[0] / kSweepNote));
    }
    return found;
}

std::vector<fs::path> leaveLeftoverTemporaries(const fs::path& appDir) {
    std::vector<fs::path> left = takeUnremovedTemporaries(appDir);
    std::erase_if(left, [](const fs::path& file) { return deleteRecordOfWork(file); });
    if (left.empty()) return left;
    const int fd = ::open((appDir / kSweepNote).c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0 && ::close(fd) == 0) return {};
    return left;
}

std::string foreignMarkText(const fs::path& appDir, const fs::path& mark) {
    return appPathText(appDir) + " の " + appFileText(appDir, mark) +
           " は、このプログラムが置いた処理中の印ではありません。確かめて削除してから実行して下さい。";
}

std::string AfterKill::refusal(const fs::path& appDir, const Step& step) const {
    std::vector<std::string> lines;
    for (const fs::path& journal : foreignJournals)
        lines.push_back(appPathText(appDir) + " の " + appFileText(appDir, journal) +
                        " は、このプログラムが書いた中断された処理の記録ではありません。確かめて削除してから実行して下さい。");
    for (const fs::path& mark : foreignMarks) lines.push_back(foreignMarkText(appDir, mark));
    if (!notBack.empty()) {
        std::string names;
        for (const fs::path& file : notBack) names += (names.empty() ? "" : "、") + appFileText(appDir, file);
        lines.push_back(appPathText(appDir) + " の中断された処理のファイルを元に戻せません（" + names +
                        "）。ファイルとフォルダに書き込めるようにしてから実行して下さい。");
    }
    for (Mark m : marks)
        if ((step.stoppedBy & markBit(m)) && !(step.leaves & markBit(m))) lines.push_back(markText(m));
    std::string text;
    for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
    return text;
}

} // namespace tq
