#include "common/interrupted_work.h"

#include <fcntl.h>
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
    std::string_view stage;  // the stage's name, as torqave-stage names it
    std::string_view what;   // what was stopped halfway
    std::string_view again;  // how to run it again
};
// In the order of Mark.
constexpr std::array<MarkInfo, kMarkCount> kMarks = {{
    {"prepare", "起動時の準備", "もう一度起動して下さい。"},
    {"download", "①　今週開催取得", "もう一度①を実行して下さい。"},
    {"structure", "②　構造・中止処理", "もう一度②を実行して下さい。"},
    {"cancel", "②　構造・中止処理の中止処理", "中止処理を選択して、もう一度②を実行して下さい。"},
    {"day-before", "④　前日固定", "もう一度④を実行して下さい。"},
    {"expand", "⑤　計算", "もう一度⑤を実行して下さい。"},
    {"predict", "⑥　予想・結果", "もう一度⑥を実行して下さい。"},
    {"odds", "今週のオッズの取得", "もう一度今週のオッズを取得して下さい。"},
    {"odds-trifecta", "今週の3連単の取得", "もう一度今週の3連単を取得して下さい。"},
    {"odds-set", "オッズ処理", "もう一度オッズ処理を実行して下さい。"},
    {"flash-odds", "Ⅱ　速報オッズ情報", "もう一度Ⅱを実行して下さい。"},
    {"flash-results", "Ⅲ　速報着順等情報", "もう一度Ⅲを実行して下さい。"},
    {"flash-odds-set", "Ⅳ　速報処理", "もう一度Ⅳを実行して下さい。"},
    {"pastresults", "過去予想成績", "もう一度過去予想成績を開いて下さい。"},
    {"hitlist", "万馬券リスト", "もう一度万馬券リストを開いて下さい。"},
}};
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

bool isDigits(std::string_view s) { return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos; }

// "<process>-<write>", as the program numbers its temporary files and journals.
bool isWriteNumber(std::string_view s) {
    const std::size_t dash = s.find('-');
    return dash != std::string_view::npos && isDigits(s.substr(0, dash)) && isDigits(s.substr(dash + 1));
}

// "set.<process>-<write>.set~"
bool isJournalName(std::string_view name) {
    if (!name.starts_with("set.") || !name.ends_with(kSetJournalSuffix)) return false;
    name.remove_prefix(4);
    name.remove_suffix(kSetJournalSuffix.size());
    return isWriteNumber(name);
}

// "<target>.<process>-<write>.tmp~", as the program names a target's temporary files.
bool isTemporaryNameOf(std::string_view name, std::string_view target) { return temporaryFileTarget(name) == target; }

// Removes a file, through the tests' hook for a removal that fails.
[[nodiscard]] bool removeFile(const fs::path& file) {
    if (AtomicFile::removalFailureInjector() && AtomicFile::removalFailureInjector()(file)) return false;
    return deleteIfExists(file);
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
        if (!writeFileAtomic(journals.paths[j], text)) {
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

bool holdsSetJournal(const fs::path& folder) {
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().filename().string().ends_with(kSetJournalSuffix)) return true;
    return false;
}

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

// A journal read and checked: the files of its set and the journals of its set, each a
// path in a folder that can hold a set.
struct Journal {
    std::vector<fs::path> journals;
    std::vector<SetJournalEntry> files;
};

enum class Read { Whole, CutShort, Foreign, Unreadable };

// Reads the journal at `path` (in set folder `folder` of `folders`) and checks every name
// in it: a journal is one of the program's only when each journal it names is a journal
// of a folder that can hold a set, itself among them, each target a file the program puts
// in a set there, and each kept and temporary name one the program makes for that target
// beside it. One written only in part (it begins as a journal does but has no end) was
// cut short before any file of its set was renamed in.
Read readJournal(const fs::path& path, std::size_t folder, const std::vector<fs::path>& folders, Journal& out) {
    std::optional<std::string> text;
    try {
        text = readFile(path);
    } catch (const FileReadError&) {
        return Read::Unreadable;
    }
    if (!text) return Read::Unreadable;  // gone meanwhile: nothing is sure
    const std::string mark = std::string(kSetJournalMark) + '\0';
    const bool whole = text->ends_with(std::string_view("\0end\0", 5));
    if (!whole) {
        const bool begins = text->size() <= mark.size() ? mark.starts_with(*text) : text->starts_with(mark);
        return begins && text->find(std::string_view("\0end\0", 5)) == std::string::npos ? Read::CutShort
                                                                                         : Read::Foreign;
    }
    std::vector<std::string_view> fields;
    for (std::size_t from = 0, end; from < text->size(); from = end + 1) {
        end = text->find('\0', from);
        fields.emplace_back(std::string_view(*text).substr(from, end - from));
    }
    if (fields.size() < 3 || fields.front() != kSetJournalMark || !isDigits(fields[1]) || fields[1].size() > 2)
        return Read::Foreign;
    const std::size_t journals = std::stoul(std::string(fields[1]));
    const std::size_t filesFrom = 2 + journals;
    if (journals == 0 || journals > folders.size() || filesFrom + 3 > fields.size() - 1 ||
        (fields.size() - 1 - filesFrom) % 3 != 0)
        return Read::Foreign;

    // A name of the journal as a path, and the set folder it lies in; nothing when it
    // lies in none (outside the application folder, or in another folder of it).
    auto resolve = [&](std::string_view name, std::size_t& in) -> std::optional<fs::path> {
        const fs::path relative(name);
        if (name.empty() || !relative.is_relative() || name.find('\\') != std::string_view::npos) return std::nullopt;
        fs::path p = (folders[folder] / relative).lexically_normal();
        if (!p.has_filename()) return std::nullopt;
        for (in = 0; in < folders.size(); ++in)
            if (p.parent_path() == folders[in]) return p;
        return std::nullopt;
    };
    for (std::size_t j = 2; j < filesFrom; ++j) {
        std::size_t in = 0;
        const std::optional<fs::path> p = resolve(fields[j], in);
        if (!p || !isJournalName(p->filename().string())) return Read::Foreign;
        out.journals.push_back(*p);
    }
    if (std::find(out.journals.begin(), out.journals.end(), path.lexically_normal()) == out.journals.end())
        return Read::Foreign;
    for (std::size_t f = filesFrom; f + 1 < fields.size(); f += 3) {
        std::size_t in = 0, keptIn = 0, tempIn = 0;
        const std::optional<fs::path> target = resolve(fields[f], in);
        if (!target || !isSetFile(kSetFolders[in], target->filename().string())) return Read::Foreign;
        const std::string targetName = target->filename().string();
        SetJournalEntry e{*target, {}, {}};
        if (!fields[f + 1].empty()) {
            const std::optional<fs::path> kept = resolve(fields[f + 1], keptIn);
            if (!kept || keptIn != in || !isTemporaryNameOf(kept->filename().string(), targetName))
                return Read::Foreign;
            e.kept = *kept;
        }
        const std::optional<fs::path> temp = resolve(fields[f + 2], tempIn);
        if (!temp || tempIn != in || !isTemporaryNameOf(temp->filename().string(), targetName)) return Read::Foreign;
        e.temporary = *temp;
        out.files.push_back(std::move(e));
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
    for (const SetJournalEntry& e : journal.files) {
        std::error_code step;
        fs::remove(e.temporary, step);  // new content not renamed in
        if (e.kept.empty()) {
            fs::remove(e.target, step);  // there was no file before the set
        } else if (fs::exists(e.kept, step)) {
            fs::rename(e.kept, e.target, step);
            // A target not yet replaced is the kept file itself: the rename leaves both names.
            if (!step && fs::exists(e.kept, step)) fs::remove(e.kept, step);
        }
        if (step) notBack.push_back(e.target);
    }
    // While a file could not be put back, the journals stay, so the next run tries again.
    if (!notBack.empty()) return notBack;
    for (const fs::path& j : journal.journals)
        if (!removeFile(j)) notBack.push_back(j);
    return notBack;
}

} // namespace

AfterKill recoverAfterKill(const fs::path& appDir) {
    AfterKill found;
    const std::vector<fs::path> folders = setFolderPaths(appDir);
    std::set<fs::path> handled;  // journals of sets already met
    for (std::size_t folder = 0; folder < folders.size(); ++folder) {
        std::vector<fs::path> journals;
        std::error_code ec;
        for (fs::directory_iterator it(folders[folder], ec), end; !ec && it != end; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            if (name.ends_with(kSetJournalSuffix)) journals.push_back(it->path().lexically_normal());
            else if (folder == 0)
                if (const std::optional<Mark> m = markOfFileName(name)) found.marks.push_back(*m);
        }
        std::sort(journals.begin(), journals.end());
        for (const fs::path& path : journals) {
            if (handled.count(path)) continue;
            Journal journal;
            switch (readJournal(path, folder, folders, journal)) {
            case Read::CutShort:
                // No file of its set was renamed in: the journal alone goes.
                if (!removeFile(path)) found.notBack.push_back(path);
                break;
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
    std::sort(found.marks.begin(), found.marks.end());
    // A step stopped halfway left its temporary files; while a set stays cut, they may
    // be its kept copies, and stay.
    if (!found.marks.empty() && found.notBack.empty() && found.foreignJournals.empty()) {
        removeStrayTemporaries(folders[0]);
        for (std::string_view folder : kWorkingFolders) removeStrayTemporaries(appFile(folders[0], folder));
        removeStrayTemporaries(appFile(folders[0], package::kFolder));
    }
    return found;
}

std::string AfterKill::refusal(const fs::path& appDir, const Step& step) const {
    std::vector<std::string> lines;
    for (const fs::path& journal : foreignJournals)
        lines.push_back(appPathText(appDir) + " の " + appFileText(appDir, journal) +
                        " は、このプログラムが書いた中断された処理の記録ではありません。確かめて削除してから実行して下さい。");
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
