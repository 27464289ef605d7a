#pragma once
// The consumption settlement: the lines of the work table fy_xhmxlsb become a paid consumption.

#include <QtGlobal>

#include "settlement/jffs.h"
#include "settlement/membercard.h"
#include "settlement/scpz.h"

// Points are earned per `rate` yuan of consumption; with `carry` on, the part of an amount that
// earned no point counts towards the next consumption.
struct PointsRule {
    qint64 rate = 100;
    bool carry = true;
};
// The rule of the settings object: a rate that is not a whole number of at least 1 counts as 100.
PointsRule CurrentPointsRule();
qint64 PointsRate(const QString &setting);

struct PointsAndCarry {
    qint64 points = 0;
    qint64 carry = 0;  // the member's new bcyjedh
};
// Amounts are taken to whole yuan (halves to even); division and remainder truncate toward zero.
PointsAndCarry PointsForConsumption(double carry, double amount, const PointsRule &rule);
// Points taken back by a reversal of `amount` (zero or negative).
PointsAndCarry PointsForReversal(double carry, double amount, const PointsRule &rule);

// Cumulative consumption converted into cash: every full threshold reached pays `cash per
// threshold`; what is left over stays as the cumulative amount.
struct Conversion {
    qint64 steps = 0;  // 0: nothing is converted
    double cash = 0;
    double rest = 0;
};
Conversion ConversionOf(double cumulative, double threshold, double cashPerThreshold);

// The part of a payment taken from the card's stored value.
double StoredValuePart(const Payment &payment);
// Why a card holding `balance` cannot pay the stored-value part of `payment`; empty when it can.
QString StoredValueRefusal(const Payment &payment, double balance);
// The card's spendable balance as stored now.
double SpendableBalance(Tdbhouse &db, const QString &fykh);

// Who buys, the remark and how points are earned.
struct ConsumptionInput {
    Buyer buyer;
    QString bzsm;
    PointsRule rule;
};
struct ConsumptionResult {
    QString pzhm;
    double yye = 0, xye = 0;  // balance before and after the payment, as the summary records them
    qint64 points = 0;
    Conversion conversion;
    double balance = 0;  // the card's balance once everything is written
};
// The work table's lines copied into fy_xhmxb under `pzhm`; fy_xhmxb numbers its own rows.
void CopyLines(Tdbhouse &db, const QString &pzhm);

// The writes of a paid consumption, inside the settlement's transaction: the work table's lines
// under the payment's serial, the summary, the member's balance, points and cumulative amount
// (with its conversion into cash), the stock of the products sold; the work table is emptied.
// The walk-in card keeps no balance and no points. The stored-value part is checked again against
// the balance read here. Throws DbError, or EntryError with the refusal to show.
ConsumptionResult SettleConsumption(Tdbhouse &db, const ConsumptionInput &in, const Payment &payment);
// The writes of a reversal whose payment (of a reversal settlement) carries the negated amounts:
// the lines stored negated, the summary, the member's points taken back, cumulative amount reduced
// and stored value given back, the stock given back; no balance check and no conversion.
ConsumptionResult SettleReversal(Tdbhouse &db, const ConsumptionInput &in, const Payment &payment);

// The voucher of a stored consumption, from its summary and lines.
ConsumptionVoucher ConsumptionVoucherOf(Tdbhouse &db, const QString &pzhm);

// 收费窗体 — payment of a member consumption
class TFormjffsxh : public TFormjffs {
    Q_OBJECT
  public:
    explicit TFormjffsxh(QWidget *parent = nullptr);
    // Prints the consumption voucher when the operator asks for it after the payment.
    void SetVoucherPrinter(std::function<void(const Payment &)> print) { printVoucher_ = std::move(print); }
    // The consumption this window settles: balance check before the question, SettleConsumption
    // as its operation and the stored voucher printed on request.
    void SetConsumption(const ConsumptionInput &in);

  protected:
    void AfterCommit(const Payment &payment) override;

  private:
    std::function<void(const Payment &)> printVoucher_;
};
