#pragma once

#include <QDate>
#include <QDialog>
#include <QString>

#include "cards/xzfwcs.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class Tdbhouse;
struct IssueVoucher;
struct Payment;

// A new card as the issue window read it.
struct IssueInput {
    QString fykh, fyxm, fydj, yhfs, bzsm;
    // The member password as stored (HashMemberPassword). Hashing is slow on purpose, so it is
    // done before the settlement takes the write lock.
    QString fymm;
    double fyzk = 0, ckje = 0, kxhje = 0, fyjf = 0;
    QDate yxrq;  // null: the card never expires
    QString cphm, csrq, dwzy, lxdh, xslc, email, ppxh, clys, lxdz, qtxx;
    QDate drq;
};

// Why the card cannot be issued ("会员等级不能为空！" for an unknown level, "存在相同会员卡号不能保存！"),
// or empty.
QString IssueRefusal(Tdbhouse &db, const IssueInput &in);
// The writes of a paid card issue, inside the settlement's transaction: the staged count items
// (under the saved card number) join the card's count balances, the money-in record, the member
// row with its counts, the loss-status row; the staging table is emptied. Throws DbError.
void IssueCard(Tdbhouse &db, const IssueInput &in, const Payment &payment);
// The money-in remark: "办卡充值<due>元", plus the count fee when counts were sold.
QString IssueRemark(const Payment &payment, double countFee);
// The issue voucher of a card before it is saved.
IssueVoucher IssueVoucherOf(const IssueInput &in, const BasketTotals &counts);

// 会员卡信息 — issue of a new card, with its count items and expiry reminders
class TFormxzfyk : public QDialog {
    Q_OBJECT
  public:
    explicit TFormxzfyk(QWidget *parent = nullptr);
    ~TFormxzfyk() override;

    QLineEdit *edCard = nullptr, *edName = nullptr, *edPassword = nullptr, *edConfirm = nullptr,
              *edDiscount = nullptr, *edDeposit = nullptr, *edSpendable = nullptr, *edPoints = nullptr,
              *edValidUntil = nullptr, *edRemark = nullptr, *edPlate = nullptr, *edBirthday = nullptr,
              *edEmployer = nullptr, *edPhone = nullptr, *edMileage = nullptr, *edEmail = nullptr,
              *edBrand = nullptr, *edAddress = nullptr, *edOther = nullptr, *edJoined = nullptr;
    QComboBox *cbLevel = nullptr, *cbScheme = nullptr, *cbColour = nullptr;
    QLabel *lbScheme = nullptr;
    QCheckBox *ckValidUntil = nullptr;
    QTabWidget *PageControl1 = nullptr;
    QTableView *gridReminders = nullptr, *gridCounts = nullptr;
    QPushButton *btnPrint = nullptr, *btnSave = nullptr, *btnBack = nullptr;
    QPushButton *btnReminderAdd = nullptr, *btnReminderEdit = nullptr, *btnReminderDelete = nullptr;
    QPushButton *btnCountAdd = nullptr, *btnCountEdit = nullptr, *btnCountDelete = nullptr;

  signals:
    // A card was issued and paid (the member list reloads).
    void cardIssued();

  private:
    QWidget *BuildMain();
    QWidget *BuildDetails();
    QWidget *BuildReminders();
    QWidget *BuildCounts();
    void ChainEnter();
    void Reset();
    void LevelChosen();
    void SchemeChosen();
    void ProposeSpendable();
    void BirthdayLeft();
    bool ReadForm(IssueInput *in);
    void Save();
    void Print();
    void ReloadReminders();
    void ReloadCounts(bool ofCard);
    bool CardTyped();
    void AddReminder();
    void EditReminder();
    void DeleteReminder();
    void AddCount();
    void EditCount();
    void DeleteCount();
};
