#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class Tdbhouse;
struct Payment;

struct CountTopUpInput {
    QString fykh;  // the card whose basket rows are sold
};
// What a count-card sale changed, for its voucher.
struct CountTopUpResult {
    double countsSold = 0, countsBefore = 0;
    double balance = 0;  // the spendable balance, which a count sale leaves alone
};
// The writes of a paid count-card sale, inside the settlement's transaction: the card's basket
// rows join its count balances, the money-in record, the card's total counts, the basket rows
// go. Throws DbError.
CountTopUpResult TopUpCounts(Tdbhouse &db, const CountTopUpInput &in, const Payment &payment);

// 计次续费 — count-card top-up: the card's count balances and the basket being sold
class TFormjcxf : public QDialog {
    Q_OBJECT
  public:
    TFormjcxf(const QString &fykh, const QString &fyxm, const QString &yhfs, QWidget *parent = nullptr);
    ~TFormjcxf() override;

    QTabWidget *PageControl1 = nullptr;
    QLineEdit *edCard = nullptr, *edName = nullptr, *edScheme = nullptr;
    QTableView *gridBalances = nullptr, *gridBasket = nullptr;
    QPushButton *btnNewItem = nullptr, *btnAdd = nullptr, *btnEdit = nullptr, *btnDelete = nullptr,
                *btnSave = nullptr;

  private:
    QWidget *BuildBalancesTab();
    QWidget *BuildBasketTab();
    void Reload();
    void AddItem();
    void EditItem();
    void DeleteItem();
    void Save();

    QString fykh_, fyxm_;
};
