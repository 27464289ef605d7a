#pragma once
// The list of returned cards.

#include <QDialog>

class DateRangeBox;
class QPushButton;
class QTableView;
class TQuery;
struct Period;

// The return records of the period's days (both days included).
void OpenReturnedCards(TQuery &q, const Period &period);

// 退卡查询 — returned cards of a period
class TFormtkcx : public QDialog {
    Q_OBJECT
  public:
    explicit TFormtkcx(QWidget *parent = nullptr);
    ~TFormtkcx() override;

    DateRangeBox *range = nullptr;
    QPushButton *btnQuery = nullptr, *btnBack = nullptr;
    QTableView *DBGrid1 = nullptr;

  private:
    void Query();
};
