#include "history/past_results_window.h"

#include <QListWidget>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableView>

#include <map>

#include "common/grid_table_model_qt.h"

namespace tq {

namespace {
QString u(const std::string& text) { return QString::fromStdString(text); }
// Twips as pixels.
int px(int twips) { return twips / 15; }

// The load sets some 45,000 status texts without yielding, so the main window shows
// none of them before the end text replaces them; this host hands on only the latest
// text of each control, when the load yields or ends, instead of setting every one.
class LatestStatusHost : public StageHost {
public:
    explicit LatestStatusHost(StageHost& to) : to_(to) {}
    ~LatestStatusHost() override { flush(); }
    void status(std::string_view control, std::string_view text) override { latest_[std::string(control)] = text; }
    void colour(std::string_view control, std::uint32_t rgb) override {
        flush();
        to_.colour(control, rgb);
    }
    void message(std::string_view text) override {
        flush();
        to_.message(text);
    }
    void progress(std::string_view bar, long value, long maximum) override {
        flush();
        to_.progress(bar, value, maximum);
    }
    void yield() override {
        flush();
        to_.yield();
    }

private:
    void flush() {
        for (const auto& [control, text] : latest_) to_.status(control, text);
        latest_.clear();
    }
    StageHost& to_;
    std::map<std::string, std::string> latest_;
};

QPlainTextEdit* textBox(QWidget* parent, const QString& name) {
    auto* t = new QPlainTextEdit(parent);
    t->setObjectName(name);
    t->setReadOnly(true);
    return t;
}
} // namespace

QString PastResultsWindow::caption() { return QString::fromUtf8("過去の予想成績 Ver.2024.8.12A"); }

PastResultsWindow::PastResultsWindow(fs::path appDir, StageHost& status, QWidget* parent)
    : QWidget(parent, Qt::Window), appDir_(std::move(appDir)), status_(status) {
    setObjectName("KakoSeisekiVQXK");
    setWindowTitle(caption());
    setAttribute(Qt::WA_DeleteOnClose);
    resize(px(12855), px(12375));

    List1 = new QListWidget(this);
    List1->setObjectName("List1");
    List1->setGeometry(px(360), px(120), px(3135), px(11760));
    connect(List1, &QListWidget::currentRowChanged, this, &PastResultsWindow::List1_Click);

    SSTab1 = new QTabWidget(this);
    SSTab1->setObjectName("SSTab1");
    SSTab1->setGeometry(px(3600), px(120), px(9135), px(12015));

    auto* hits = new QWidget;
    KakoSeiFG = makeGridView(hits, "KakoSeiFG");
    KakoSeiFG->setGeometry(px(240), px(660), px(7815), px(11535));
    SSTab1->addTab(hits, QString::fromUtf8("的中状況"));

    auto* rates = new QWidget;
    TekiKaiFG = makeGridView(rates, "TekiKaiFG");
    TekiKaiFG->setGeometry(px(360), px(900), px(7575), px(5775));
    Text1 = textBox(rates, "Text1");
    Text1->setGeometry(px(360), px(7260), px(7455), px(4335));
    SSTab1->addTab(rates, QString::fromUtf8("的中率・回収率"));

    auto* races = new QWidget;
    SSTab2 = new QTabWidget(races);
    SSTab2->setObjectName("SSTab2");
    SSTab2->setGeometry(px(240), px(780), px(7815), px(11295));
    for (int r = 0; r < kDayViewRaces; ++r) {
        auto* page = new QWidget;
        const QString index = QString::number(r);
        Text2[static_cast<std::size_t>(r)] = textBox(page, "Text2(" + index + ")");
        Text2[static_cast<std::size_t>(r)]->setGeometry(px(360), px(1320) - px(780), px(6615), px(1455));
        RACEFG[static_cast<std::size_t>(r)] = makeGridView(page, ("RACEFG(" + index + ")").toUtf8().constData());
        RACEFG[static_cast<std::size_t>(r)]->setGeometry(px(360), px(2880) - px(780), px(6615), px(5295));
        TKFG[static_cast<std::size_t>(r)] = makeGridView(page, ("TKFG(" + index + ")").toUtf8().constData());
        TKFG[static_cast<std::size_t>(r)]->setGeometry(px(360), px(8400) - px(780), px(6615), px(2175));
        SSTab2->addTab(page, QString::number(r + 1) + QString::fromUtf8("　R"));
    }
    SSTab2->setCurrentIndex(kDayViewRaces - 1);
    SSTab1->addTab(races, QString::fromUtf8("レース詳細"));

    auto* pc = new QWidget;
    TanFukuFG = makeGridView(pc, "TanFukuFG");
    TanFukuFG->setGeometry(px(120), px(480), px(8895), px(9015));
    TFTekiKaiFG = makeGridView(pc, "TFTekiKaiFG");
    TFTekiKaiFG->setGeometry(px(120), px(9600), px(8895), px(2055));
    SSTab1->addTab(pc, QString::fromUtf8("単複的中状況"));
    SSTab1->setCurrentIndex(3);
}

std::string PastResultsWindow::Form_Load() {
    List1->clear();
    PastResultsList list;
    {
        LatestStatusHost host(status_);
        list = LoadPastResults(appDir_, host);
    }
    QStringList entries;
    entries.reserve(static_cast<qsizetype>(list.entries.size()));
    for (const std::string& entry : list.entries) entries.push_back(u(entry));
    List1->addItems(entries);
    return pastResultsReport(list);
}

void PastResultsWindow::List1_Click() {
    QListWidgetItem* item = List1->currentItem();
    if (!item) return;
    PastDayView view = BuildDayView(appDir_, item->text().toStdString());
    showGrid(KakoSeiFG, std::move(view.KakoSeiFG));
    showGrid(TekiKaiFG, std::move(view.TekiKaiFG));
    Text1->setPlainText(u(view.Text1));
    showGrid(TanFukuFG, std::move(view.TanFukuFG));
    showGrid(TFTekiKaiFG, std::move(view.TFTekiKaiFG));
    for (std::size_t r = 0; r < kDayViewRaces; ++r) {
        Text2[r]->setPlainText(u(view.Text2[r]));
        showGrid(RACEFG[r], std::move(view.RACEFG[r]));
        showGrid(TKFG[r], std::move(view.TKFG[r]));
    }
}

} // namespace tq
