/*
 * Drives the program's own card, settlement, count, redemption and member-edit functions with
 * random choices from one seeded generator, one operation per Run call. Run empties the work
 * tables, picks a card or leaves it to Issue to make one, refuses a card that does not exist, then
 * hands the kind to a private helper. Each helper enters its work rows, calls the optional before
 * hook and then writes; Settle is shared by the kinds paid through a settlement. Refusals raised
 * as EntryError come back in MoneyOp::refusal with the work tables emptied again. Fingerprint and
 * Present are static and only read, so a caller can compare the database around an operation or
 * check that its rows landed.
 */
#include "tools/moneyops.h"

#include "cards/fygs.h"
#include "cards/fyxf.h"
#include "cards/gsbb.h"
#include "cards/jcxf.h"
#include "cards/tkgl.h"
#include "cards/xgfyk.h"
#include "cards/xzfwcs.h"
#include "cards/xzfyk.h"
#include "consumption/csxh.h"
#include "consumption/dhsp.h"
#include "consumption/xzxh.h"
#include "core/clock.h"
#include "core/convert.h"
#include "data/dbware.h"
#include "settlement/jffsxh.h"
#include "settlement/membercard.h"
#include "ui/entry.h"

namespace {
using Before = std::function<void(const MoneyOp &)>;

// Reads the member row of fykh and adds its level discounts. The result is the same Buyer the
// counter screens work with. Run refuses an unknown card before any helper gets here, so the row
// is expected to exist when row 0 is read.
Buyer BuyerOfCard(Tdbhouse &db, const QString &fykh) {
    TQuery q(db, QStringLiteral("moneyops"));
    q.Open(QStringLiteral("select * from fy_khkhb where fykh= :fykh"), {{"fykh", fykh}});
    Buyer b = BuyerOfRow(q, 0);
    q.Close();
    ReadLevelDiscounts(db, b);
    return b;
}

// The work tables a counter fills before it settles: a new operation starts with them empty.
void ClearWorkRows(Tdbhouse &db) {
    // Only these three work tables are emptied; fy_csxhxmb_bak, which Fingerprint sums, is left as
    // it is.
    for (const char *table : {"fy_xhmxlsb", "fy_csxhxmb", "fy_jfdhlsb"})
        db.Exec(QStringLiteral("delete from %1").arg(QLatin1String(table)));
}
}  // namespace

// The seed fixes every random choice, so two MoneyOps built with the same seed over the same
// database make the same operations, as long as the order of Uniform calls does not change. made_
// starts at zero and numbers issued and re-issued cards alike.
MoneyOps::MoneyOps(Tdbhouse &db, quint32 seed, const QString &tag, const QStringList &cards)
    : db_(db), rng_(seed), tag_(tag), cards_(cards) {}

// Built once on first call: the nine kinds of KindsKeepingCards followed by issue, re-issue and
// return, twelve in all. A caller can keep the set of cards fixed by using only the first nine.
const QStringList &MoneyOps::Kinds() {
    static const QStringList kinds =
        KindsKeepingCards() +
        QStringList{QStringLiteral("办卡"), QStringLiteral("补卡"), QStringLiteral("退卡")};
    return kinds;
}

// Each string must match a branch in Run; a kind that matches none makes Run throw DbError.
const QStringList &MoneyOps::KindsKeepingCards() {
    static const QStringList kinds = {
        QStringLiteral("充值"), QStringLiteral("计次充值"), QStringLiteral("消费"),
        QStringLiteral("冲正"), QStringLiteral("计次消费"), QStringLiteral("计次冲正"),
        QStringLiteral("兑换"), QStringLiteral("兑换撤销"), QStringLiteral("修改积分")};
    return kinds;
}

// Inclusive at both ends, as std::uniform_int_distribution is: Uniform(1, 3) gives 1, 2 or 3.
// Every call advances rng_, so adding or removing a call shifts all later choices for a given
// seed.
int MoneyOps::Uniform(int lo, int hi) {
    return std::uniform_int_distribution<int>(lo, hi)(rng_);
}

// Takes the first column of a random row of the result. An empty result gives an empty string,
// which is then passed on as the chosen product, service or level.
QString MoneyOps::PickRow(const QString &sql) {
    TQuery q(db_, QStringLiteral("moneyops"));
    q.Open(sql);
    const int n = q.RecordCount();
    const QString value = n == 0 ? QString() : q.Value(Uniform(0, n - 1), 0).toString();
    q.Close();
    return value;
}

// With an explicit card list the choice comes from it alone, even when a listed card no longer
// exists; Run turns that into a refusal. Otherwise it counts the cards other than '0000' and reads
// the one at a random offset in card order, e.g. with 5 cards an offset from 0 to 4.
QString MoneyOps::PickCard() {
    if (!cards_.isEmpty()) return cards_[Uniform(0, int(cards_.size()) - 1)];
    const int n = db_.Scalar(QStringLiteral("select count(*) from fy_khkhb where fykh<>'0000'")).toInt();
    if (n == 0) return {};
    return db_
        .Scalar(
            QStringLiteral("select fykh from fy_khkhb where fykh<>'0000' order by fykh limit 1 offset :n"),
            {{"n", Uniform(0, n - 1)}})
        .toString();
}

MoneyOp MoneyOps::Run(const QString &kind, const Before &before) {
    // Rows left by an earlier operation are removed first, so they are not settled along with this
    // one.
    ClearWorkRows(db_);
    // An issue makes its own card number in Issue, so no card is picked for it.
    MoneyOp op{kind, kind == QStringLiteral("办卡") ? QString() : PickCard(), {}, {}};
    // A card that is empty or absent is reported as a refusal with an empty key, not thrown, so a
    // run over a list of cards can go on after some of them were returned or replaced.
    if (kind != QStringLiteral("办卡") &&
        (op.card.isEmpty() ||
         db_.Scalar(QStringLiteral("select count(*) from fy_khkhb where fykh= :k"), {{"k", op.card}})
                 .toInt() == 0))
        return {kind, op.card, {}, QStringLiteral("会员卡号不存在！")};
    try {
        if (kind == QStringLiteral("办卡")) return Issue(op, before);
        if (kind == QStringLiteral("充值")) {
            // Ten to a thousand, in steps of ten.
            const double amount = Uniform(1, 100) * 10;
            return Settle(op, SettlementKind::StoredValueTopUp, amount, before,
                          [card = op.card, amount](Tdbhouse &d, const Payment &p) {
                              TopUpStoredValue(d, {card, amount, QString()}, p);
                          });
        }
        if (kind == QStringLiteral("计次充值")) {
            const QString service =
                PickRow(QStringLiteral("select spmc from fy_spmcszb where sslb='服务类'"));
            const Buyer b = BuyerOfCard(db_, op.card);
            // Each count costs 30, e.g. 4 counts give a fee of 120, which is also the amount
            // Settle charges.
            const int counts = Uniform(1, 10), fee = counts * 30;
            AddServiceToBasket(
                db_, BasketKind::TopUp,
                {op.card, b.fyxm, service, QString::number(counts), QString::number(fee), QString()});
            return Settle(op, SettlementKind::CountTopUp, fee, before,
                          [card = op.card](Tdbhouse &d, const Payment &p) { TopUpCounts(d, {card}, p); });
        }
        // The boolean passed to each helper picks the reversal or undo half of each pair of kinds.
        if (kind == QStringLiteral("消费")) return Purchase(op, false, before);
        if (kind == QStringLiteral("冲正")) return Purchase(op, true, before);
        if (kind == QStringLiteral("计次消费")) return Counts(op, false, before);
        if (kind == QStringLiteral("计次冲正")) return Counts(op, true, before);
        if (kind == QStringLiteral("兑换")) return Redeem(op, false, before);
        if (kind == QStringLiteral("兑换撤销")) return Redeem(op, true, before);
        if (kind == QStringLiteral("修改积分")) return EditPoints(op, before);
        if (kind == QStringLiteral("补卡")) return Reissue(op, before);
        if (kind == QStringLiteral("退卡")) {
            // A return has no settlement: the hook runs, the card is returned, and the key is the
            // card number that Present looks up in fy_tkb.
            if (before) before(op);
            ReturnCard(db_, {op.card, QString()});
            op.key = op.card;
            return op;
        }
    } catch (const EntryError &e) {
        op.refusal = e.text;
        ClearWorkRows(db_);
        return op;
    }
    // Reached only when kind matches no branch above.
    throw DbError(QStringLiteral("moneyops"), kind, QStringLiteral("unknown operation"));
}

// Builds a settlement entry as the payment window would and turns it into a Payment with
// PaymentFromEntry. It stamps the card and holder name on the payment, calls before, and lets
// RunSettlement write the payment and the operation's own rows through writes. The serial read
// from payment afterwards becomes the key that Present looks up in fy_sffsb.
MoneyOp MoneyOps::Settle(MoneyOp op, SettlementKind kind, double due, const Before &before,
                         const SettlementOperation &writes) {
    const bool consumption = kind == SettlementKind::Consumption || kind == SettlementKind::Reversal;
    // Card-side settlements cannot be paid from the card.
    const PayMethod methods[] = {PayMethod::Cash,    PayMethod::StoredValue, PayMethod::CreditCard,
                                 PayMethod::Voucher, PayMethod::Combined,    PayMethod::Mobile};
    // Six methods with equal odds. For top-ups and count top-ups the two card methods fall back to
    // cash, so cash comes up 3 times in 6 there and 1 in 6 for consumption and reversal.
    PayMethod method = methods[Uniform(0, 5)];
    if (!consumption && (method == PayMethod::StoredValue || method == PayMethod::Combined))
        method = PayMethod::Cash;
    SettlementEntry entry{method, FormatGeneral(Cents(due)), {}, {}, {}, {}, QStringLiteral("微信")};
    // A combined payment splits the amount into a stored-value half and a cash remainder, e.g. 100
    // becomes 50 and 50. Taking the cash part as the remainder keeps an odd last cent from
    // dropping out between the halves.
    if (method == PayMethod::Combined) {
        const double stored = Cents(due / 2);
        entry.storedPart = FormatGeneral(stored);
        entry.cashPart = FormatGeneral(Cents(Cents(due) - stored));
    }
    Payment payment;
    QString error;
    // A rejected entry counts as a refusal like any other and is thrown for Run to report.
    if (!PaymentFromEntry(kind, entry, &payment, &error)) throw EntryError(error, QString());
    const Buyer b = BuyerOfCard(db_, op.card);
    payment.fykh = op.card;
    payment.fyxm = b.fyxm;
    if (before) before(op);
    RunSettlement(db_, kind, payment, writes);
    op.key = payment.jylsh;
    return op;
}

MoneyOp MoneyOps::Issue(MoneyOp op, const Before &before) {
    // The number is tag_ followed by a counter shared with Reissue. With tag "T", an issue, a
    // re-issue and another issue give T1, TR2 and T3.
    op.card = tag_ + QString::number(++made_);
    IssueInput in;
    in.fykh = op.card;
    in.fyxm = QStringLiteral("测试") + op.card;
    in.fydj = PickRow(QStringLiteral("select jbmc from fy_zzszb where jbmc<>'无卡客户'"));
    in.yhfs = PickRow(QStringLiteral("select yhmc from fy_yhfsszb"));
    in.fyzk = 1;
    in.xslc = QStringLiteral("0");
    // A deposit of 0 to 2000 in hundreds. The spendable amount equals it or is 10% more, e.g. 500
    // becomes 500 or 550. Points start at 0 or 50.
    in.ckje = Uniform(0, 20) * 100;
    in.kxhje = in.ckje * (Uniform(0, 1) ? 1 : 1.1);
    in.fyjf = Uniform(0, 1) * 50;
    in.drq = Today();
    double fee = 0;
    // Half of the issues also put a six-use service line priced 120 into the issue basket, and
    // that fee is added to the cash paid.
    if (Uniform(0, 1)) {
        const QString service = PickRow(QStringLiteral("select spmc from fy_spmcszb where sslb='服务类'"));
        fee = 120;
        AddServiceToBasket(db_, BasketKind::Issue,
                           {op.card, in.fyxm, service, QStringLiteral("6"), QStringLiteral("120"),
                            QStringLiteral("服务类")});
    }
    // The input is checked before any payment is built; a message from the check becomes the
    // refusal.
    const QString refusal = IssueRefusal(db_, in);
    if (!refusal.isEmpty()) throw EntryError(refusal, QString());
    Payment payment;
    QString error;
    // In this helper the payment is cash, for the deposit plus any service fee, e.g. 500 + 120 =
    // 620; a zero deposit without a service gives 0.
    if (!PaymentFromEntry(SettlementKind::CardIssue,
                          {PayMethod::Cash, FormatGeneral(in.ckje + fee), {}, {}, {}, {}, {}}, &payment,
                          &error))
        throw EntryError(error, QString());
    payment.fykh = in.fykh;
    payment.fyxm = in.fyxm;
    if (before) before(op);
    RunSettlement(db_, SettlementKind::CardIssue, payment,
                  [&in](Tdbhouse &d, const Payment &p) { IssueCard(d, in, p); });
    op.key = payment.jylsh;
    return op;
}

// Enters one to three random product lines of quantity 1 or 2 in consumption or reversal mode,
// then settles their total.
MoneyOp MoneyOps::Purchase(MoneyOp op, bool reversal, const Before &before) {
    const Buyer b = BuyerOfCard(db_, op.card);
    const int lines = Uniform(1, 3);
    for (int i = 0; i < lines; ++i) {
        const QString item = PickRow(QStringLiteral("select spmc from fy_spmcszb"));
        AddPurchaseLine(db_, b, item, Uniform(1, 2), reversal ? EntryMode::Reversal : EntryMode::Consumption);
    }
    // The total is read back from the entered lines; abs makes the amount handed to Settle
    // positive whatever the sign of the lines.
    const double due = std::abs(LinesTotal(db_));
    // The lambda copies in, so the buyer and points rule are those read here, before the hook
    // runs.
    const ConsumptionInput in{b, QString(), CurrentPointsRule()};
    return Settle(op, reversal ? SettlementKind::Reversal : SettlementKind::Consumption, due, before,
                  [in, reversal](Tdbhouse &d, const Payment &p) {
                      if (reversal)
                          SettleReversal(d, in, p);
                      else
                          SettleConsumption(d, in, p);
                  });
}

// A count use is not paid. ConfirmCounts writes it and returns the voucher number that Present
// looks up as pzhm in fy_xhhzb.
MoneyOp MoneyOps::Counts(MoneyOp op, bool reversal, const Before &before) {
    const Buyer b = BuyerOfCard(db_, op.card);
    const QList<CountService> shown = CountsShown(db_, op.card);
    QStringList usable;
    // A use needs at least one remaining count. A reversal may take any service shown for the
    // card, even one at zero.
    for (const CountService &s : shown)
        if (reversal || s.kycs >= 1) usable << s.fwmc;
    if (usable.isEmpty()) throw EntryError(QStringLiteral("没有可用次了！"), QString());
    AddCountLine(db_, b, usable[Uniform(0, int(usable.size()) - 1)], 1,
                 reversal ? CountMode::Reversal : CountMode::Consumption, QString());
    if (before) before(op);
    op.key = ConfirmCounts(db_, b, QString()).pzhm;
    return op;
}

MoneyOp MoneyOps::Redeem(MoneyOp op, bool undo, const Before &before) {
    // Undo takes back the card's newest redemption, found as the largest iid. A card with none
    // gives a null max and a refusal.
    if (undo) {
        const QVariant iid =
            db_.Scalar(QStringLiteral("select max(iid) from fy_jfdhb where fykh= :k"), {{"k", op.card}});
        if (iid.isNull()) throw EntryError(QStringLiteral("没有兑换记录！"), QString());
        if (before) before(op);
        UndoRedemption(db_, op.card, iid.toInt());
        op.key = iid.toString();
        return op;
    }
    const Buyer b = BuyerOfCard(db_, op.card);
    const QString goods = PickRow(QStringLiteral("select spmc from fy_dhspszb"));
    // SelectRedemption enters the chosen goods, or returns a message when the card cannot redeem
    // them.
    const QString refusal = SelectRedemption(db_, op.card, b.fyxm, goods);
    if (!refusal.isEmpty()) throw EntryError(refusal, QString());
    if (before) before(op);
    SaveRedemption(db_, op.card);
    // The card's largest iid after saving is taken as the key of the new redemption.
    op.key = db_.Scalar(QStringLiteral("select max(iid) from fy_jfdhb where fykh= :k"), {{"k", op.card}})
                 .toString();
    return op;
}

// Every field of the member row is copied into the edit, so saving it rewrites the row with only
// the points changed.
MoneyOp MoneyOps::EditPoints(MoneyOp op, const Before &before) {
    TQuery q(db_, QStringLiteral("moneyops"));
    q.Open(QStringLiteral("select * from fy_khkhb where fykh= :k"), {{"k", op.card}});
    MemberEdit e;
    const auto text = [&q](const char *f) { return q.AsString(QLatin1String(f)); };
    e.fykh = text("fykh");
    e.fyxm = text("fyxm");
    e.fydj = text("fydj");
    e.yhfs = text("yhfs");
    e.bzsm = text("bzsm");
    e.fyzk = q.AsFloat(QStringLiteral("fyzk"));
    e.yxrq = DateFromText(text("yxrq"));
    e.cphm = text("cphm");
    e.csrq = text("csrq");
    e.dwzy = text("dwzy");
    e.lxdh = text("lxdh");
    e.xslc = text("xslc");
    e.email = text("email");
    e.ppxh = text("ppxh");
    e.clys = text("clys");
    e.lxdz = text("lxdz");
    e.qtxx = text("qtxx");
    e.sfky = text("sfky");
    // Points move by -20 to +40 and never below zero, e.g. 10 with -20 gives 0.
    e.fyjf = std::max(0.0, q.AsFloat(QStringLiteral("fyjf")) + Uniform(-20, 40));
    q.Close();
    if (before) before(op);
    SaveMemberEdit(db_, e);
    op.key = op.card;
    return op;
}

MoneyOp MoneyOps::Reissue(MoneyOp op, const Before &before) {
    const CardClaim claim{op.card, QString(), true};
    // Re-issue goes through the loss report: a card that is not lost yet is reported first, with
    // the same claim that the re-issue then uses.
    if (!IsCardLost(db_, op.card)) ReportCardLost(db_, claim);
    // The R keeps re-issued numbers apart from issued ones. The counter is shared, so neither kind
    // repeats a number within one MoneyOps.
    const QString newCard = tag_ + QStringLiteral("R") + QString::number(++made_);
    if (before) before(op);
    ReissueCard(db_, {claim, newCard, QString()});
    op.key = newCard;
    return op;
}

// Joins with '/' the row counts of ten tables, four sums over fy_khkhb separated by ':', and sums
// from fy_csxhxmb_bak, fy_spmcszb and fy_dhspszb. coalesce keeps an empty table from giving a null
// sum, which would make the whole concatenation null. round keeps floating-point noise out of the
// comparison.
QString MoneyOps::Fingerprint(Tdbhouse &db) {
    return db
        .Scalar(QStringLiteral(
            "select (select count(*) from fy_sffsb)||'/'||(select count(*) from fy_czb)||'/'||(select "
            "count(*) "
            "from fy_xhhzb)||'/'||(select count(*) from fy_xhmxb)||'/'||(select count(*) from "
            "fy_bdjlb)||'/'||"
            "(select count(*) from fy_jfdhb)||'/'||(select count(*) from fy_hkb)||'/'||(select count(*) from "
            "fy_tkb)||'/'||(select count(*) from fy_zdzjeb)||'/'||(select count(*) from "
            "fy_khkhb)||'/'||(select "
            "round(coalesce(sum(kxhje),0),2)||':'||coalesce(sum(fyjf),0)||':'||coalesce(sum(ycs),0)||':'||"
            "round(coalesce(sum(ljxhje),0),2) from fy_khkhb)||'/'||(select coalesce(sum(kycs),0) from "
            "fy_csxhxmb_bak)||'/'||(select round(coalesce(sum(spsl),0),3) from fy_spmcszb)||'/'||(select "
            "coalesce(sum(kcsl),0) from fy_dhspszb)"))
        .toString();
}

// Each kind is checked in the table it writes, keyed by op.key. Kinds without a branch of their
// own (issue, the two top-ups, consumption and reversal) are checked by their payment serial in
// fy_sffsb, which must appear exactly once.
bool MoneyOps::Present(Tdbhouse &db, const MoneyOp &op) {
    const auto count = [&db](const char *sql, const QString &key) {
        return db.Scalar(QString::fromUtf8(sql), {{"k", key}}).toInt();
    };
    if (op.kind == QStringLiteral("计次消费") || op.kind == QStringLiteral("计次冲正"))
        return count("select count(*) from fy_xhhzb where pzhm= :k", op.key) == 1;
    if (op.kind == QStringLiteral("兑换")) return true;  // an undo may have taken it back since
    if (op.kind == QStringLiteral("兑换撤销"))
        return count("select count(*) from fy_jfdhb where iid= :k", op.key) == 0;
    if (op.kind == QStringLiteral("修改积分")) return true;  // leaves no row of its own when unchanged
    if (op.kind == QStringLiteral("补卡"))
        return count("select count(*) from fy_hkb where xfykh= :k", op.key) == 1;
    if (op.kind == QStringLiteral("退卡"))
        return count("select count(*) from fy_tkb where fykh= :k", op.key) >= 1;
    return count("select count(*) from fy_sffsb where jylsh= :k", op.key) == 1;
}
