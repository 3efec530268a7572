#include "history/hit_list_window.h"

#include <QLabel>
#include <QTableView>

#include <algorithm>

#include "history/hit_list.h"
#include "ui/grid_table_model_qt.h"
#include "ui/twips_qt.h"

namespace tq {

QString HitListWindow::caption() { return QString::fromUtf8("万馬券的中リスト　Ver.2024.8.12A"); }

HitListWindow::HitListWindow(fs::path appDir, StageHost& status, QWidget* parent)
    : QWidget(parent, Qt::Window), appDir_(std::move(appDir)), status_(status) {
    setObjectName("TekichuListVQXK");
    setWindowTitle(caption());
    setAttribute(Qt::WA_DeleteOnClose);
    resize(px(11910), px(11565));

    tekichuFG = makeGridView(this, "tekichuFG");
    tekichuFG->setGeometry(px(480), px(360), px(10935), px(10575));

    Label1 = new QLabel(QString::fromUtf8(kHitListLabel), this);
    Label1->setObjectName("Label1");
    Label1->setWordWrap(true);
    // The caption's line is too short for its text in the program's font: the label takes
    // the lines the text needs at its width, and the window grows to hold them.
    const int labelWidth = px(10695);
    Label1->setGeometry(px(600), px(11160), labelWidth, std::max(px(255), Label1->heightForWidth(labelWidth)));
    resize(width(), std::max(height(), Label1->geometry().bottom() + 1 + px(150)));
}

std::string HitListWindow::Form_Load() {
    HitList list = LoadHitList(appDir_, status_);
    showGrid(tekichuFG, std::move(list.tekichuFG));
    wroteEveryFile_ = list.failedFiles.empty();
    return hitListReport(list);
}

} // namespace tq
