#include "jvlink/store_settings_dialog.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/settings.h"
#include "jvlink/store_jvlink.h"

namespace tq {

std::string storeFolderMissingText(const fs::path& folder) {
    return "フォルダ " + folder.string() + " がありません。JV-Data のあるフォルダを指定して下さい。";
}

std::string storeFolderLineBreakText() { return "改行を含むフォルダ名は設定できません。"; }

std::optional<std::string> chooseStoreFolder(QWidget* owner, const fs::path& appDir, const std::string& current,
                                             const Dialogs& dialogs) {
    QDialog dialog(owner);
    dialog.setObjectName("JVLinkSettings");
    dialog.setWindowTitle(QString::fromUtf8("JV-Link の設定"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* explain = new QLabel(QString::fromUtf8(
        "JV-Data を読み込むフォルダ（データ種別ごとのフォルダ TOKURACETCVNRCVN、TOKURACETCOVRCOV と "
        "速報の 0B30、0B12 を含むフォルダ）を指定して下さい。"), &dialog);
    explain->setWordWrap(true);
    layout->addWidget(explain);
    auto* row = new QHBoxLayout;
    auto* path = new QLineEdit(QString::fromStdString(current), &dialog);
    path->setObjectName("StoreFolder");
    auto* browse = new QPushButton(QString::fromUtf8("参照..."), &dialog);
    row->addWidget(path, 1);
    row->addWidget(browse);
    layout->addLayout(row);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    layout->addWidget(buttons);
    // The lambdas capture dialog and path by reference; they run only inside exec(), while both
    // still exist. Empty text skips the folder check and is accepted, but is then returned as
    // nothing below.
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        const std::string text = path->text().trimmed().toStdString();
        // settings.ini holds one key a line: such a name would not come back as it is.
        if (!Settings::storable(text)) {
            dialogs.warning(&dialog, QString::fromStdString(storeFolderLineBreakText()));
            return;
        }
        if (!text.empty()) {
            // A default Settings carrying only this text resolves it as settings.ini would:
            // relative to appDir, or absolute.
            Settings probe;
            probe.jvStoreFolder = text;
            const fs::path folder = probe.storeFolder(appDir);
            std::error_code ec;
            // The error_code overload keeps a folder that cannot be checked from throwing; it is
            // refused as missing instead.
            if (!fs::is_directory(folder, ec)) {
                dialogs.warning(&dialog, QString::fromStdString(storeFolderMissingText(folder)));
                return;
            }
        }
        dialog.accept();
    });
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // The folder dialog starts at the resolved current text; an empty pick (cancelled) leaves the
    // line edit as it was.
    QObject::connect(browse, &QPushButton::clicked, &dialog, [&] {
        Settings probe;
        probe.jvStoreFolder = path->text().trimmed().toStdString();
        QString picked = dialogs.folder(&dialog, QString::fromUtf8("JV-Data のフォルダ"),
                                        QString::fromStdString(probe.storeFolder(appDir).string()));
        if (!picked.isEmpty()) path->setText(picked);
    });
    dialog.resize(560, dialog.sizeHint().height());
    // OK on empty text counts as cancelled, so the caller keeps its current folder.
    if (dialog.exec() != QDialog::Accepted || path->text().trimmed().isEmpty()) return std::nullopt;
    return path->text().trimmed().toStdString();
}

WindowJvLinkFactory standInJvLinks(Dialogs dialogs) {
    return [dialogs = std::move(dialogs)](QWidget* owner, const fs::path& appDir) -> std::unique_ptr<JvLink> {
        // Every open reads settings.ini anew (and fails on one that cannot be read): until
        // then an unreadable file leaves the defaults, so that the window still opens.
        Settings initial;
        try {
            initial = Settings::load(appDir);
        } catch (const SettingsReadError&) {
        }
        auto jv = makeStoreJvLink(appDir, initial);
        // QPointer turns null once the owner window is destroyed, so a later chooser call gets no
        // dangling parent.
        QPointer<QWidget> parent(owner);
        jv->setSettingsDialog(
            [parent, appDir, dialogs](const std::string& current) {
                return chooseStoreFolder(parent, appDir, current, dialogs);
            },
            appDir);
        return jv;
    };
}

} // namespace tq
