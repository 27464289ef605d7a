#pragma once
// 会员充值查询统计 and 充值明细查询 — the top-ups of a period by card and name, and the payments
// that paid for them by method.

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

// Card and name by prefix; the day of the top-up or payment.
struct TopUpFilter {
    QString fykh{}, fyxm{};
    QDate from{}, to{};
};
struct TopUpListSums {
    double paid = 0, credited = 0;
};
// The top-ups in card and entry order, with the sums paid and credited.
TopUpListSums OpenTopUpStatistics(Tdbhouse &db, TQuery &list, const TopUpFilter &f);
// 会员充值统计报表 over the opened list.
ListReport TopUpReport(const TQuery &list);
// The payments of top-ups (and card issues) in card and entry order; returns their sum.
double OpenTopUpPayments(Tdbhouse &db, TQuery &list, const TopUpFilter &f);

// One window class for both screens: the same criteria over another list.
class TFormfycztj : public QWidget {
    Q_OBJECT
  public:
    enum class Kind { TopUps, Payments };
    explicit TFormfycztj(Kind kind = Kind::TopUps, QWidget *parent = nullptr);
    ~TFormfycztj() override;

    QLineEdit *edCard = nullptr, *edName = nullptr;
    DateRangeBox *range = nullptr;
    QPushButton *btnQuery = nullptr, *btnReport = nullptr, *btnExport = nullptr;
    QTableView *DBGrid1 = nullptr;
    QLabel *panels[4] = {};

  private:
    TQuery &List() const;
    void Query();
    Kind kind_;
};

// 充值明细查询
class TFormczmx : public TFormfycztj {
    Q_OBJECT
  public:
    explicit TFormczmx(QWidget *parent = nullptr) : TFormfycztj(Kind::Payments, parent) {}
};
