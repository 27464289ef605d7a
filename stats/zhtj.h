#pragma once
// 综合统计 / 交班统计 — the takings of a range: payments by method and kind, and card refunds.

#include <QList>
#include <QString>
#include <QWidget>

#include "stats/takings.h"

class DateRangeBox;
class QChartView;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableView;

// 综合统计 — the top-ups and the takings of a range; from 交班统计 the shift of one operator.
class TFormzhtj : public QWidget {
    Q_OBJECT
  public:
    // `shiftOperator` presets the operator boxes (交班统计); `fixed` keeps them on it, for an
    // operator who may see only the own shift.
    explicit TFormzhtj(const QString &shiftOperator = {}, bool fixed = false, QWidget *parent = nullptr);
    ~TFormzhtj() override;

    QTabWidget *PageControl1 = nullptr;
    // 充值记录
    DateRangeBox *rangeTopUps = nullptr;
    QComboBox *cbTopUpOperator = nullptr;
    QPushButton *btnTopUpQuery = nullptr, *btnExport = nullptr, *btnTopUpBack = nullptr;
    QTableView *DBGrid1 = nullptr;
    QLabel *panels[4] = {};
    // 综合数据
    DateRangeBox *rangeSummary = nullptr;
    QComboBox *cbSummaryOperator = nullptr;
    QPushButton *btnSummaryQuery = nullptr, *btnSummaryBack = nullptr, *btnPrint = nullptr;
    QLabel *lbRange = nullptr, *lbOperator = nullptr;
    QLineEdit *figures[15] = {};  // in the order of TakingsLines
    QComboBox *cbChartKind = nullptr;
    QChartView *chart = nullptr;

    // The takings of the last summary query (the chart's data).
    const QList<TakingsPeriod> &ChartPeriods() const { return periods_; }

  private:
    QWidget *BuildTopUpPage();
    QWidget *BuildSummaryPage();
    TakingsRange ReadRange(const DateRangeBox *range, const QComboBox *op) const;
    void QueryTopUps();
    void QuerySummary();
    void ShowChart();
    void Print();

    Takings takings_;
    QList<TakingsPeriod> periods_;
};
