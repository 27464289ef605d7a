#pragma once
// 储值负债 — what the shop owes its members at the end of the period, how the stored value moved
// in it, and the outstanding stored value month by month.

#include <QList>
#include <QStringList>
#include <QWidget>

#include "stats/liability.h"
#include "ui/listreport.h"

class DateRangeBox;
class QChartView;
class QLabel;
class QPushButton;
class QStandardItemModel;
class QTableView;

// The outstanding figures as rows of caption, count, amount: stored value, counts (with one row
// per service) and points; "无法计算" where they cannot be worked out. `prefix` goes before the
// captions.
QList<QStringList> OutstandingRows(const Liability &l, const QString &prefix = {});
// The rows of the window, its report and its export: caption, count, amount; the member rows now
// and, when they differ from the history, the cards that differ.
QList<QStringList> LiabilityRows(const LiabilityPeriod &p);
// 储值负债报表 over those rows.
ListReport LiabilityReport(const LiabilityPeriod &p, const QList<QStringList> &rows);

class TFormczfz : public QWidget {
    Q_OBJECT
  public:
    explicit TFormczfz(QWidget *parent = nullptr);

    DateRangeBox *range = nullptr;
    QPushButton *btnQuery = nullptr, *btnPrint = nullptr, *btnExport = nullptr, *btnBack = nullptr;
    QTableView *grid = nullptr;
    QLabel *lbNote = nullptr;
    QChartView *chart = nullptr;

  private:
    void Query();
    QStandardItemModel *model_ = nullptr;
    LiabilityPeriod shown_;
    QList<QStringList> rows_;
};
