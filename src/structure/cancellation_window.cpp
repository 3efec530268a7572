#include "structure/cancellation_window.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "structure/window_text_host.h"
#include "ui/stage_runner_qt.h"

namespace tq {

QString CancellationWindow::caption() { return QString::fromUtf8("中止処理 Ver.2024.6.29Z"); }

CancellationWindow::CancellationWindow(fs::path appDir, Settings settings, JvLink& jv, StageHost& mainHost,
                                       QWidget* parent)
    : QWidget(parent, Qt::Window), appDir_(std::move(appDir)), settings_(std::move(settings)), jv_(jv),
      mainHost_(mainHost) {
    setObjectName("CHUSIRIALTIME");
    setWindowTitle(caption());
    auto* layout = new QVBoxLayout(this);
    text1_ = new QPlainTextEdit(this);
    text1_->setObjectName("Text1");
    text1_->setReadOnly(true);
    command1_ = new QPushButton(QString::fromUtf8("触れないで"), this);
    command1_->setObjectName("Command1");
    layout->addWidget(text1_);
    layout->addWidget(command1_);
    connect(command1_, &QPushButton::clicked, this, &CancellationWindow::Command1_Click);
    StageRunner::markStageButton(command1_);
    resize(520, 200);
}

const CancellationResult& CancellationWindow::Form_Load() {
    if (loaded_) return result_;
    loaded_ = true;
    WindowTextHost host(mainHost_, kCancellationWindowText,
                        [this](std::string_view text) {
                            text1_->setPlainText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
                        });
    refused_ = StageRunner::of(this).run(appDir_, host, [&](StageHost& h) {
        result_ = ProcessCancellations(appDir_, settings_, jv_, h);
    }) == StageRunner::Outcome::Refused;
    return result_;
}

QString CancellationWindow::text1() const { return text1_->toPlainText(); }

void CancellationWindow::Command1_Click() { close(); }

} // namespace tq
