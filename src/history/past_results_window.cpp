#include "history/past_results_window.h"

#include <QEvent>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableView>

#include <algorithm>
#include <map>

#include "ui/grid_table_model_qt.h"
#include "ui/text_qt.h"
#include "ui/twips_qt.h"

namespace tq {

namespace {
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

// The rectangles the tab pages' widgets are placed at count from the tab control's top,
// tabs included, and the largest reach past the bottom of the page, where the page cut
// off their last rows and their scroll bars. Each page keeps its widgets inside itself:
// a widget is placed at its given top and height, cut back to the page's bottom. Its
// left and width stay as they are: a grid grows to hold its columns, and the tab
// control grows to hold it.
class KeepInsidePage : public QObject {
public:
    using QObject::QObject;
    static void place(QWidget* widget, const QRect& rect) {
        widget->setProperty(kPlacedAt, rect);
        widget->setGeometry(rect);
        QWidget* page = widget->parentWidget();
        if (!page->property(kWatched).toBool()) {
            page->setProperty(kWatched, true);
            page->installEventFilter(new KeepInsidePage(page));
        }
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize) {
            auto* page = static_cast<QWidget*>(watched);
            for (QWidget* w : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                const QVariant placedAt = w->property(kPlacedAt);
                if (!placedAt.isValid()) continue;
                const QRect placed = placedAt.toRect();
                w->setGeometry(w->x(), placed.y(), w->width(), std::max(0, std::min(placed.height(), page->height() - placed.y())));
            }
        }
        return false;
    }

private:
    static constexpr const char* kPlacedAt = "torqavePlacedAt";
    static constexpr const char* kWatched = "torqaveKeepsInside";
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
    // A day is shown when the user picks it. The list's current row alone does not
    // show one: the list makes its first row current when it takes the focus, which
    // would show the first day before any click.
    connect(List1, &QListWidget::itemSelectionChanged, this, &PastResultsWindow::List1_Click);

    SSTab1 = new QTabWidget(this);
    SSTab1->setObjectName("SSTab1");
    SSTab1->setGeometry(px(3600), px(120), px(9135), px(12015));

    auto* hits = new QWidget;
    KakoSeiFG = makeGridView(hits, "KakoSeiFG");
    KeepInsidePage::place(KakoSeiFG, twipsRect(240, 660, 7815, 11535));
    SSTab1->addTab(hits, QString::fromUtf8("的中状況"));

    auto* rates = new QWidget;
    TekiKaiFG = makeGridView(rates, "TekiKaiFG");
    KeepInsidePage::place(TekiKaiFG, twipsRect(360, 900, 7575, 5775));
    Text1 = textBox(rates, "Text1");
    KeepInsidePage::place(Text1, twipsRect(360, 7260, 7455, 4335));
    SSTab1->addTab(rates, QString::fromUtf8("的中率・回収率"));

    auto* races = new QWidget;
    SSTab2 = new QTabWidget(races);
    SSTab2->setObjectName("SSTab2");
    KeepInsidePage::place(SSTab2, twipsRect(240, 780, 7815, 11295));
    for (int r = 0; r < kDayViewRaces; ++r) {
        auto* page = new QWidget;
        const QString index = QString::number(r);
        Text2[static_cast<std::size_t>(r)] = textBox(page, "Text2(" + index + ")");
        KeepInsidePage::place(Text2[static_cast<std::size_t>(r)], twipsRect(360, 1320 - 780, 6615, 1455));
        RACEFG[static_cast<std::size_t>(r)] = makeGridView(page, ("RACEFG(" + index + ")").toUtf8().constData());
        KeepInsidePage::place(RACEFG[static_cast<std::size_t>(r)], twipsRect(360, 2880 - 780, 6615, 5295));
        TKFG[static_cast<std::size_t>(r)] = makeGridView(page, ("TKFG(" + index + ")").toUtf8().constData());
        KeepInsidePage::place(TKFG[static_cast<std::size_t>(r)], twipsRect(360, 8400 - 780, 6615, 2175));
        SSTab2->addTab(page, QString::number(r + 1) + QString::fromUtf8("　R"));
    }
    SSTab2->setCurrentIndex(kDayViewRaces - 1);
    SSTab1->addTab(races, QString::fromUtf8("レース詳細"));

    auto* pc = new QWidget;
    TanFukuFG = makeGridView(pc, "TanFukuFG");
    KeepInsidePage::place(TanFukuFG, twipsRect(120, 480, 8895, 9015));
    TFTekiKaiFG = makeGridView(pc, "TFTekiKaiFG");
    KeepInsidePage::place(TFTekiKaiFG, twipsRect(120, 9600, 8895, 2055));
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
    wroteEveryFile_ = list.failedFiles.empty();
    return pastResultsReport(list);
}

void PastResultsWindow::List1_Click() {
    const QList<QListWidgetItem*> picked = List1->selectedItems();
    if (picked.isEmpty()) return;
    QListWidgetItem* item = picked.front();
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
    // A file of the day that is there but cannot be read shows as a missing one; the
    // user is told which, or the empty cells would look like a day without results.
    if (!view.unreadableFiles.empty()) status_.warning(fileFailuresReport({}, view.unreadableFiles));
}

} // namespace tq
