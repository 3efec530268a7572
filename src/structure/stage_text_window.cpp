/*
 * Builds a stage window with a read-only text box above a closing button, then runs its stage one
 * time when first loaded. Status text for the window's own control is routed into the text box
 * through a WindowTextHost wrapping the main host. The only outcome kept is whether the run was
 * refused.
 */
#include "structure/stage_text_window.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "structure/window_text_host.h"
#include "ui/stage_runner_qt.h"

namespace tq {

StageTextWindow::StageTextWindow(const char* objectName, const QString& caption, const QString& buttonText,
                                 fs::path appDir, StageHost& mainHost, std::string_view ownText, QWidget* parent)
    : QWidget(parent, Qt::Window), appDir_(std::move(appDir)), mainHost_(mainHost), ownText_(ownText) {
    setObjectName(objectName);
    setWindowTitle(caption);
    auto* layout = new QVBoxLayout(this);
    text1_ = new QPlainTextEdit(this);
    text1_->setObjectName("Text1");
    text1_->setReadOnly(true);
    command1_ = new QPushButton(buttonText, this);
    command1_->setObjectName("Command1");
    layout->addWidget(text1_);
    layout->addWidget(command1_);
    connect(command1_, &QPushButton::clicked, this, &StageTextWindow::Command1_Click);
    StageRunner::markStageButton(command1_);
    resize(520, 200);
}

void StageTextWindow::loadOnce(const Step& step, const StageWork& work) {
    if (loaded_) return;
    // Set before the run, so a call made while the stage is still running returns at once.
    loaded_ = true;
    WindowTextHost host(mainHost_, ownText_,
                        [this](std::string_view text) {
                            // The view need not end in a null byte, so its size is passed
                            // explicitly.
                            text1_->setPlainText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
                        });
    // Any outcome other than Refused leaves refused_ false.
    refused_ = StageRunner::of(this).run(appDir_, step, host, work) == StageRunner::Outcome::Refused;
}

QString StageTextWindow::text1() const { return text1_->toPlainText(); }

void StageTextWindow::Command1_Click() { close(); }

} // namespace tq
