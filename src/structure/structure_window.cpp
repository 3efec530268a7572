#include "structure/structure_window.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "structure/window_text_host.h"
#include "ui/stage_runner_qt.h"

namespace tq {

QString StructureWindow::caption() { return QString::fromUtf8("Ver.2024.8.12A　構造体"); }

StructureWindow::StructureWindow(fs::path appDir, StageHost& mainHost, ProgramLauncher& launcher, QWidget* parent)
    : QWidget(parent, Qt::Window), appDir_(std::move(appDir)), mainHost_(mainHost), launcher_(launcher) {
    setObjectName("KOUZOUTAIVQXK");
    setWindowTitle(caption());
    auto* layout = new QVBoxLayout(this);
    text1_ = new QPlainTextEdit(this);
    text1_->setObjectName("Text1");
    text1_->setReadOnly(true);
    command1_ = new QPushButton(QString::fromUtf8("構造体処理終了"), this);
    command1_->setObjectName("Command1");
    layout->addWidget(text1_);
    layout->addWidget(command1_);
    connect(command1_, &QPushButton::clicked, this, &StructureWindow::Command1_Click);
    StageRunner::markStageButton(command1_);
    resize(520, 200);
}

const StructureBuildResult& StructureWindow::Form_Load() {
    if (loaded_) return result_;
    loaded_ = true;
    WindowTextHost host(mainHost_, kStructureWindowText,
                        [this](std::string_view text) {
                            text1_->setPlainText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
                        });
    refused_ = StageRunner::of(this).run(appDir_, host, [&](StageHost& h) {
        result_ = RunStructureBuild(appDir_, h, launcher_);
    }) == StageRunner::Outcome::Refused;
    return result_;
}

QString StructureWindow::text1() const { return text1_->toPlainText(); }

void StructureWindow::Command1_Click() { close(); }

} // namespace tq
