#pragma once

#include <QDialog>
#include <QString>

#include "settlement/membercard.h"

class QLineEdit;
class QPushButton;
class Tdbhouse;
struct Payment;
struct TopUpVoucher;

struct TopUpInput {
    QString fykh;
    double credited = 0;  // added to the spendable balance
    QString remark;
};
struct TopUpResult {
    double balanceBefore = 0, balanceAfter = 0;
};
// The writes of a paid stored-value top-up, inside the settlement's transaction: the balance
// grows by the amount credited (in cents) and the money-in record is written. Throws DbError.
TopUpResult TopUpStoredValue(Tdbhouse &db, const TopUpInput &in, const Payment &payment);

// "实际续费" proposed for an amount charged: charged × the scheme's deposit factor in cents, or
// the charged text itself when the scheme is gone or its factor is 0.
QString ProposeCredited(Tdbhouse &db, const QString &yhfs, const QString &charged);

// The voucher printed before saving: no serial yet, the card's balance as committed now (another
// counter may have sold to it since the window opened), balance after = before + credited.
TopUpVoucher TopUpVoucherBeforeSaving(Tdbhouse &db, const QString &fykh, double credited);

// 会员续费 — stored-value top-up of the member chosen in the member list
class TFormfyxf : public QDialog {
    Q_OBJECT
  public:
    explicit TFormfyxf(const MemberRow &member, QWidget *parent = nullptr);

    QLineEdit *edCard = nullptr, *edName = nullptr, *edLevel = nullptr, *edScheme = nullptr,
              *edBalance = nullptr, *edCharged = nullptr, *edCredited = nullptr, *edRemark = nullptr;
    QPushButton *btnPrint = nullptr, *btnSave = nullptr, *btnHistory = nullptr, *btnBack = nullptr;

  private:
    // The credited amount as typed; refuses blank or foreign boxes (EntryError).
    double Credited();
    void ProposeOnLeave();
    void Print();
    void Save();
    void ShowHistory();

    MemberRow member_;
};
