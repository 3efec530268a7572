#pragma once
// JV-Link for the windows: each window that downloads owns one (its JVLink1). The
// stand-in's settings dialog lets the user pick the store folder.
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "common/files.h"
#include "jvlink/jvlink.h"

namespace tq {

// The dialog of the stand-in: shows the store folder and lets the user pick another.
// Returns the folder picked, or nothing when the dialog was cancelled.
std::optional<fs::path> chooseStoreFolder(QWidget* owner, const fs::path& current);

using WindowJvLinkFactory = std::function<std::unique_ptr<JvLink>(QWidget* owner, const fs::path& appDir)>;
// Makes a window's JV-Link. By default the stand-in configured by the application
// folder's settings.ini, with the dialog above; tests put a scripted JV-Link here.
WindowJvLinkFactory& windowJvLinkFactory();
std::unique_ptr<JvLink> makeWindowJvLink(QWidget* owner, const fs::path& appDir);

} // namespace tq
