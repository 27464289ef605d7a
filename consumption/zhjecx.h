#pragma once
// The list of conversions of cumulative consumption into cash.

#include <QString>
#include <QWidget>

class DateRangeBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class Tdbhouse;
class TQuery;
struct Period;

// Opens the conversion records of cards beginning with `fykh` within the period (an open end
// bounds nothing), ordered by card number, and returns the sum of the cash credited (in cents).
double OpenConversions(Tdbhouse &db, TQuery &list, const QString &fykh, const Period &period);

// 累计消费金额转现金信息 — conversions of cumulative consumption into cash
class TFormzhjecx : public QWidget {
    Q_OBJECT
  public:
    explicit TFormzhjecx(QWidget *parent = nullptr);
    ~TFormzhjecx() override;

    QLineEdit *edCard = nullptr;
    DateRangeBox *range = nullptr;
    QPushButton *btnQuery = nullptr, *btnExport = nullptr, *btnBack = nullptr;
    QTableView *DBGrid1 = nullptr;
    QLabel *lbTotal = nullptr;

  private:
    void Query();
};
