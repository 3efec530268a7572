#include "jvlink/weekly_download.h"

#include <algorithm>
#include <memory>

#include "common/app_files.h"

namespace tq {

std::size_t KindCounts::total() const {
    std::size_t n = 0;
    for (std::size_t c : byKind) n += c;
    return n;
}

std::string lengthMismatchText(const KindCounts& mismatched) {
    if (mismatched.total() == 0) return {};
    std::string text = "レコード長が規定と異なるレコードがありました（不足は空白で補い、超過は切って保存）：";
    bool first = true;
    for (std::size_t k = 0; k < mismatched.byKind.size(); ++k) {
        if (mismatched.byKind[k] == 0) continue;
        if (!first) text += "、";
        first = false;
        text += jvKindName(static_cast<JvKind>(k));
        text += " " + std::to_string(mismatched.byKind[k]) + "件";
    }
    return text;
}

std::string jvInitErrorText(int rc) { return "JVInitエラー。RC=" + std::to_string(rc); }
std::string jvOpenErrorText(int rc) { return "JVOpenエラー。RC=" + std::to_string(rc); }
std::string jvReadErrorText(int rc) { return "JVReadエラー。 RC=" + std::to_string(rc); }
std::string dataSourceText(const JvLink& jv) {
    const std::string source = jv.dataSource();
    return source.empty() ? std::string() : "（JV-Data のフォルダ " + source + "）";
}
std::string fileWriteFailedText(const fs::path& appDir, std::string_view name) {
    return appFileText(appDir, appFile(appDir, name)) + " を書き込めませんでした。";
}

void commitThisWeek(const std::vector<AtomicFile*>& files, const fs::path& appDir, StageHost& host,
                    WeeklyDownloadResult& result) {
    // The file that failed is one of the set, or the set's journal.
    if (const std::optional<fs::path> failed = AtomicFile::commitTogether(files)) {
        result.writeFailed = true;
        result.failure = fileWriteFailedText(appDir, appFileText(appDir, *failed));
        host.warning(result.failure);
    }
}

void downloadThisWeek(const fs::path& appDir, StageHost& host, JvLink& jv, WeeklyDownloadResult& result,
                      const std::function<void()>& openAndRead,
                      const std::function<std::vector<AtomicFile*>()>& filesToCommit, std::string_view failedText,
                      std::string_view endText) {
    try {
        openAndRead();
        if (result.reachedEnd) commitThisWeek(filesToCommit(), appDir, host, result);
    } catch (const FileReadError& e) {
        result.reachedEnd = false;
        result.failure = fileReadFailedText(appDir, e.file());
        host.warning(result.failure);
    }

    jv.CloseData();
    if (!result.ok()) {
        host.status("Text1", downloadFailureText(failedText, result.failure));
        return;
    }
    host.status("Text1", endTextWithReport(endText, lengthMismatchText(result.mismatched)));
}

std::string downloadFailureText(std::string_view failedText, std::string_view cause) {
    return std::string(failedText) + std::string(cause);
}

namespace {

int writerIndex(JvKind kind) {
    for (std::size_t i = 0; i < kWeeklyRecordFiles.size(); ++i)
        if (kWeeklyRecordFiles[i].kind == kind) return static_cast<int>(i);
    return -1;
}

// The piece of a record file handed on at a time while the records are read: small
// enough that the five pieces' fresh pages cost little, large enough that a file takes
// few writes.
constexpr std::size_t kStreamPiece = std::size_t(1) << 18;

// Whether the runner file already holds the runners as the structure build leaves them:
// without the records of data kind "1" (the early entry lists), which it takes out of
// the file in place. Such a file is left as it is, so that a re-run of the week does not
// replace it here only for the structure build to replace it back. The stored records are
// compared with the file one by one as they come.
class FilteredRunners {
public:
    explicit FilteredRunners(const fs::path& file) : file_(file) {}
    void add(std::string_view stored) {
        if (stored[2] == '1')
            ++takenOut_;
        else
            file_.next(stored);
    }
    // Whether the file may still turn out to hold them.
    bool possible() const { return file_.same(); }
    // The bytes of the file not yet compared.
    std::uintmax_t left() const { return file_.size() - file_.given(); }
    bool holds() const { return takenOut_ > 0 && file_.whole(); }

private:
    FileComparison file_;
    std::size_t takenOut_ = 0;
};

// A record file of the download, streamed (AtomicFile::stream): its records, blank-padded
// or cut to their length, are compared with the file's last copy or written into its new
// one a piece at a time while they are read, so that no file is held whole in memory.
// The runner file keeps what differs in memory while it may still hold the runners as the
// structure build leaves them.
class DownloadFile {
public:
    DownloadFile(fs::path target, std::size_t length, bool runners) : file_(std::move(target)), length_(length) {
        file_.stream();
        file_.buffer().reserve(kStreamPiece + length_);  // a piece and the record that ends it
        if (runners) {
            runners_ = std::make_unique<FilteredRunners>(file_.target());
            file_.hold(runners_->possible());
        }
    }
    void add(std::string_view record) {
        std::string& b = file_.buffer();
        const std::size_t n = std::min(record.size(), length_);
        b.append(record.data(), n);
        b.append(length_ - n, ' ');
        if (runners_ && runners_->possible()) {
            runners_->add(std::string_view(b).substr(b.size() - length_));
            if (!runners_->possible()) file_.hold(false);
        }
        if (b.size() >= kStreamPiece) {
            file_.pass();
            // Held: the records from the first difference on stay until the end or until
            // the runners differ too. Room for about as many as the file has left, so that
            // they are not copied from one growing buffer into the next.
            if (b.size() >= kStreamPiece && b.size() + length_ > b.capacity() && runners_ && runners_->possible())
                b.reserve(b.size() + 2 * static_cast<std::size_t>(runners_->left()) + kStreamPiece);
        }
    }
    AtomicFile& file() { return file_; }
    // Whether the file stays as it is although its bytes differ (the runners filtered).
    bool staysAsItIs() const { return runners_ && runners_->holds(); }

private:
    AtomicFile file_;
    std::size_t length_;
    std::unique_ptr<FilteredRunners> runners_;
};

} // namespace

bool openThisWeek(JvLink& jv, const std::string& softwareId, const char* dataId, StageHost& host,
                  DownloadProgress& progress, DownloadState& state, std::string& cause) {
    int rc = jv.JVInit(softwareId);
    if (rc != 0) host.warning(jvInitErrorText(rc));

    int readCount = 0;
    int downloadCount = 0;
    std::string lastFileTimestamp;
    rc = jv.JVOpen(dataId, kFromTimeAll, kOpenOptionThisWeek, readCount, downloadCount, lastFileTimestamp);
    state.DownloadCount = downloadCount;
    if (rc < 0) {
        cause = jvOpenErrorText(rc) + dataSourceText(jv);
        host.warning(cause);
        return false;
    }
    if (readCount == 0) {
        cause = kNoDataText + dataSourceText(jv);
        host.warning(cause);
        return false;
    }
    if (state.DownloadCount > 0) {
        state.DialogResult = 0;
        state.DialogResult = static_cast<std::int16_t>(progress.run(jv, state.DownloadCount, host));
        if (state.DialogResult == kDialogCancelled) {
            cause = kDownloadCancelledText;
            return false;
        }
    }
    return true;
}

bool readThisWeek(JvLink& jv, const char* dataId, bool recover402, StageHost& host, DownloadState& state,
                  const std::function<void(std::string_view)>& onRecord, std::string& cause) {
    std::string record;
    record.reserve(kJvBufferSize);  // its pages are touched only as far as records reach
    std::string fileName;
    for (;;) {
        const int rc = jv.JVRead(record, kJvBufferSize, fileName);
        if (rc > 0) {
            std::string_view rec(record);
            if (static_cast<std::size_t>(rc) < rec.size()) rec = rec.substr(0, rc);
            onRecord(rec);
        } else if (rc == kJvReadFileEnd) {
            continue;
        } else if (rc == kJvReadEnd) {
            return true;
        } else if (rc == kJvReadDamaged403 || (recover402 && rc == kJvReadDamaged402)) {
            jv.DeleteDownloadedFile(fileName);
            jv.CloseData();
            int readCount = 0;
            int downloadCount = 0;
            std::string lastFileTimestamp;
            jv.JVOpen(dataId, kFromTimeAll, kOpenOptionThisWeek, readCount, downloadCount, lastFileTimestamp);
            state.DownloadCount = downloadCount;
        } else {
            cause = jvReadErrorText(rc);
            host.warning(cause);
            return false;
        }
    }
}

WeeklyDownloadResult runWeeklyRaceDownload(const fs::path& appDir, const Settings& settings, StageHost& host,
                                           JvLink& jv, DownloadProgress& progress, ProgramLauncher& launcher,
                                           DownloadState& state) {
    WeeklyDownloadResult result;
    std::vector<std::string> names;
    for (const auto& f : kWeeklyRecordFiles) names.emplace_back(f.name);
    removeStrayTemporaries(appDir, names);

    if (!fileExists(appFile(appDir, package::kSireMaster))) {
        host.message(appPathText(appDir) +
                     "に参照場所(展開フォルダ）に合わせてOKをクリックして初回予想因子パラメータをセットして下さい。");
        host.status("Label1", "まだ、予想因子ウエイトが展開されていません。タスクバーにある展開先の指定をクリックして自己解凍EXEを起動させて下さい。");
        startWeightsArchive(appDir, host, launcher);
    }
    host.status("Text1", kWeeklyDownloadStartText);
    host.yield();

    // The last good files stay until this download has read everything: records go into
    // new files beside them (or are found to be what they hold) while they are read, and
    // each file replaces its last copy when reading ended.
    std::vector<std::unique_ptr<DownloadFile>> writers;
    std::string converted;  // a record whose stored layout is not the delivered one
    downloadThisWeek(
        appDir, host, jv, result,
        [&] {
            if (!openThisWeek(jv, settings.sidWeeklyRaces, kWeeklyRaceId, host, progress, state, result.failure))
                return;
            for (const auto& f : kWeeklyRecordFiles)
                writers.push_back(std::make_unique<DownloadFile>(appFile(appDir, f.name), storedLayout(f.kind).length(),
                                                                 f.kind == JvKind::SE));

            result.reachedEnd = readThisWeek(
                jv, kWeeklyRaceId, true, host, state,
                [&](std::string_view rec) {
                    const JvKind kind = jvKindOf(rec);
                    const int w = writerIndex(kind);
                    if (w < 0) return;  // a kind this download does not keep
                    if (kind == JvKind::UM && rec.size() >= 3 && rec[2] == '9') return;  // cancelled horse
                    const RecordLayout& delivered = deliveredLayout(kind);
                    // A kind stored in its delivered layout is the record itself, cut or
                    // blank-padded to its length (what its fields copied one by one make);
                    // only a kind whose stored layout differs is converted.
                    if (&storedLayout(kind) == &delivered) {
                        writers[w]->add(rec);
                    } else {
                        converted.clear();
                        appendStoredRecord(kind, rec, converted);
                        writers[w]->add(converted);
                    }
                    ++result.stored[kind];
                    if (rec.size() != delivered.length()) ++result.mismatched[kind];
                },
                result.failure);
        },
        [&] {
            // The five files are replaced together, or none is.
            std::vector<AtomicFile*> files;
            for (const auto& w : writers)
                if (!w->staysAsItIs()) files.push_back(&w->file());
            return files;
        },
        kWeeklyDownloadFailedText, kWeeklyDownloadEndText);
    return result;
}

} // namespace tq
