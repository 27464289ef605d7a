/*
 * Turns the lines of the work table fy_xhmxlsb into a stored, paid consumption or its reversal,
 * and holds the arithmetic behind it. TFormjffsxh::SetConsumption installs a balance check,
 * SettleConsumption as the operation and a voucher printer. Once the clerk confirms, the base
 * window runs the check and then the operation. Settle reads the member row, checks again,
 * computes points, balance and conversion, writes lines, summary, member, stock and conversion
 * rows, and empties the work table. PointsForConsumption, PointsForReversal, ConversionOf and
 * StoredValuePart compute without the database. After the commit, ConsumptionVoucherOf reads the
 * voucher back from the stored rows.
 */
#include "settlement/jffsxh.h"

#include <cmath>

#include "core/Global.h"
#include "core/clock.h"
#include "core/convert.h"
#include "data/dbware.h"
#include "data/schema.h"
#include "settlement/membercard.h"
#include "ui/entry.h"
#include "ui/messages.h"

namespace {
// Operation names given to Transaction and DbError, so a failure names consumption or reversal.
const QString kOperation = QStringLiteral("会员消费");
const QString kReversal = QStringLiteral("消费冲正");

qint64 Whole(double x) {
    return qint64(std::nearbyint(x));
}

// An amount column the method leaves empty (no value) counts as 0 in the summary. A present one
// goes through Cents.
double Part(const std::optional<double> &v) {
    return v ? Cents(*v) : 0.0;
}

// The member columns a settlement reads and rewrites.
struct MemberMoney {
    double kxhje = 0, ckje = 0, fyjf = 0, fyzjf = 0, ljxhje = 0, bcyjedh = 0;
    QString yhfs, yhfssm;
};

// Uses the shared query db.qed and closes it before returning, because ConversionFor opens the
// same query right after. A missing card throws DbError under the consumption name, even during a
// reversal.
MemberMoney ReadMemberMoney(Tdbhouse &db, const QString &fykh) {
    TQuery &q = db.qed;
    q.Open(QStringLiteral("select kxhje,ckje,fyjf,fyzjf,ljxhje,bcyjedh,yhfs,yhfssm from fy_khkhb "
                          "where fykh= :fykh "),
           {{"fykh", fykh}});
    if (q.IsEmpty())
        throw DbError(kOperation, q.Sql(), QStringLiteral("会员卡号") + fykh + QStringLiteral("不存在！"));
    const auto number = [&](const char *f) { return q.Field(QLatin1String(f)).toDouble(); };
    MemberMoney m{number("kxhje"),
                  number("ckje"),
                  number("fyjf"),
                  number("fyzjf"),
                  number("ljxhje"),
                  number("bcyjedh"),
                  q.AsString(QStringLiteral("yhfs")),
                  q.AsString(QStringLiteral("yhfssm"))};
    q.Close();
    return m;
}

// Members whose scheme converts cumulative consumption into cash carry "转换金额" in its description.
Conversion ConversionFor(Tdbhouse &db, const MemberMoney &m, double cumulative) {
    // Nothing is converted when the marker is absent or the scheme has no row. Otherwise the
    // scheme's ljxhje is the threshold and zhje the cash paid per threshold.
    if (!m.yhfssm.contains(QStringLiteral("转换金额"))) return {};
    TQuery &q = db.qed;
    q.Open(QStringLiteral("select ljxhje,zhje from fy_yhfsszb where yhmc= :yhmc "), {{"yhmc", m.yhfs}});
    const Conversion c = q.IsEmpty() ? Conversion{}
                                     : ConversionOf(cumulative, q.AsFloat(QStringLiteral("ljxhje")),
                                                    q.AsFloat(QStringLiteral("zhje")));
    q.Close();
    return c;
}

}  // namespace

void CopyLines(Tdbhouse &db, const QString &pzhm) {
    // Built once, on the first call, from the work table's columns and reused for the rest of the
    // process. pzhm is dropped from the list so the serial is bound rather than copied. One list
    // names both sides, so the columns line up.
    static const QString sql = [] {
        QStringList columns = ColumnNames(QStringLiteral("fy_xhmxlsb"), false);
        columns.removeAll(QStringLiteral("pzhm"));
        const QString list = columns.join(u',');
        return QStringLiteral("insert into fy_xhmxb(pzhm,%1) select :pzhm,%1 from fy_xhmxlsb order by iid")
            .arg(list);
    }();
    db.Exec(sql, {{"pzhm", pzhm}});
}

namespace {

// `carry` is what the card keeps towards its next point, so that the audit can follow it.
void WriteSummary(Tdbhouse &db, const ConsumptionInput &in, const Payment &p, const ConsumptionResult &r,
                  double carry) {
    // ysje and ssje both record the payment's amount due, and xhcs is written as 0.
    const double amount = Cents(p.sfje);
    db.Exec(QStringLiteral("insert into fy_xhhzb(pzhm,fykh,fyxm,ysje,ssje,fkfs,xsje,ckje,xykje,djjfkje,sdjf,"
                           "xhcs,drq,sj,bzsm,czy,yye,xye,cphm,ppxh,yhfs,fydj,bcyjedh) values(:pzhm,:fykh,"
                           ":fyxm,:ysje,:ssje,:fkfs,:xsje,:ckje,:xykje,:djjfkje,:sdjf,0,:drq,:sj,:bzsm,:czy,"
                           ":yye,:xye,:cphm,:ppxh,:yhfs,:fydj,:bcyjedh)"),
            {{"pzhm", r.pzhm},
             {"fykh", in.buyer.fykh},
             {"fyxm", in.buyer.fyxm},
             {"ysje", amount},
             {"ssje", amount},
             {"fkfs", p.sffs},
             {"xsje", Part(p.xsje)},
             {"ckje", Part(p.czkxhje)},
             {"xykje", Part(p.xykxhje)},
             {"djjfkje", Part(p.djjxhje)},
             {"sdjf", double(r.points)},
             {"drq", Today()},
             {"sj", Now()},
             {"bzsm", in.bzsm},
             {"czy", CurrentOperator},
             {"yye", r.yye},
             {"xye", r.xye},
             {"cphm", in.buyer.cphm},
             {"ppxh", in.buyer.ppxh},
             {"yhfs", in.buyer.yhfs},
             {"fydj", in.buyer.fydj},
             {"bcyjedh", carry}});
}

// Overwrites all six money columns from m, so m must hold the values read in this same
// transaction.
void WriteMember(Tdbhouse &db, const QString &fykh, const MemberMoney &m) {
    db.Exec(QStringLiteral("update fy_khkhb set kxhje= :kxhje,ckje= :ckje,fyjf= :fyjf,fyzjf= :fyzjf,"
                           "ljxhje= :ljxhje,bcyjedh= :bcyjedh where fykh= :fykh "),
            {{"kxhje", m.kxhje},
             {"ckje", m.ckje},
             {"fyjf", m.fyjf},
             {"fyzjf", m.fyzjf},
             {"ljxhje", m.ljxhje},
             {"bcyjedh", m.bcyjedh},
             {"fykh", fykh}});
}

// A reversal stores its lines with negative quantities and amounts and no counts.
void NegateLines(Tdbhouse &db) {
    // Applies to every row of the work table. It must run before CopyLines and TakeStock so that
    // both see the negated quantities.
    db.Exec(QStringLiteral("update fy_xhmxlsb set sl=-sl,hjje=-hjje,xhcs=0"));
}

// Items kept in stock lose what the lines sold; lines whose item is gone are skipped.
void TakeStock(Tdbhouse &db) {
    // Stored to three decimals, so that fractional quantities (1.1 + 2.2) cannot drift.
    db.Exec(
        QStringLiteral("update fy_spmcszb set spsl=round(coalesce(spsl,0)-(select sum(w.sl) from fy_xhmxlsb "
                       "w where w.spmc=fy_spmcszb.spmc),3) where sfcykc= :sfcykc and spmc in (select spmc "
                       "from fy_xhmxlsb)"),
        {{"sfcykc", QStringLiteral("是")}});
}

// ljxhje records the cumulative amount before conversion; yxje records what remains after it.
void WriteConversion(Tdbhouse &db, const ConsumptionInput &in, double cumulative, const Conversion &c) {
    db.Exec(QStringLiteral("insert into fy_zdzjeb(fykh,fyxm,ljxhje,zhje,yxje,drq,yhfs,fydj,sj) "
                           "values(:fykh,:fyxm,:ljxhje,:zhje,:yxje,:drq,:yhfs,:fydj,:sj)"),
            {{"fykh", in.buyer.fykh},
             {"fyxm", in.buyer.fyxm},
             {"ljxhje", cumulative},
             {"zhje", c.cash},
             {"yxje", c.rest},
             {"drq", Today()},
             {"yhfs", in.buyer.yhfs},
             {"fydj", in.buyer.fydj},
             {"sj", Now()}});
}
}  // namespace

// "10" gives 10. "2.5", "0" and text that does not parse give 100. The upper bound keeps the cast
// inside qint64.
qint64 PointsRate(const QString &setting) {
    double rate = 0;
    if (!ParseAmount(setting, &rate) || rate < 1 || rate != std::floor(rate) || rate > 1e15) return 100;
    return qint64(rate);
}

PointsRule CurrentPointsRule() {
    // Without a settings object the default applies: rate 100 with carry on. Otherwise carry is on
    // only when stryjezjf is exactly "1".
    if (!Global) return {};
    return {PointsRate(Global->strjfz), Global->stryjezjf == QStringLiteral("1")};
}

PointsAndCarry PointsForConsumption(double carry, double amount, const PointsRule &rule) {
    // With rate 100, carry 30 and amount 250, the sum is 280, giving 2 points and a new carry of
    // 80. With carry off the points come from 250 alone (2), yet the stored carry is still 280 %
    // 100 = 80.
    const qint64 sum = Whole(carry) + Whole(amount);
    return {rule.carry ? sum / rule.rate : Whole(amount) / rule.rate, sum % rule.rate};
}

PointsAndCarry PointsForReversal(double carry, double amount, const PointsRule &rule) {
    // With rate 100, carry 30 and amount 250, the difference is -220, giving -2 points and carry
    // -20 (truncation toward zero). With carry off the points are -(250 / 100) = -2. The carry can
    // go negative.
    const qint64 difference = Whole(carry) - Whole(amount);
    return {rule.carry ? difference / rule.rate : -(Whole(amount) / rule.rate), difference % rule.rate};
}

Conversion ConversionOf(double cumulative, double threshold, double cashPerThreshold) {
    const qint64 step = Whole(threshold);
    // A threshold that rounds to 0 or below converts nothing; this also keeps the division below
    // defined.
    if (step <= 0) return {};
    const qint64 whole = Whole(cumulative);
    // With cumulative 2350, threshold 1000 and cash 50, there are 2 steps, cash is 100 and the
    // rest is 350. The rest is a whole number, so cents of the cumulative amount are dropped.
    const qint64 steps = whole / step;
    const double cash = Cents(cashPerThreshold * double(steps));
    // Below one threshold (or after reversals, below zero) nothing is converted.
    if (steps < 1 || cash == 0) return {};
    return {steps, cash, double(whole % step)};
}

double StoredValuePart(const Payment &payment) {
    // Only the stored-value tab and the combined tab take money from the card.
    switch (payment.method) {
        case PayMethod::StoredValue:
            return Cents(payment.sfje);
        case PayMethod::Combined:
            return Part(payment.czkxhje);
        default:
            return 0;
    }
}

QString StoredValueRefusal(const Payment &payment, double balance) {
    const double part = StoredValuePart(payment);
    // A part of exactly 0 is never refused, whatever the balance.
    if (part < 0) return QStringLiteral("储值卡付款不能为负数！");
    // A card below zero can still pay by any other method.
    if (part > 0 && ExceedsBalance(part, balance)) return QStringLiteral("储值卡余额不足，请先充值，再消费");
    return {};
}

double SpendableBalance(Tdbhouse &db, const QString &fykh) {
    // A null result converts to 0, so a card without a row reads as balance 0.
    return db.Scalar(QStringLiteral("select kxhje from fy_khkhb where fykh= :fykh "), {{"fykh", fykh}})
        .toDouble();
}

namespace {
// A reversal's payment carries negated amounts: the same arithmetic then gives the balance,
// cumulative amount and stock back; its points are taken back by their own rule and it converts
// nothing. Negated lines leave the stock update giving back the quantity as entered.
ConsumptionResult Settle(Tdbhouse &db, const ConsumptionInput &in, const Payment &payment, bool reversal) {
    // Everything up to t.commit() runs in one transaction, named after the operation.
    Transaction t(db, reversal ? kReversal : kOperation);
    MemberMoney m = ReadMemberMoney(db, in.buyer.fykh);
    if (!reversal) {
        // Repeats the window's check against the balance read inside this transaction, because the
        // window read it before the question. Reversals skip the check.
        const QString refusal = StoredValueRefusal(payment, m.kxhje);
        if (!refusal.isEmpty()) throw EntryError(refusal, QString());
    }
    // The walk-in card gets balance, stored amount and points written as 0, but its cumulative
    // amount and carry are still updated.
    const bool walkIn = in.buyer.fykh == kWalkInCard;
    const double amount = Cents(payment.sfje);
    const PointsAndCarry points = reversal ? PointsForReversal(m.bcyjedh, -amount, in.rule)
                                           : PointsForConsumption(m.bcyjedh, amount, in.rule);

    ConsumptionResult r;
    r.pzhm = payment.jylsh;
    // With balance 500, stored part 120 and conversion cash 100: yye is 500, xye is 380 and the
    // new balance is 480.
    r.yye = walkIn ? 0 : Cents(m.kxhje);
    r.xye = walkIn ? 0 : Cents(m.kxhje - StoredValuePart(payment));
    r.points = walkIn ? 0 : points.points;
    const double cumulative = Cents(m.ljxhje + amount);
    r.conversion = reversal ? Conversion{} : ConversionFor(db, m, cumulative);

    m.kxhje = walkIn ? 0 : Cents(r.xye + r.conversion.cash);
    m.ckje = walkIn ? 0 : m.ckje;
    m.fyjf = walkIn ? 0 : m.fyjf + double(points.points);
    m.fyzjf = walkIn ? 0 : m.fyzjf + double(points.points);
    // After a conversion, the cumulative amount starts again from the rest.
    m.ljxhje = r.conversion.steps ? r.conversion.rest : cumulative;
    m.bcyjedh = double(points.carry);
    r.balance = m.kxhje;

    // The order matters. Lines are negated first, then copied under the serial. The summary gets
    // the new carry, then the member row is written and stock is taken from the work table. The
    // work table is emptied last, because CopyLines and TakeStock both read it.
    if (reversal) NegateLines(db);
    CopyLines(db, r.pzhm);
    WriteSummary(db, in, payment, r, m.bcyjedh);
    WriteMember(db, in.buyer.fykh, m);
    TakeStock(db);
    if (r.conversion.steps) WriteConversion(db, in, cumulative, r.conversion);
    db.Exec(QStringLiteral("delete from fy_xhmxlsb"));
    t.commit();
    return r;
}
}  // namespace

ConsumptionResult SettleConsumption(Tdbhouse &db, const ConsumptionInput &in, const Payment &payment) {
    return Settle(db, in, payment, false);
}

ConsumptionResult SettleReversal(Tdbhouse &db, const ConsumptionInput &in, const Payment &payment) {
    return Settle(db, in, payment, true);
}

ConsumptionVoucher ConsumptionVoucherOf(Tdbhouse &db, const QString &pzhm) {
    // Uses its own named query, not db.qed, so reading the voucher leaves the shared queries
    // alone.
    TQuery q(db, QStringLiteral("voucher"));
    q.Open(QStringLiteral("select fykh,fyxm,fkfs,ssje,yye,xye from fy_xhhzb where pzhm= :pzhm "),
           {{"pzhm", pzhm}});
    ConsumptionVoucher v;
    // Balances print only when the whole payment came from stored value; a combined payment prints
    // without them.
    v.withBalance = q.AsString(QStringLiteral("fkfs")) == QStringLiteral("储值卡");
    v.czpzh = pzhm;
    v.khkh = q.AsString(QStringLiteral("fykh"));
    v.khmc = q.AsString(QStringLiteral("fyxm"));
    // Date and time are those of printing, not of the consumption, so a reprint shows the day it
    // was reprinted.
    v.czrq = Today().toString(QStringLiteral("yy-MM-dd"));
    v.bccz = FormatGeneral(q.AsFloat(QStringLiteral("ssje")));
    v.yye = FormatGeneral(q.AsFloat(QStringLiteral("yye")));
    v.xye = FormatGeneral(q.AsFloat(QStringLiteral("xye")));
    v.dx = AmountInWords(v.xye);
    v.qrss = QStringLiteral("收款金额:") + v.bccz;
    v.qsj = DateTimeText(Now());
    q.Open(QStringLiteral("select spmc,zhdj,sl,hjje from fy_xhmxb where pzhm= :pzhm order by iid"),
           {{"pzhm", pzhm}});
    double total = 0;
    for (q.First(); !q.Eof(); q.Next()) {
        const ConsumptionVoucherLine line{q.AsString(QStringLiteral("spmc")),
                                          q.AsFloat(QStringLiteral("zhdj")), q.AsFloat(QStringLiteral("sl")),
                                          q.AsFloat(QStringLiteral("hjje"))};
        total += line.hjje;
        v.lines << line;
    }
    // The total is the sum of the stored line amounts through Cents, not the summary's ssje.
    v.qsum = FormatGeneral(Cents(total));
    return v;
}

// ---------------------------------------------------------------------------------------------

TFormjffsxh::TFormjffsxh(QWidget *parent) : TFormjffs(SettlementKind::Consumption, parent) {}

void TFormjffsxh::SetConsumption(const ConsumptionInput &in) {
    SetMember(in.buyer.fykh, in.buyer.fyxm);
    // Reads the balance through the global dbhouse before the question. Settle applies the same
    // rule again inside the transaction.
    SetCheck([fykh = in.buyer.fykh](const Payment &p) {
        RefuseIf(StoredValueRefusal(p, SpendableBalance(*dbhouse, fykh)));
    });
    // The input is captured by copy, so later changes on the caller's side do not reach the
    // settlement.
    SetOperation([in](Tdbhouse &db, const Payment &p) { SettleConsumption(db, in, p); });
    SetVoucherPrinter([](const Payment &p) {
        // A failed print undoes nothing, because the voucher is read from committed rows. The
        // message tells the clerk how to reprint.
        if (!PrintVoucher(ConsumptionVoucherLayout(ConsumptionVoucherOf(*dbhouse, p.jylsh))))
            ShowMessage(
                QStringLiteral("消费已保存，消费单未能打印：可在会员消费界面选中这笔消费后按“补打消费单”。"));
    });
}

void TFormjffsxh::AfterCommit(const Payment &payment) {
    // Asked only after the commit. Answering no, or having no printer set, skips printing, and the
    // base step runs either way.
    const bool print = AskYesNo(QStringLiteral("消费成功，您确定要打印消费单吗？"));
    if (print && printVoucher_) printVoucher_(payment);
    TFormjffs::AfterCommit(payment);
}
