#pragma once
// 兑换查询统计 — the points redemptions of a period, with their report.

#include <QDate>
#include <QString>
#include <QWidget>

#include "ui/listreport.h"

class DateRangeBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class Tdbhouse;
class TQuery;

struct RedemptionTotals {
    double quantity = 0, points = 0;
};
// Opens the confirmed redemptions of the cards beginning with `fykh` within the days (a null
// date bounds nothing), in card order, and sums their quantities and points.
RedemptionTotals OpenRedemptionStatistics(Tdbhouse &db, TQuery &list, const QString &fykh, const QDate &from,
                                          const QDate &to);
// 商品兑换统计报表 over the opened list: one line per redemption, quantities and points summed.
ListReport RedemptionReport(const TQuery &list, const QString &range);

// 兑换商品统计
class TFormdhtj : public QWidget {
    Q_OBJECT
  public:
    explicit TFormdhtj(QWidget *parent = nullptr);
    ~TFormdhtj() override;

    QLineEdit *edCard = nullptr;
    DateRangeBox *range = nullptr;
    QPushButton *btnQuery = nullptr, *btnPrint = nullptr, *btnExport = nullptr, *btnBack = nullptr;
    QTableView *DBGrid1 = nullptr;
    QLabel *panels[4] = {};

  private:
    void Query();
    void Print();
    QString queried_;  // the days of the last query, for the report
};
