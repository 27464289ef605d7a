#pragma once

#include <QDate>
#include <QDialog>
#include <QString>

class QLabel;
class DateRangeBox;
class QLineEdit;
class QPushButton;
class QTableView;
class Tdbhouse;
class TQuery;

// The four totals of a period's money-in records.
struct TopUpTotals {
    double charged = 0, credited = 0, cardIssue = 0, direct = 0;
};
// Opens the money-in records of the period (card number by prefix) sorted by kind, and sums them
// (in cents).
TopUpTotals OpenTopUpQuery(Tdbhouse &db, TQuery &list, const QString &fykh, const QDate &from,
                           const QDate &to);

// 充值查询 — money-in records of a period, optionally of one card
class TFormczcx : public QDialog {
    Q_OBJECT
  public:
    explicit TFormczcx(QWidget *parent = nullptr);
    ~TFormczcx() override;

    DateRangeBox *range = nullptr;
    QLineEdit *edFrom = nullptr, *edTo = nullptr;  // the range's boxes
    QLineEdit *edCard = nullptr;
    QPushButton *btnQuery = nullptr, *btnExport = nullptr, *btnBack = nullptr;
    QTableView *DBGrid1 = nullptr;
    QLabel *panels[8] = {};

  private:
    void Query();
    void Export();
};
