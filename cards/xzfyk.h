#pragma once

#include <QDate>
#include <QString>

#include "cards/memberform.h"
#include "cards/xzfwcs.h"

class QPushButton;
class QTableView;
class Tdbhouse;
struct IssueVoucher;
struct Payment;

// A new card as the issue window read it.
struct IssueInput : MemberDetails {
    // The member password as stored (HashMemberPassword). Hashing is slow on purpose, so it is
    // done before the settlement takes the write lock.
    QString fymm;
    double ckje = 0, kxhje = 0, fyjf = 0;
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
class TFormxzfyk : public TMemberForm {
    Q_OBJECT
  public:
    explicit TFormxzfyk(QWidget *parent = nullptr);
    ~TFormxzfyk() override;

    QTableView *gridCounts = nullptr;
    QPushButton *btnCountAdd = nullptr, *btnCountEdit = nullptr, *btnCountDelete = nullptr;

  signals:
    // A card was issued and paid (the member list reloads).
    void cardIssued();

  protected:
    void Save() override;
    void Print() override;
    void TabChanged() override;

  private:
    QWidget *BuildCounts();
    void Reset();
    void ProposeSpendable();
    IssueInput ReadForm();
    void ReloadCounts(bool ofCard);
    void AddCount();
    void EditCount();
    void DeleteCount();
};
