/*
 * Runs the main window's load and the check before the expanded-structure stage. The load creates
 * the working folders and dates the factor-weights package by its master file's modification time,
 * turning Label1 green or asking for the archive to be expanded. It warns when the package is too
 * old and deletes the last run's flash files. Folder and file failures are gathered into one
 * warning, and any stopped stages' marks into one message, before the reminder goes to Text2.
 * Dates are compared and shown in local time.
 */
#include "app/startup.h"

#include <cstdio>
#include <ctime>

#include "common/interrupted_work.h"
#include "structure/week_files.h"

namespace tq {

namespace {

std::tm localTm(std::chrono::system_clock::time_point t) {
    std::time_t tt = std::chrono::system_clock::to_time_t(t);
    std::tm tm{};
    localtime_r(&tt, &tm);
    return tm;
}

// Rebuilds the date from local calendar fields, so a subtraction counts midnights crossed rather
// than whole 24-hour spans: 23:00 to 01:00 the next day gives 1.
std::chrono::sys_days localDate(std::chrono::system_clock::time_point t) {
    std::tm tm = localTm(t);
    return std::chrono::sys_days(std::chrono::year(tm.tm_year + 1900) / std::chrono::month(tm.tm_mon + 1) /
                                 std::chrono::day(tm.tm_mday));
}

} // namespace

std::string shortDateTimeText(std::chrono::system_clock::time_point t) {
    std::tm tm = localTm(t);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%04d/%02d/%02d %d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

int calendarDaysBetween(std::chrono::system_clock::time_point from, std::chrono::system_clock::time_point to) {
    return static_cast<int>((localDate(to) - localDate(from)).count());
}

std::optional<std::chrono::system_clock::time_point> weightsPackageDate(const fs::path& appDir) {
    const fs::path master = appFile(appDir, kWeightsMasterFile);
    if (!fileExists(master)) return std::nullopt;
    auto t = modificationTime(master);
    if (!t) return std::nullopt;
    // Converts the file clock's time to the system clock at its duration. A missing master file or
    // an unreadable modification time gives nullopt.
    return std::chrono::time_point_cast<std::chrono::system_clock::duration>(std::chrono::file_clock::to_sys(*t));
}

void showWeightsPackagePresent(StageHost& host, std::chrono::system_clock::time_point date) {
    host.colour("Label1", kLabelGreen);
    host.status("Label1", "予想因子ウエイトは展開されています。作成日は " + shortDateTimeText(date) +
                              " です。これより新しい日付の予想因子ウエイトがあれば展開して上書きして下さい。無ければそのまま続行して下さい。新しい日付のバージョンまたは最新因子ウエイトはサポートサイトよりダウンロードして下さい。");
}

StartupResult runStartup(const fs::path& appDir, StageHost& host, std::chrono::system_clock::time_point now) {
    StartupResult r;
    std::string failures;  // the lines of the message naming what could not be done
    // The first failure of a kind (count 1) adds its lead, on a new line unless it is the first
    // text; later ones of that kind add "、". Folders A and B and flash file X failing give
    // "<folders lead>A、B\n<files lead>X".
    auto name = [&](const char* lead, int count, const char* what) {
        failures += count == 1 ? (failures.empty() ? "" : "\n") + std::string(lead) : "、";
        failures += what;
    };
    for (const char* folder : kWorkingFolders)
        if (!ensureFolder(appFile(appDir, folder))) name("作成できなかった作業フォルダ: ", ++r.foldersFailed, folder);

    auto date = weightsPackageDate(appDir);
    r.packagePresent = date.has_value();
    if (date) {
        showWeightsPackagePresent(host, *date);
    } else {
        host.message(appPathText(appDir) + "自己解凍EXEにある展開先の指定をクリックして予想因子パラメータをセットして下さい。");
        host.status("Label1", "まだ、予想因子ウエイトが展開されていません。自己解凍EXEにある展開先の指定をクリックして起動させて下さい。");
    }

    // Without a package the age stays 0, so the age warning cannot show.
    r.packageAgeDays = date ? calendarDaysBetween(*date, now) : 0;
    // Only an age above 1000 days warns; exactly 1000 does not.
    if (r.packageAgeDays > kWeightsPackageMaxAgeDays)
        host.message(appPathText(appDir) + "予想因子ウエイトが最新ではありません。さらに高精度の予想を望まれる場合、最新予想ウエイトを取得して下さい。");

    for (const char* file : kFlashFiles)
        if (!deleteIfExists(appFile(appDir, file)))
            name("削除できなかった前回の速報ファイル: ", ++r.flashFilesFailed, file);
    if (!failures.empty()) host.warning(failures);

    // A stage stopped halfway (killed, or its window closed while it ran): each step that
    // reads its files refuses until it has run again.
    std::string stopped;
    // Prepare marks are left out; every other mark gets a line of its own in one message.
    for (Mark m : marksIn(appDir))
        if (m != Mark::Prepare) stopped += (stopped.empty() ? "" : "\n") + markText(m);
    if (!stopped.empty()) host.message(stopped);

    host.status("Text2", menu_text::kReminder);
    return r;
}

std::string weightsMissingEndMessage(const fs::path& appDir) {
    return appPathText(appDir) + "に参照場所(展開フォルダ）に初回予想因子ウエイトが有りませんので、ソフトを終了します。";
}

bool checkWeightsPackageBeforeExpansion(const fs::path& appDir, StageHost& host) {
    // Something else in the package folder's place: the package is there as far as the
    // user knows, but cannot be read.
    if (folderBlocked(appFile(appDir, package::kFolder))) {
        host.message("予想因子ウエイトのフォルダ " + std::string(package::kFolder) + " を読めません。");
        return false;
    }
    try {
        checkReadable(appFile(appDir, kWeightsMasterFile));
    } catch (const FileReadError& e) {
        host.message(fileReadFailedText(appDir, e.file()));  // there, but the expansion could not read it
        return false;
    }
    auto date = weightsPackageDate(appDir);
    if (!date) {
        host.message(weightsMissingEndMessage(appDir));
        return false;
    }
    showWeightsPackagePresent(host, *date);
    return true;
}

} // namespace tq
