#pragma once
// JV-Link for the windows: each window that downloads owns one (its JVLink1). The
// stand-in's settings dialog lets the user pick the store folder.
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "common/files.h"
#include "jvlink/jvlink.h"
#include "ui/dialogs_qt.h"

namespace tq {

// The dialog of the stand-in: shows the StoreFolder setting as written and lets the
// user pick another. A folder that does not exist (relative ones are taken in
// `appDir`) is refused with a message naming it, and the dialog stays open. Returns
// the folder as written, or nothing when the dialog was cancelled. A name holding a line
// break, which settings.ini could not give back, is refused with a message too. The
// refusals are `dialogs`' warnings; its "参照..." button opens their folder dialog.
// "フォルダ <folder> がありません。…": the dialog's message for a folder that does not exist.
std::string storeFolderMissingText(const fs::path& folder);
// "改行を含むフォルダ名は設定できません。": the dialog's message for a name with a line break.
std::string storeFolderLineBreakText();
std::optional<std::string> chooseStoreFolder(QWidget* owner, const fs::path& appDir, const std::string& current,
                                             const Dialogs& dialogs);

// Makes a window's JV-Link, owned by `owner`. A window that has one gets this from
// whoever makes the window: the program passes standInJvLinks, the tests scripted ones.
using WindowJvLinkFactory = std::function<std::unique_ptr<JvLink>(QWidget* owner, const fs::path& appDir)>;
// The stand-in configured by the application folder's settings.ini, with the dialog
// above on `dialogs`.
WindowJvLinkFactory standInJvLinks(Dialogs dialogs);

} // namespace tq
