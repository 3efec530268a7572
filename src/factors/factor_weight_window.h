#pragma once
// FactorWeightViewer: the one window of FactorTURFVQ, FactorDIRTVQ and FactorHURDVQ.
// Its load reads the surface's factor weight tables and fills every tab, the legend
// and the two age charts; afterwards it only shows what it read. The thirty tabs are
// a list of their captions (SSTab1) beside a stack of their pages, so that every
// caption stays in view.
#include <QWidget>

#include "common/files.h"
#include "common/stage_host.h"
#include "factors/factor_weights.h"

class QListWidget;
class QStackedWidget;
class QTabWidget;
class QTableView;

namespace tq {

class FactorWeightViewer : public QWidget {
    Q_OBJECT
public:
    // `host` shows the message of a package that cannot be read whole.
    FactorWeightViewer(fs::path appDir, Surface surface, StageHost& host, QWidget* parent = nullptr);

    // Reads the package and fills the window; a broken package gives one message and
    // the window shows what was read.
    void Form_Load();

    const FactorWeightViewerVariant& variant() const { return variant_; }
    // The page of tab k (1..30).
    QWidget* page(int k) const;

    QListWidget* SSTab1;           // the tab captions
    QStackedWidget* SSTab1Pages;   // one page per tab
    QTabWidget* innerTabs;         // SSTab3 (hurdle SSTab5) on tab F12
    QTableView* legendGrid;

private:
    void buildControls();

    fs::path appDir_;
    const FactorWeightViewerVariant& variant_;
    StageHost& host_;
};

// A new viewer, loaded and not yet shown, deleted when it is closed: what the main
// window's buttons open through showSingle.
FactorWeightViewer* makeFactorWeightViewer(const fs::path& appDir, Surface surface, StageHost& host,
                                           QWidget* parent = nullptr);

} // namespace tq
