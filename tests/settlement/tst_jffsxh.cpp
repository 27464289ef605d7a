// The consumption settlement: points, conversion, and every row a paid consumption writes.
#include <QPushButton>
#include <QtTest>

#include "consumption/xzxh.h"
#include "core/convert.h"
#include "settlement/jffsxh.h"
#include "settlement/jffsxhtk.h"
#include "settlement/membercard.h"
#include "support/counter.h"
#include "support/testenv.h"

namespace {
using Values = QVariantList;

// A member's money as a case starts it.
TestMember State(double balance, double carry, double cumulative, bool converts = false) {
    // The data-driven tests set fykh on the returned member just before MakeMember; the other
    // helpers pass it as built here.
    TestMember m;
    m.balance = balance;
    m.carry = carry;
    m.cumulative = cumulative;
    // converts is set only in the conversion cases, the ones that expect a fy_zdzjeb record or a
    // rest left in ljxhje.
    m.converts = converts;
    return m;
}

// Builds the buyer whose fields the settlement copies into its summary and line rows. The walk-in
// card gets its own name and level, any other card the named member, and each buyer the same plate
// and model, which the rest-column checks expect back.
Buyer BuyerOf(Tdbhouse &db, const QString &fykh) {
    Buyer m;
    m.fykh = fykh;
    m.fyxm = fykh == kWalkInCard ? "散客" : "张三";
    m.fydj = fykh == kWalkInCard ? "无卡客户" : "金卡";
    m.cphm = "粤B12345";
    m.ppxh = "宝马3系";
    // yhfs is read from fy_khkhb, so BuyerOf must run after MakeMember has written the card's row.
    m.yhfs = db.Scalar("select yhfs from fy_khkhb where fykh=:k", {{"k", fykh}}).toString();
    ReadLevelDiscounts(db, m);
    return m;
}

// 打蜡 ×1, 车蜡 ×2, 贴膜 ×1 and 旧蜡 ×1, whose item is then removed from the catalogue.
void StageLines(Tdbhouse &db, const Buyer &m) {
    // Four lines go into the work table fy_xhmxlsb. The refused cases later count four rows still
    // there, and the settled cases count four rows in fy_xhmxb under the new serial.
    AddPurchaseLine(db, m, "打蜡", 1);
    AddPurchaseLine(db, m, "车蜡", 2);
    AddPurchaseLine(db, m, "贴膜", 1);
    AddPurchaseLine(db, m, "旧蜡", 1);
    // The item is deleted after its line is staged, so the settlement meets a line whose item is
    // no longer in fy_spmcszb. The tests still expect that line settled with the other three.
    db.Exec("delete from fy_spmcszb where spmc='旧蜡'");
}

// Turns a fixture entry into a payment of the given kind. A fixture that does not convert stops
// the whole run through qFatal rather than failing one case. The card number is then written over
// whatever the entry produced.
Payment PaymentOf(const SettlementEntry &entry, const QString &fykh,
                  SettlementKind kind = SettlementKind::Consumption) {
    Payment p;
    QString error;
    if (!PaymentFromEntry(kind, entry, &p, &error)) qFatal("entry: %s", qPrintable(error));
    p.fykh = fykh;
    return p;
}

// 打蜡 ×1, 车蜡 ×2 and 贴膜 ×1 taken back.
void StageReversalLines(Tdbhouse &db, const Buyer &m) {
    // Quantities are entered positive under EntryMode::Reversal. The reversal test expects sl and
    // hjje negated in fy_xhmxb, with 车蜡 ×2 coming back as −2 and raising its stock from 10 to 12.
    for (const auto &[spmc, quantity] : {std::pair{"打蜡", 1.0}, {"车蜡", 2.0}, {"贴膜", 1.0}})
        AddPurchaseLine(db, m, spmc, quantity, EntryMode::Reversal);
}

// RunSettlement's callback returns nothing, so the reversal result is copied out through the
// captured r. If RunSettlement throws, the exception passes on and r is never returned.
ConsumptionResult Reverse(Tdbhouse &db, const ConsumptionInput &in, Payment &payment) {
    ConsumptionResult r;
    RunSettlement(db, SettlementKind::Reversal, payment,
                  [&](Tdbhouse &d, const Payment &p) { r = SettleReversal(d, in, p); });
    return r;
}

// Every row of a table, each as its listed columns.
QList<Values> Rows(Tdbhouse &db, const QString &sql, const QStringList &columns, const Params &params = {}) {
    // Walks the query from First to Eof and builds one list per row in the order of columns, so
    // rows compare by position with the Values literals the cases write.
    TQuery q(db, "rows");
    q.Open(sql, params);
    QList<Values> rows;
    for (q.First(); !q.Eof(); q.Next()) {
        Values row;
        for (const QString &c : columns) {
            const QVariant v = q.Field(c);
            // Double and LongLong fields both become double, so a number read back compares with
            // the double literals in the cases, such as a stock of 10 against 10.0. Every other
            // type, strings included, is kept as read.
            row << (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong
                        ? QVariant(v.toDouble())
                        : v);
        }
        rows << row;
    }
    return rows;
}

// The columns compared between the work table and fy_xhmxb. iid and pzhm are not listed because
// fy_xhmxb numbers the lines itself and the settlement gives them its serial. The order matters:
// the reversal test finds sl, hjje and xhcs by their index here.
QStringList LineColumns() {
    return {"fykh",   "fyxm", "spmc", "pyzjh", "sslb", "dj",     "zzl",    "sl",     "zhdj",
            "hjje",   "cbje", "xhcs", "fkfs",  "ygxm", "ygtcfs", "ygtcbl", "ygtcje", "tsrq",
            "sftsjl", "sfcl", "drq",  "sj",    "czy",  "cphm",   "ppxh",   "yhfs",   "fydj"};
}

// The member's six money columns, in the order the after columns list them. State's balance, carry
// and cumulative land in kxhje, bcyjedh and ljxhje; for example, a carry of −50 plus 20 spent
// reads back as −30. value(0) gives an empty list when the card has no row.
Values Member(Tdbhouse &db, const QString &fykh) {
    const auto rows = Rows(db, "select * from fy_khkhb where fykh=:k",
                           {"kxhje", "ckje", "fyjf", "fyzjf", "ljxhje", "bcyjedh"}, {{"k", fykh}});
    return rows.value(0);
}

// Stock of 车蜡 and then of 贴膜. The untouched levels are 10 and 4; a consumption of 车蜡 ×2 gives 8
// and a reversal gives 12, while 贴膜 stays at 4 in both.
Values Stock(Tdbhouse &db) {
    Values v;
    for (const QList<Values> &r : {Rows(db, "select spsl from fy_spmcszb where spmc='车蜡'", {"spsl"}),
                                   Rows(db, "select spsl from fy_spmcszb where spmc='贴膜'", {"spsl"})})
        v << r.value(0).value(0);
    return v;
}

// The table name is pasted into the SQL, so callers give only the fixed literal names used in this
// file.
int Count(Tdbhouse &db, const char *table) {
    return db.Scalar(QStringLiteral("select count(*) from %1").arg(QLatin1String(table))).toInt();
}

}  // namespace

// addColumn and QFETCH need these types known to QMetaType before the data columns can hold them.
Q_DECLARE_METATYPE(TestMember)
Q_DECLARE_METATYPE(PointsRule)
Q_DECLARE_METATYPE(SettlementEntry)

class TestConsumptionSettlement : public QObject {
    Q_OBJECT
  private slots:
    // Points and the new carry of a consumption (false) and of a reversal (true).
    void points_data() {
        QTest::addColumn<bool>("reversal");
        QTest::addColumn<double>("carry");
        QTest::addColumn<double>("amount");
        QTest::addColumn<PointsRule>("rule");
        QTest::addColumn<qint64>("points");
        QTest::addColumn<qint64>("newCarry");
        // A rule is {rate, carry on}. Each on row fits one arithmetic: carry plus the amount
        // (minus it for a reversal), rounded halves to even, then split by the rate, truncating
        // toward zero, with the remainder as the new carry. For example, 50 + 149.5 = 199.5 rounds
        // to 200, giving 2 points and 0; 30 − 150 = −120 gives −1 point and −20.
        const PointsRule on{100, true}, off{100, false}, one{1, true};
        QTest::newRow("carry on, halves to even") << false << 50.0 << 149.5 << on << 2LL << 0LL;
        QTest::newRow("carry off") << false << 50.0 << 149.5 << off << 1LL << 0LL;
        QTest::newRow("off, 99 is kept as carry") << false << 0.0 << 99.0 << off << 0LL << 99LL;
        QTest::newRow("off, the carry earns nothing") << false << 99.0 << 1.0 << off << 0LL << 0LL;
        QTest::newRow("on, the carry earns") << false << 99.0 << 1.0 << on << 1LL << 0LL;
        QTest::newRow("85.5 rounds up to even 86") << false << 0.0 << 85.5 << one << 86LL << 0LL;
        QTest::newRow("rate 1, 0.5 to 0") << false << 0.0 << 0.5 << one << 0LL << 0LL;
        QTest::newRow("rate 1, 1.5 to 2") << false << 0.0 << 1.5 << one << 2LL << 0LL;
        QTest::newRow("rate 1, 2.5 to 2") << false << 0.0 << 2.5 << one << 2LL << 0LL;
        // Negative carries come from reversals. −20 + 100 = 80 is under the rate and stays as
        // carry, and −50 + 20 = −30 stays negative.
        QTest::newRow("negative carry absorbed") << false << -20.0 << 100.0 << on << 0LL << 80LL;
        QTest::newRow("negative carry stays negative") << false << -50.0 << 20.0 << on << 0LL << -30LL;
        QTest::newRow("reversal, on, below zero") << true << 30.0 << 150.0 << on << -1LL << -20LL;
        QTest::newRow("reversal, off, whole amount taken back")
            << true << 0.0 << 149.5 << off << -1LL << -50LL;
        QTest::newRow("reversal, on, within the carry") << true << 80.0 << 50.0 << on << 0LL << 30LL;
        QTest::newRow("reversal, on, exactly a point below") << true << -99.0 << 1.0 << on << -1LL << 0LL;
        // Same figures as the off reversal above; reversalConservesPointsAndCarry plays this step
        // against the database.
        QTest::newRow("reversal, after consuming 149.5") << true << 0.0 << 149.5 << on << -1LL << -50LL;
    }
    void points() {
        QFETCH(bool, reversal);
        QFETCH(double, carry);
        QFETCH(double, amount);
        QFETCH(PointsRule, rule);
        QFETCH(qint64, points);
        QFETCH(qint64, newCarry);
        // One of the two functions runs per row, and both give points and the new carry as whole
        // numbers.
        const PointsAndCarry r =
            reversal ? PointsForReversal(carry, amount, rule) : PointsForConsumption(carry, amount, rule);
        QCOMPARE(r.points, points);
        QCOMPARE(r.carry, newCarry);
    }

    void pointsRate_data() {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<qint64>("rate");
        QTest::newRow("whole") << "50" << 50LL;
        QTest::newRow("one") << "1" << 1LL;
        // The rows expect a positive whole setting to be the rate, and zero, negative, fractional,
        // non-numeric and empty settings to fall back to 100.
        QTest::newRow("zero") << "0" << 100LL;
        QTest::newRow("negative") << "-5" << 100LL;
        QTest::newRow("not whole") << "12.5" << 100LL;
        QTest::newRow("not a number") << "abc" << 100LL;
        QTest::newRow("empty") << "" << 100LL;
    }
    void pointsRate() {
        QFETCH(QString, setting);
        QFETCH(qint64, rate);
        QCOMPARE(PointsRate(setting), rate);
    }

    void conversion_data() {
        QTest::addColumn<double>("cumulative");
        QTest::addColumn<double>("threshold");
        QTest::addColumn<double>("cash");
        QTest::addColumn<qint64>("steps");
        QTest::addColumn<double>("converted");
        QTest::addColumn<double>("rest");
        // The rows fit this: round the cumulative and the threshold to whole numbers, halves to
        // even; steps are the cumulative divided by the threshold, cash is steps times the cash
        // per threshold, and rest is the remainder. So 2350 / 1000 gives 2 steps, 100 and 350, and
        // 2351.5 rounds to 2352 and leaves 352.
        QTest::newRow("exactly the threshold") << 1000.0 << 1000.0 << 50.0 << 1LL << 50.0 << 0.0;
        QTest::newRow("above it twice") << 2350.0 << 1000.0 << 50.0 << 2LL << 100.0 << 350.0;
        QTest::newRow("999.5 rounds to 1000") << 999.5 << 1000.0 << 50.0 << 1LL << 50.0 << 0.0;
        QTest::newRow("2351.5 rounds to 2352") << 2351.5 << 1000.0 << 50.0 << 2LL << 100.0 << 352.0;
        // With no step reached, the rest is reported as 0, not 998.
        QTest::newRow("998.5 rounds to 998: below") << 998.5 << 1000.0 << 50.0 << 0LL << 0.0 << 0.0;
        QTest::newRow("threshold 999.5 rounds to 1000") << 1999.5 << 999.5 << 50.0 << 2LL << 100.0 << 0.0;
        // Zero cash, a zero or rounds-to-zero threshold, and a negative cumulative each give no
        // step and all zeros.
        QTest::newRow("no cash per threshold") << 2000.0 << 1000.0 << 0.0 << 0LL << 0.0 << 0.0;
        QTest::newRow("no threshold") << 2000.0 << 0.0 << 50.0 << 0LL << 0.0 << 0.0;
        QTest::newRow("threshold rounding to 0") << 2000.0 << 0.3 << 50.0 << 0LL << 0.0 << 0.0;
        QTest::newRow("negative cumulative") << -1400.0 << 1000.0 << 50.0 << 0LL << 0.0 << 0.0;
    }
    void conversion() {
        QFETCH(double, cumulative);
        QFETCH(double, threshold);
        QFETCH(double, cash);
        QFETCH(qint64, steps);
        QFETCH(double, converted);
        QFETCH(double, rest);
        const Conversion c = ConversionOf(cumulative, threshold, cash);
        QCOMPARE(c.steps, steps);
        QCOMPARE(c.cash, converted);
        QCOMPARE(c.rest, rest);
    }

    void settlement_data() {
        QTest::addColumn<QString>("fykh");
        QTest::addColumn<TestMember>("member");
        QTest::addColumn<PointsRule>("rule");
        QTest::addColumn<SettlementEntry>("entry");
        QTest::addColumn<QString>("refusal");
        // fkfs, ysje, xsje, ckje, xykje, djjfkje, sdjf, yye, xye
        QTest::addColumn<Values>("summary");
        // kxhje, ckje, fyjf, fyzjf, ljxhje, bcyjedh
        QTest::addColumn<Values>("after");
        // ljxhje, zhje, yxje of the conversion record, empty when none
        QTest::addColumn<Values>("conversion");
        using M = PayMethod;
        // For member 1001 the untouched ckje, fyjf and fyzjf are 500, 10 and 20, so a point shows
        // as 11 and 21 in the after values.
        const PointsRule on{100, true}, off{100, false};
        const Values none;
        // Cash 88 is under the rate of 100, so no point is earned: 88 becomes both carry and
        // ljxhje, and yye and xye both stay at the untouched balance of 50.
        QTest::newRow("cash leaves the balance")
            << "1001" << State(50, 0, 0) << on << Entry(M::Cash, "88") << ""
            << Values{"现金", 88.0, 88.0, 0.0, 0.0, 0.0, 0.0, 50.0, 50.0}
            << Values{50.0, 500.0, 10.0, 20.0, 88.0, 88.0} << none;
        QTest::newRow("stored value equal to the balance")
            << "1001" << State(100, 0, 0) << on << Entry(M::StoredValue, "100") << ""
            << Values{"储值卡", 100.0, 0.0, 100.0, 0.0, 0.0, 1.0, 100.0, 0.0}
            << Values{0.0, 500.0, 11.0, 21.0, 100.0, 0.0} << none;
        QTest::newRow("stored value a cent above")
            << "1001" << State(100, 0, 0) << on << Entry(M::StoredValue, "100.01")
            << "储值卡余额不足，请先充值，再消费" << none << none << none;
        // 100.3 − 50.1 is not exactly 50.2 in binary floating point. The row expects the 50.2
        // payment to be accepted and the balance left at 0, with 50.2 leaving a carry of 50.
        QTest::newRow("drifting balance pays 50.2")
            << "1001" << State(100.3 - 50.1, 0, 0) << on << Entry(M::StoredValue, "50.2") << ""
            << Values{"储值卡", 50.2, 0.0, 50.2, 0.0, 0.0, 0.0, 50.2, 0.0}
            << Values{0.0, 500.0, 10.0, 20.0, 50.2, 50.0} << none;
        QTest::newRow("carry on, halves to even")
            << "1001" << State(0, 50, 0) << on << Entry(M::CreditCard, "149.5") << ""
            << Values{"信用卡", 149.5, 0.0, 0.0, 149.5, 0.0, 2.0, 0.0, 0.0}
            << Values{0.0, 500.0, 12.0, 22.0, 149.5, 0.0} << none;
        QTest::newRow("carry off") << "1001" << State(0, 50, 0) << off << Entry(M::Voucher, "149.5") << ""
                                   << Values{"代金卷", 149.5, 0.0, 0.0, 0.0, 149.5, 1.0, 0.0, 0.0}
                                   << Values{0.0, 500.0, 11.0, 21.0, 149.5, 0.0} << none;
        QTest::newRow("negative carry") << "1001" << State(0, -50, 0) << on << Entry(M::Cash, "20") << ""
                                        << Values{"现金", 20.0, 20.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0}
                                        << Values{0.0, 500.0, 10.0, 20.0, 20.0, -30.0} << none;
        // Combined splits 100 into 40 cash and 60 stored value. Only the stored 60 leaves the
        // balance, taking it from 80 to 20, while the whole 100 earns the point.
        QTest::newRow("combined within the balance")
            << "1001" << State(80, 0, 0) << on << Entry(M::Combined, "100", "40", "60") << ""
            << Values{"联合结帐", 100.0, 40.0, 60.0, 0.0, 0.0, 1.0, 80.0, 20.0}
            << Values{20.0, 500.0, 11.0, 21.0, 100.0, 0.0} << none;
        // A card below zero (after a correcting top-up) still pays by every other method.
        QTest::newRow("cash from a card below zero")
            << "1001" << State(-20, 0, 0) << on << Entry(M::Cash, "30") << ""
            << Values{"现金", 30.0, 30.0, 0.0, 0.0, 0.0, 0.0, -20.0, -20.0}
            << Values{-20.0, 500.0, 10.0, 20.0, 30.0, 30.0} << none;
        QTest::newRow("stored value from a card below zero")
            << "1001" << State(-20, 0, 0) << on << Entry(M::StoredValue, "10")
            << "储值卡余额不足，请先充值，再消费" << none << none << none;
        // The refusal comes from the stored part alone: 100 of stored value against a balance of
        // 80.
        QTest::newRow("combined, stored part above the balance")
            << "1001" << State(80, 0, 0) << on << Entry(M::Combined, "100", "0", "100")
            << "储值卡余额不足，请先充值，再消费" << none << none << none;
        // A mobile payment records its channel name as fkfs and its amount in the cash column;
        // 12.3 leaves a carry of 12.
        QTest::newRow("mobile") << "1001" << State(30, 0, 0) << on
                                << Entry(M::Mobile, "12.3", "", "", "", "", "支付宝") << ""
                                << Values{"支付宝", 12.3, 12.3, 0.0, 0.0, 0.0, 0.0, 30.0, 30.0}
                                << Values{30.0, 500.0, 10.0, 20.0, 12.3, 12.0} << none;
        // 900 + 100 meets the threshold of 1000 exactly, so one step credits 50. The balance goes
        // 200 − 100 + 50 = 150, xye shows 100 (the balance before the credit), and ljxhje keeps
        // the rest of 0.
        QTest::newRow("conversion at exactly the threshold")
            << "1001" << State(200, 0, 900, true) << on << Entry(M::StoredValue, "100") << ""
            << Values{"储值卡", 100.0, 0.0, 100.0, 0.0, 0.0, 1.0, 200.0, 100.0}
            << Values{150.0, 500.0, 11.0, 21.0, 0.0, 0.0} << Values{1000.0, 50.0, 0.0};
        // 2250 + 100 = 2350 converts twice: 100 is credited to a zero balance and 350 stays in
        // ljxhje.
        QTest::newRow("conversion above it twice")
            << "1001" << State(0, 0, 2250, true) << on << Entry(M::Cash, "100") << ""
            << Values{"现金", 100.0, 100.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0}
            << Values{100.0, 500.0, 11.0, 21.0, 350.0, 0.0} << Values{2350.0, 100.0, 350.0};
        // 898.5 + 100 = 998.5 rounds down to 998, which is under the threshold, so no record is
        // written and ljxhje keeps the unrounded 998.5.
        QTest::newRow("conversion below it")
            << "1001" << State(0, 0, 898.5, true) << on << Entry(M::Cash, "100") << ""
            << Values{"现金", 100.0, 100.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0}
            << Values{0.0, 500.0, 11.0, 21.0, 998.5, 0.0} << none;
        QTest::newRow("no conversion of a negative cumulative")
            << "1001" << State(0, 0, -1500, true) << on << Entry(M::Cash, "100") << ""
            << Values{"现金", 100.0, 100.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0}
            << Values{0.0, 500.0, 11.0, 21.0, -1400.0, 0.0} << none;
        // The walk-in card earns no points and keeps no balance (sdjf and fyjf are 0), yet its
        // cumulative 70 + 130 = 200 and a carry of 30 are still written.
        QTest::newRow("walk-in keeps nothing")
            << kWalkInCard << State(0, 0, 70) << on << Entry(M::Cash, "130") << ""
            << Values{"现金", 130.0, 130.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0}
            << Values{0.0, 0.0, 0.0, 0.0, 200.0, 30.0} << none;
    }
    void settlement() {
        QFETCH(QString, fykh);
        QFETCH(TestMember, member);
        QFETCH(PointsRule, rule);
        QFETCH(SettlementEntry, entry);
        QFETCH(QString, refusal);
        QFETCH(Values, summary);
        QFETCH(Values, after);
        QFETCH(Values, conversion);
        // Each case builds its own home, shop and member, so rows and serials from one case never
        // reach another.
        TestHome home;
        Tdbhouse &db = home.db();
        MakeCounterShop(db);
        member.fykh = fykh;
        MakeMember(db, member);
        const Buyer buyer = BuyerOf(db, fykh);
        StageLines(db, buyer);
        // Snapshot of the staged lines before settling; the settled lines must match it column for
        // column.
        const QList<Values> staged = Rows(db, "select * from fy_xhmxlsb order by iid", LineColumns());
        // The member as it stood before payment, for the refused path's unchanged check.
        const Values before = Member(db, fykh);
        // 常客 is the note that comes back as bzsm in the summary row.
        const ConsumptionInput in{buyer, "常客", rule};
        Payment payment = PaymentOf(entry, fykh);

        if (!refusal.isEmpty()) {
            // The refusal text is checked first against the spendable balance outside a
            // settlement, then again as the message of the runtime_error that the settlement
            // throws.
            QCOMPARE(StoredValueRefusal(payment, SpendableBalance(db, fykh)), refusal);
            try {
                RunSettlement(db, SettlementKind::Consumption, payment,
                              [&](Tdbhouse &d, const Payment &p) { SettleConsumption(d, in, p); });
                QFAIL("the settlement went through");
            } catch (const std::runtime_error &e) {
                QCOMPARE(QString::fromUtf8(e.what()), refusal);
            }
            // A refusal must leave no payment, summary or line rows, the member and stock as they
            // were, and all four staged lines still in the work table.
            QCOMPARE(Count(db, "fy_sffsb") + Count(db, "fy_xhhzb") + Count(db, "fy_xhmxb"), 0);
            QCOMPARE(Member(db, fykh), before);
            QCOMPARE(Stock(db), (Values{10.0, 4.0}));
            QCOMPARE(Count(db, "fy_xhmxlsb"), 4);
            return;
        }
        ConsumptionResult result;
        RunSettlement(db, SettlementKind::Consumption, payment,
                      [&](Tdbhouse &d, const Payment &p) { result = SettleConsumption(d, in, p); });
        const QString pzhm = "XH2603150010001";
        QCOMPARE(result.pzhm, pzhm);
        // One payment row, keyed by the serial, with the amount taken from ysje.
        QCOMPARE(Rows(db, "select * from fy_sffsb", {"jylsh", "sfje"}), (QList<Values>{{pzhm, summary[1]}}));

        const QStringList summaryColumns = {"fkfs",    "ysje", "xsje", "ckje", "xykje",
                                            "djjfkje", "sdjf", "yye",  "xye"};
        QCOMPARE(Rows(db, "select * from fy_xhhzb", summaryColumns), QList<Values>{summary});
        const QStringList rest = {"pzhm", "fykh", "fyxm", "ssje", "xhcs", "drq", "sj",
                                  "bzsm", "czy",  "cphm", "ppxh", "yhfs", "fydj"};
        // ssje repeats ysje, and the summary's xhcs is 0, unlike the lines, which keep their
        // staged counts.
        const Values restExpected = {
            pzhm,   fykh,    buyer.fyxm, summary[1], 0.0,        "2026-03-15", "2026-03-15 10:30:00",
            "常客", "admin", "粤B12345", "宝马3系",  buyer.yhfs, buyer.fydj};
        QCOMPARE(Rows(db, "select * from fy_xhhzb", rest), QList<Values>{restExpected});

        // Lines: as entered, under the settlement's serial, numbered by fy_xhmxb.
        QCOMPARE(Rows(db, "select * from fy_xhmxb order by iid", LineColumns()), staged);
        // All four staged lines carry the serial, including the one whose 旧蜡 item was deleted, and
        // the work table ends empty.
        QCOMPARE(db.Scalar("select count(*) from fy_xhmxb where pzhm=:p", {{"p", pzhm}}).toInt(), 4);
        QCOMPARE(Count(db, "fy_xhmxlsb"), 0);

        QCOMPARE(Member(db, fykh), after);
        QCOMPARE(Stock(db), (Values{8.0, 4.0}));
        // The result mirrors the written rows: points equal sdjf, and balance equals the final
        // kxhje with any conversion credit included.
        QCOMPARE(result.points, qint64(summary[6].toDouble()));
        QCOMPARE(result.balance, after[0].toDouble());
        const QList<Values> converted = Rows(
            db, "select * from fy_zdzjeb", {"ljxhje", "zhje", "yxje", "fykh", "fyxm", "drq", "yhfs", "fydj"});
        if (conversion.isEmpty()) {
            QVERIFY(converted.isEmpty());
        } else {
            QCOMPARE(converted.size(), 1);
            // The first three columns hold the case's conversion values; the rest identify the
            // member, the day, the scheme and the level.
            QCOMPARE(converted[0].mid(0, 3), conversion);
            QCOMPARE(converted[0].mid(3), (Values{fykh, "张三", "2026-03-15", "满1000返50", "金卡"}));
        }
    }

    // A settlement with points and a conversion, and a reversal: whichever statement fails
    // leaves nothing behind.
    void aFailureAtAnyStatementLeavesNothing() {
        Buyer buyer;
        // shop assigns buyer by reference, so the action lambda uses the buyer built in the same
        // database as its setup.
        const auto shop = [&buyer](Tdbhouse &db) {
            MakeCounterShop(db);
            // A balance of 2000 and a cumulative of 900, paid with 100 of stored value, takes the
            // settlement through both points and conversion, so those statements are among the
            // ones made to fail.
            MakeMember(db, State(2000, 0, 900, true));
            buyer = BuyerOf(db, "1001");
        };
        const int settled = FailEveryStatement(
            "settlement",
            [&](Tdbhouse &db) {
                shop(db);
                StageLines(db, buyer);
            },
            [&](Tdbhouse &db) {
                Payment payment = PaymentOf(Entry(PayMethod::StoredValue, "100"), "1001");
                const ConsumptionInput in{buyer, "常客", {100, true}};
                RunSettlement(db, SettlementKind::Consumption, payment,
                              [&](Tdbhouse &d, const Payment &p) { SettleConsumption(d, in, p); });
            });
        // The run must count at least 10 statements for the check to mean anything.
        QVERIFY(settled >= 10);
        const int reversed = FailEveryStatement(
            "reversal",
            [&](Tdbhouse &db) {
                MakeCounterShop(db);
                // Same start as the first reversal_data row, so giving back 150 takes both points
                // and carry below zero.
                MakeMember(db, State(20, 30, 0));
                buyer = BuyerOf(db, "1001");
                StageReversalLines(db, buyer);
            },
            [&](Tdbhouse &db) {
                Payment payment =
                    PaymentOf(Entry(PayMethod::StoredValue, "150"), "1001", SettlementKind::Reversal);
                const ConsumptionInput in{buyer, "常客", {100, true}};
                Reverse(db, in, payment);
            });
        QVERIFY(reversed >= 10);
    }

    // The last statement (emptying the work table) fails: nothing of the settlement stays.
    void failureAtTheLastStatementLeavesNothing() {
        TestHome home;
        Tdbhouse &db = home.db();
        MakeCounterShop(db);
        // 900 + 100 reaches the conversion threshold, so a fy_zdzjeb row is written before the
        // work table is emptied; the count below checks that it is gone too.
        MakeMember(db, State(200, 0, 900, true));
        const Buyer buyer = BuyerOf(db, "1001");
        StageLines(db, buyer);
        const QList<Values> staged = Rows(db, "select * from fy_xhmxlsb order by iid", LineColumns());
        const Values before = Member(db, "1001");
        // Deleting from fy_xhmxlsb is made to fail. The DbError expected below must undo each
        // earlier write of the settlement, including stock and member.
        InjectFailure failedEmptying(db, "before delete on fy_xhmxlsb");
        Payment payment = PaymentOf(Entry(PayMethod::StoredValue, "100"), "1001");
        // An empty note and a default rule are enough here, since only the rollback is checked.
        const ConsumptionInput in{buyer, "", {}};
        QVERIFY_THROWS_EXCEPTION(
            DbError, RunSettlement(db, SettlementKind::Consumption, payment,
                                   [&](Tdbhouse &d, const Payment &p) { SettleConsumption(d, in, p); }));
        QCOMPARE(
            Count(db, "fy_sffsb") + Count(db, "fy_xhhzb") + Count(db, "fy_xhmxb") + Count(db, "fy_zdzjeb"),
            0);
        QCOMPARE(Member(db, "1001"), before);
        QCOMPARE(Stock(db), (Values{10.0, 4.0}));
        QCOMPARE(Rows(db, "select * from fy_xhmxlsb order by iid", LineColumns()), staged);
    }

    void reversal_data() {
        QTest::addColumn<QString>("fykh");
        QTest::addColumn<TestMember>("member");
        QTest::addColumn<PointsRule>("rule");
        QTest::addColumn<SettlementEntry>("entry");
        // fkfs, ysje, xsje, ckje, xykje, djjfkje, sdjf, yye, xye
        QTest::addColumn<Values>("summary");
        // kxhje, ckje, fyjf, fyzjf, ljxhje, bcyjedh
        QTest::addColumn<Values>("after");
        using M = PayMethod;
        const PointsRule on{100, true}, off{100, false};
        // 30 − 150 = −120 gives −1 point and a carry of −20. The balance gets the stored 150 back,
        // from 20 to 170, and ljxhje goes to −150.
        QTest::newRow("stored value given back, below zero carry")
            << "1001" << State(20, 30, 0) << on << Entry(M::StoredValue, "150")
            << Values{"储值卡", -150.0, 0.0, -150.0, 0.0, 0.0, -1.0, 20.0, 170.0}
            << Values{170.0, 500.0, 9.0, 19.0, -150.0, -20.0};
        // Cash given back leaves the balance at 50 but still lowers ljxhje from 100 to 12 and sets
        // the carry to −88.
        QTest::newRow("cash leaves the balance")
            << "1001" << State(50, 0, 100) << on << Entry(M::Cash, "88")
            << Values{"现金", -88.0, -88.0, 0.0, 0.0, 0.0, 0.0, 50.0, 50.0}
            << Values{50.0, 500.0, 10.0, 20.0, 12.0, -88.0};
        // Of the 100, only the stored 60 returns to the balance, taking it from 20 to 80, and the
        // point comes off.
        QTest::newRow("combined gives back the stored part")
            << "1001" << State(20, 0, 0) << on << Entry(M::Combined, "100", "40", "60")
            << Values{"联合结帐", -100.0, -40.0, -60.0, 0.0, 0.0, -1.0, 20.0, 80.0}
            << Values{80.0, 500.0, 9.0, 19.0, -100.0, 0.0};
        QTest::newRow("carry off takes the whole amount back")
            << "1001" << State(0, 0, 0) << off << Entry(M::CreditCard, "149.5")
            << Values{"信用卡", -149.5, 0.0, 0.0, -149.5, 0.0, -1.0, 0.0, 0.0}
            << Values{0.0, 500.0, 9.0, 19.0, -149.5, -50.0};
        QTest::newRow("negative carry reaches a point")
            << "1001" << State(0, -99, 0) << on << Entry(M::Voucher, "1")
            << Values{"代金卷", -1.0, 0.0, 0.0, 0.0, -1.0, -1.0, 0.0, 0.0}
            << Values{0.0, 500.0, 9.0, 19.0, -1.0, 0.0};
        // ljxhje drops from 1200 to 1100 with no conversion undone or written; reversal() checks
        // that fy_zdzjeb stays empty.
        QTest::newRow("converting scheme converts nothing back")
            << "1001" << State(0, 0, 1200, true) << on << Entry(M::StoredValue, "100")
            << Values{"储值卡", -100.0, 0.0, -100.0, 0.0, 0.0, -1.0, 0.0, 100.0}
            << Values{100.0, 500.0, 9.0, 19.0, 1100.0, 0.0};
        // For the walk-in card no balance or points move, yet ljxhje 70 − 30 = 40 and a carry of
        // −30 are written.
        QTest::newRow("walk-in keeps nothing") << kWalkInCard << State(0, 0, 70) << on << Entry(M::Cash, "30")
                                               << Values{"现金", -30.0, -30.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0}
                                               << Values{0.0, 0.0, 0.0, 0.0, 40.0, -30.0};
    }
    void reversal() {
        QFETCH(QString, fykh);
        QFETCH(TestMember, member);
        QFETCH(PointsRule, rule);
        QFETCH(SettlementEntry, entry);
        QFETCH(Values, summary);
        QFETCH(Values, after);
        TestHome home;
        Tdbhouse &db = home.db();
        MakeCounterShop(db);
        member.fykh = fykh;
        MakeMember(db, member);
        const Buyer buyer = BuyerOf(db, fykh);
        StageReversalLines(db, buyer);
        QList<Values> stored = Rows(db, "select * from fy_xhmxlsb order by iid", LineColumns());
        // 退货 is the note expected back in bzsm.
        const ConsumptionInput in{buyer, "退货", rule};
        Payment payment = PaymentOf(entry, fykh, SettlementKind::Reversal);
        const ConsumptionResult result = Reverse(db, in, payment);
        const QString pzhm = "XH2603150010001";
        QCOMPARE(result.pzhm, pzhm);

        // The payment row: every amount negated, the methods it does not name empty.
        QCOMPARE(Rows(db,
                      "select jylsh,sffs,sfje,coalesce(xsje,0) x,coalesce(czkxhje,0) c,coalesce(xykxhje,0) k,"
                      "coalesce(djjxhje,0) d,bz from fy_sffsb",
                      {"jylsh", "sffs", "sfje", "x", "c", "k", "d", "bz"}),
                 (QList<Values>{{pzhm, summary[0], summary[1], summary[2], summary[3], summary[4], summary[5],
                                 "消费"}}));
        // The summary row repeats the payment's negated amounts, with sdjf −1 where a point is
        // taken back.
        const QStringList summaryColumns = {"fkfs",    "ysje", "xsje", "ckje", "xykje",
                                            "djjfkje", "sdjf", "yye",  "xye"};
        QCOMPARE(Rows(db, "select * from fy_xhhzb", summaryColumns), QList<Values>{summary});
        const QStringList rest = {"pzhm", "fykh", "fyxm", "ssje", "xhcs", "drq", "sj",
                                  "bzsm", "czy",  "cphm", "ppxh", "yhfs", "fydj"};
        const Values restExpected = {
            pzhm,   fykh,    buyer.fyxm, summary[1], 0.0,        "2026-03-15", "2026-03-15 10:30:00",
            "退货", "admin", "粤B12345", "宝马3系",  buyer.yhfs, buyer.fydj};
        QCOMPARE(Rows(db, "select * from fy_xhhzb", rest), QList<Values>{restExpected});

        // Lines: quantities and amounts negated, no counts, under the reversal's serial.
        const int sl = int(LineColumns().indexOf("sl")), hjje = int(LineColumns().indexOf("hjje")),
                  xhcs = int(LineColumns().indexOf("xhcs"));
        // Quantity and amount are negated and xhcs set to 0; every other column stays as entered.
        for (Values &line : stored) {
            line[sl] = -line[sl].toDouble();
            line[hjje] = -line[hjje].toDouble();
            line[xhcs] = 0.0;
        }
        QCOMPARE(Rows(db, "select * from fy_xhmxb order by iid", LineColumns()), stored);
        // The cost of 车蜡 comes back negated as −110 for the −2 units, and sftsjl is 否.
        QCOMPARE(Rows(db, "select sl,cbje,sftsjl from fy_xhmxb where spmc='车蜡' and pzhm=:p",
                      {"sl", "cbje", "sftsjl"}, {{"p", pzhm}}),
                 (QList<Values>{{-2.0, -110.0, "否"}}));
        QCOMPARE(Count(db, "fy_xhmxlsb"), 0);

        QCOMPARE(Member(db, fykh), after);
        QCOMPARE(result.points, qint64(summary[6].toDouble()));
        QCOMPARE(result.balance, after[0].toDouble());
        // The stocked item gets back the quantity as entered; the other is not counted.
        QCOMPARE(Stock(db), (Values{12.0, 4.0}));
        QCOMPARE(Count(db, "fy_zdzjeb"), 0);
    }

    // A consumption and its reversal conserve points and carry; a reversal's negative carry
    // counts against the next consumption.
    void reversalConservesPointsAndCarry() {
        TestHome home;
        Tdbhouse &db = home.db();
        MakeCounterShop(db);
        MakeMember(db, State(0, 50, 0));
        // The buyer is given inline and no lines are staged, so only the payments drive points,
        // carry and ljxhje.
        const ConsumptionInput in{
            {.fykh = "1001", .fyxm = "张三", .fydj = "金卡", .yhfs = "无优惠"}, "", {100, true}};
        Payment sale = PaymentOf(Entry(PayMethod::Cash, "149.5"), "1001");
        RunSettlement(db, SettlementKind::Consumption, sale,
                      [&](Tdbhouse &d, const Payment &p) { SettleConsumption(d, in, p); });
        // 50 + 149.5 = 199.5 rounds to 200, giving 2 points (fyjf from 10 to 12) and a carry of 0.
        QCOMPARE(Member(db, "1001"), (Values{0.0, 500.0, 12.0, 22.0, 149.5, 0.0}));
        Payment back = PaymentOf(Entry(PayMethod::Cash, "149.5"), "1001", SettlementKind::Reversal);
        Reverse(db, in, back);
        // One point (100) less the carry of −50 is the starting carry of 50.
        QCOMPARE(Member(db, "1001"), (Values{0.0, 500.0, 11.0, 21.0, 0.0, -50.0}));
        Payment next = PaymentOf(Entry(PayMethod::Cash, "130"), "1001");
        RunSettlement(db, SettlementKind::Consumption, next,
                      [&](Tdbhouse &d, const Payment &p) { SettleConsumption(d, in, p); });
        // −50 + 130 = 80 is under the rate: no point, a carry of 80, and ljxhje of 130.
        QCOMPARE(Member(db, "1001"), (Values{0.0, 500.0, 11.0, 21.0, 130.0, 80.0}));
    }

    // The reversal's last statement fails: the negated work lines, the stock and the member stay.
    void reversalFailureAtTheLastStatementLeavesNothing() {
        TestHome home;
        Tdbhouse &db = home.db();
        MakeCounterShop(db);
        MakeMember(db, State(20, 30, 0));
        const Buyer buyer = BuyerOf(db, "1001");
        StageReversalLines(db, buyer);
        const QList<Values> staged = Rows(db, "select * from fy_xhmxlsb order by iid", LineColumns());
        const Values before = Member(db, "1001");
        // The failing statement is the reversal's last one, the emptying of the work table.
        InjectFailure failedEmptying(db, "before delete on fy_xhmxlsb");
        // The reversal window, with the buyer under an empty note and default rule, settling 150
        // of stored value.
        TFormjffsxhtk w;
        w.SetReversal({buyer, "", {}});
        w.SetAmountToSettle(150);
        w.SelectMethod(PayMethod::StoredValue);
        w.show();
        // Answers yes in advance to the confirmation question starting with 您确定要采用, so the click
        // goes on to the settlement.
        home.messages.Answer("您确定要采用", true);
        w.btnOk->click();
        // After the failure the window stays open and unconfirmed, and nothing of the reversal is
        // written.
        QVERIFY(!w.Confirmed());
        QVERIFY(w.isVisible());
        QCOMPARE(Count(db, "fy_sffsb") + Count(db, "fy_xhhzb") + Count(db, "fy_xhmxb"), 0);
        QCOMPARE(Member(db, "1001"), before);
        QCOMPARE(Stock(db), (Values{10.0, 4.0}));
        QCOMPARE(Rows(db, "select * from fy_xhmxlsb order by iid", LineColumns()), staged);

        // With the failure lifted, the same window settles on the next click and ends like the
        // first reversal_data row: a balance of 170, 9 points and a carry of −20.
        failedEmptying.Lift();
        w.btnOk->click();
        QVERIFY(w.Confirmed());
        QCOMPARE(Member(db, "1001"), (Values{170.0, 500.0, 9.0, 19.0, -150.0, -20.0}));
        QCOMPARE(Stock(db), (Values{12.0, 4.0}));
    }

    // The balance checked before the question was spent meanwhile: the settlement refuses itself.
    void balanceIsCheckedAgainInsideTheTransaction() {
        TestHome home;
        Tdbhouse &db = home.db();
        MakeCounterShop(db);
        MakeMember(db, State(100, 0, 0));
        TFormjffsxh w;
        w.SetConsumption({{.fykh = "1001", .fyxm = "张三", .fydj = "金卡", .yhfs = "无优惠"}, "", {}});
        w.SetVoucherPrinter({});
        // 80 of stored value against a balance of 100 passes the check made before the question.
        w.SetAmountToSettle(80);
        w.show();
        home.messages.Answer("您确定要采用", true);
        // Another counter spends 50 between the check and the writes.
        w.SetCheck([&](const Payment &) {
            // The callback lowers kxhje to 50 and returns true so the settlement goes on; 80
            // against 50 must then be refused by the check repeated inside the transaction.
            db.Exec("update fy_khkhb set kxhje=50 where fykh='1001'");
            return true;
        });
        w.btnOk->click();
        // The refusal reaches the user as the last message, the window stays open, and no payment
        // or summary row exists.
        QCOMPARE(home.messages.Last(), QStringLiteral("储值卡余额不足，请先充值，再消费"));
        QVERIFY(!w.Confirmed());
        QVERIFY(w.isVisible());
        QCOMPARE(Count(db, "fy_sffsb") + Count(db, "fy_xhhzb"), 0);
    }

    // The consumption window with each statement of its settlement failing in turn: every time an
    // error message, nothing written, the window open with its lines; then it settles.
    void windowSurvivesAFailureAtEveryStatement() {
        TestHome home;
        Tdbhouse &db = home.db();
        MakeCounterShop(db);
        MakeMember(db, State(1000, 0, 0));
        // Two lines, 打蜡 ×1 and 车蜡 ×2, totalling 327, which the final checks expect as ckje.
        AddPurchaseLine(db, BuyerOf(db, "1001"), "打蜡", 1);
        AddPurchaseLine(db, BuyerOf(db, "1001"), "车蜡", 2);
        TFormjffsxh w;
        w.SetConsumption({{.fykh = "1001", .fyxm = "张三", .fydj = "金卡", .yhfs = "无优惠"}, "", {}});
        w.SetVoucherPrinter({});
        // The amount is the lines' total, and the final checks show it paid from the 1000 balance
        // as stored value.
        w.SetAmountToSettle(LinesTotal(db));
        w.show();
        // Every question is answered yes, so each click reaches the settlement.
        home.messages.AnswerUnscripted(true);
        // Text of the whole database before any attempt; each failed attempt must leave it
        // identical.
        const QString before = DatabaseText(db);
        int failed = 0;
        // Attempt n makes statement n fail, until one attempt is confirmed because its failing
        // statement never came; the bound of 99 keeps the loop finite.
        for (int n = 1; n < 100; ++n) {
            home.messages.Clear();
            db.FailStatement(n);
            w.btnOk->click();
            // Read before the failure is switched off. run >= n shows that statement n was
            // reached, so that attempt really failed there.
            const int run = db.StatementsRun();
            // 0 switches the injected failure off before the next checks read the database.
            db.FailStatement(0);
            if (w.Confirmed()) break;
            ++failed;
            QVERIFY2(run >= n, qPrintable(QString::number(n)));
            QCOMPARE(home.messages.kinds.last(), MessageKind::Error);
            QVERIFY(w.isVisible());
            QCOMPARE(DatabaseText(db), before);
        }
        QVERIFY(w.Confirmed());
        // At least 8 attempts must have failed before the one that went through.
        QVERIFY2(failed >= 8, qPrintable(QString::number(failed)));
        QCOMPARE(Count(db, "fy_xhhzb"), 1);
        QCOMPARE(Count(db, "fy_xhmxb"), 2);
        // ckje of 327 and a balance of 1000 − 327 = 673 show that exactly one settlement went
        // through.
        QCOMPARE(db.Scalar("select ckje from fy_xhhzb").toDouble(), 327.0);
        QCOMPARE(db.Scalar("select kxhje from fy_khkhb where fykh='1001'").toDouble(), 673.0);
    }

    void checkBeforeTheQuestion() {
        TestHome home;
        Tdbhouse &db = home.db();
        MakeCounterShop(db);
        MakeMember(db, State(100, 0, 0));
        TFormjffsxh w;
        w.SetConsumption({{.fykh = "1001", .fyxm = "张三", .fydj = "金卡", .yhfs = "无优惠"}, "", {}});
        // 100.01 against a balance of 100 fails the check made before the confirmation question.
        w.SetAmountToSettle(100.01);
        w.show();
        w.btnOk->click();
        // The refusal is the only message, and a plain one, so the question is never asked.
        QCOMPARE(home.messages.texts, QStringList{"储值卡余额不足，请先充值，再消费"});
        QCOMPARE(home.messages.kinds, QList<MessageKind>{MessageKind::Plain});
        QVERIFY(w.isVisible());
    }

    void doubleConfirmWritesOneSettlement() {
        TestHome home;
        Tdbhouse &db = home.db();
        MakeCounterShop(db);
        MakeMember(db, State(100, 0, 0));
        AddPurchaseLine(db, BuyerOf(db, "1001"), "打蜡", 1);
        TFormjffsxh w;
        w.SetConsumption({{.fykh = "1001", .fyxm = "张三", .fydj = "金卡", .yhfs = "无优惠"}, "", {}});
        w.SetVoucherPrinter({});
        // A zero cash payment with one line; the second click after confirmation must not write a
        // second set of rows.
        w.SetAmountToSettle(0);
        w.SelectMethod(PayMethod::Cash);
        w.show();
        w.btnOk->click();
        w.btnOk->click();
        QVERIFY(w.Confirmed());
        QCOMPARE(Count(db, "fy_sffsb"), 1);
        QCOMPARE(Count(db, "fy_xhhzb"), 1);
        QCOMPARE(Count(db, "fy_xhmxb"), 1);
    }

    void voucherFromTheStoredConsumption() {
        TestHome home;
        Tdbhouse &db = home.db();
        MakeCounterShop(db);
        MakeMember(db, State(100, 0, 0));
        AddPurchaseLine(db, BuyerOf(db, "1001"), "打蜡", 1);
        AddPurchaseLine(db, BuyerOf(db, "1001"), "车蜡", 2);
        // 88.5 of stored value pays for lines worth 327, and the voucher is read back from the
        // stored rows by p.jylsh.
        Payment p = PaymentOf(Entry(PayMethod::StoredValue, "88.5"), "1001");
        RunSettlement(db, SettlementKind::Consumption, p, [](Tdbhouse &d, const Payment &pay) {
            SettleConsumption(d, {{.fykh = "1001", .fyxm = "张三", .fydj = "金卡", .yhfs = "无优惠"}, "", {}},
                              pay);
        });
        const ConsumptionVoucher v = ConsumptionVoucherOf(db, p.jylsh);
        // A stored-value payment gives a voucher with balance: 100 before and 100 − 88.5 = 11.5
        // after, written out in Chinese capitals as dx.
        QVERIFY(v.withBalance);
        QCOMPARE(v.czpzh, p.jylsh);
        QCOMPARE(v.khkh + v.khmc + v.czrq, QStringLiteral("1001张三26-03-15"));
        QCOMPARE(v.yye + "|" + v.xye + "|" + v.dx, QStringLiteral("100|11.5|壹拾壹元伍角整"));
        // qsum is the lines' total of 327, not the 88.5 paid; 车蜡 is 2 × 96 = 192 of it.
        QCOMPARE(v.bccz + "|" + v.qrss + "|" + v.qsum, QStringLiteral("88.5|收款金额:88.5|327"));
        QCOMPARE(v.lines.size(), 2);
        QCOMPARE(v.lines[1].spmc + FormatGeneral(v.lines[1].zhdj) + FormatGeneral(v.lines[1].hjje),
                 QStringLiteral("车蜡96192"));
        Payment cash = PaymentOf(Entry(PayMethod::Cash, "30"), "1001");
        RunSettlement(db, SettlementKind::Consumption, cash, [](Tdbhouse &d, const Payment &pay) {
            SettleConsumption(d, {{.fykh = "1001", .fyxm = "张三", .fydj = "金卡", .yhfs = "无优惠"}, "", {}},
                              pay);
        });
        const ConsumptionVoucher plain = ConsumptionVoucherOf(db, cash.jylsh);
        // A cash payment gives a voucher without balance, which carries the time in qsj.
        QVERIFY(!plain.withBalance);
        QCOMPARE(plain.qrss + "|" + plain.qsj, QStringLiteral("收款金额:30|2026-03-15 10:30:00"));
    }
};

// QTEST_MAIN supplies main, and the moc include is needed because the Q_OBJECT class is declared
// in this .cpp.
QTEST_MAIN(TestConsumptionSettlement)
#include "tst_jffsxh.moc"
