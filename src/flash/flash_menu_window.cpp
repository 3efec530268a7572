#include "flash/flash_menu_window.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "common/settings.h"
#include "jvlink/weekly_download.h"
#include "ui/text_qt.h"
#include "ui/twips_qt.h"

namespace tq {

QString FlashResultsWindow::caption() { return u(flash_text::kResultsCaption); }

FlashResultsWindow::FlashResultsWindow(fs::path appDir, Dialogs dialogs, const WindowJvLinkFactory& makeJvLink,
                                       QWidget* parent)
    : QWidget(parent, Qt::Window), appDir_(std::move(appDir)), host_(this, std::move(dialogs)) {
    setObjectName("TQVHRRIALTIME");
    setWindowTitle(caption());
    JVLink1 = makeJvLink(this, appDir_);
    Label1 = new QLabel(u(flash_text::kResultsLabel), this);
    Label1->setObjectName("Label1");
    Label1->setGeometry(twipsRect(360, 480, 2175, 375));
    Command1 = new QPushButton(u(flash_text::kResultsCloseButton), this);
    Command1->setObjectName("Command1");
    Command1->setGeometry(twipsRect(120, 1320, 2535, 495));
    connect(Command1, &QPushButton::clicked, this, &FlashResultsWindow::Command1_Click);
    setFixedSize(twipsRect(0, 0, 2970, 2025).size());
}

FlashResultsWindow::~FlashResultsWindow() = default;

bool FlashResultsWindow::open() {
    const bool load = !isVisible();
    if (load) Form_Load();
    // Refused (no race to fetch for, the menu's text says why) or not run to its end (the
    // folder's lock was refused, a message said why), the window is not shown: the next
    // call loads it again.
    if (load && (!load_.refusal.empty() || load_.stopped)) return load;
    show();
    raise();
    activateWindow();
    return load;
}

void FlashResultsWindow::Form_Load() {
    load_ = FlashResultsLoad();
    const StageRunner::Outcome outcome = StageRunner::of(this).run(appDir_, steps::kFlashResults, host_, [&](StageHost& h) {
        load_ = LoadFlashResults(appDir_, Settings::load(appDir_), *JVLink1, h);
        return load_.refusal.empty() && load_.ok();
    });
    // Refused (a message said why) or cancelled: the load did not run to its end.
    if (outcome != StageRunner::Outcome::Done) load_.stopped = true;
}

void FlashResultsWindow::Command1_Click() { close(); }

QString FlashMenuWindow::caption() { return u(flash_text::kMenuCaption); }

FlashMenuWindow::FlashMenuWindow(fs::path appDir, Dialogs dialogs, WindowJvLinkFactory makeJvLink, QWidget* parent)
    : QWidget(parent, Qt::Window), appDir_(std::move(appDir)), makeJvLink_(std::move(makeJvLink)),
      host_(this, std::move(dialogs)) {
    setObjectName("TQVP2RIALTIME");
    setWindowTitle(caption());
    JVLink1 = makeJvLink_(this, appDir_);
    auto button = [this](const char* name, const char* text, int y) {
        auto* b = new QPushButton(u(text), this);
        b->setObjectName(name);
        b->setGeometry(twipsRect(600, y, 2655, 615));
        return b;
    };
    Command3 = button("Command3", flash_text::kSettingsButton, 480);
    Command1 = button("Command1", flash_text::kOddsButton, 1320);
    Command2 = button("Command2", flash_text::kResultsButton, 2160);
    Text1 = new QPlainTextEdit(QStringLiteral("Text1"), this);
    Text1->setObjectName("Text1");
    Text1->setReadOnly(true);
    Text1->setGeometry(twipsRect(600, 3000, 2655, 615));
    host_.bind(std::string(kFlashMenuText), Text1);
    connect(Command1, &QPushButton::clicked, this, &FlashMenuWindow::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &FlashMenuWindow::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &FlashMenuWindow::Command3_Click);
    for (QPushButton* b : {Command1, Command2, Command3}) StageRunner::markStageButton(b);
    setFixedSize(twipsRect(0, 0, 4680, 4140).size());
}

FlashMenuWindow::~FlashMenuWindow() = default;

void FlashMenuWindow::Command1_Click() {
    StageRunner& runner = StageRunner::of(this);
    if (runner.busy()) return;
    // What failed the fetch is said in Text1.
    runner.run(appDir_, steps::kFlashOdds, host_, [&](StageHost& h) {
        return FetchFlashOdds(appDir_, *JVLink1, Settings::load(appDir_).sidFlashOdds, h).ok();
    });
}

void FlashMenuWindow::Command2_Click() {
    StageRunner& runner = StageRunner::of(this);
    if (runner.busy()) return;
    // The texts around the results window's load: no other stage may start in between.
    StageRunner::Hold hold(runner);
    // What failed the load is said in Text1.
    static_cast<void>(runFlashResultsButton(appDir_, host_, [this]() -> std::optional<FlashResultsLoad> {
        if (!results_) results_ = new FlashResultsWindow(appDir_, host_.dialogs(), makeJvLink_, this);
        if (!results_->open()) return std::nullopt;
        return results_->lastLoad();
    }));
}

void FlashMenuWindow::Command3_Click() {
    if (StageRunner::of(this).busy()) return;  // the running stage may be using JVLink1
    // The dialog saves settings.ini: one that cannot be read is not written over.
    if (!loadSettingsOrSay(appDir_, host_)) return;
    if (JVLink1->ShowSettingsDialog() == -1) host_.message(kSettingsDialogFailedText);
}

} // namespace tq
