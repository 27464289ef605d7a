// Money in: card issue, stored-value top-up and count-card top-up through the settlement.
#include <QtTest>

#include "cards/fyxf.h"
#include "cards/jcxf.h"
#include "cards/xzfwcs.h"
#include "cards/xzfyk.h"
#include "core/passwordhash.h"
#include "settlement/jffs.h"
#include "settlement/scpz.h"
#include "support/counter.h"
#include "support/testenv.h"
#include "ui/entry.h"

namespace {
// Adds a 存款优惠 scheme whose factor goes into ckyhl, with zeroed running totals and a description
// made from its name.
void MakeScheme(Tdbhouse &db, const QString &yhmc, double factor) {
    db.Exec("insert into fy_yhfsszb(yhmc,yhzl,ckyhl,ljxhje,zhje,yhsm) values(:m,'存款优惠',:f,0,0,:s)",
            {{"m", yhmc}, {"f", factor}, {"s", yhmc + "说明"}});
}

// Puts a member on file with the spendable balance in kxhje, the count balance in ycs and a zero
// deposit. The cases read their before-balance from here: 50 unless a fixture overrides it.
void MakeMember(Tdbhouse &db, const QString &fykh, double balance, double counts, const QString &yhfs) {
    db.Exec(
        "insert into fy_khkhb(fykh,fyxm,fydj,yhfs,yhfssm,ckje,kxhje,fyjf,ycs,cphm,ppxh) "
        "values(:k,'张三','金卡',:y,:ys,0,:b,0,:c,'粤B12345','宝马')",
        {{"k", fykh}, {"y", yhfs}, {"ys", yhfs + "说明"}, {"b", balance}, {"c", counts}});
    // The member's companion fy_gsb row, with gsbz '否' and an empty gsrq. This is the same shape
    // the issue test expects the settlement to write for a new card.
    db.Exec("insert into fy_gsb(fykh,fyxm,gsbz,gsrq) values(:k,'张三','否','')", {{"k", fykh}});
}

// Stages one service into the basket of the given kind under the holder 张三 and the category 服务类.
// Counts and fee are passed as typed text.
void Stage(Tdbhouse &db, BasketKind kind, const QString &fykh, const QString &fwmc, const QString &counts,
           const QString &fee) {
    AddServiceToBasket(db, kind, {fykh, "张三", fwmc, counts, fee, "服务类"});
}

// The input of a new card under the 存款1.2 scheme, with its deposit and spendable amount as given
// and a fixed join date. Its card number is the one passed in, not a staged one.
IssueInput NewCard(const QString &fykh, double ckje, double kxhje) {
    IssueInput in;
    in.fykh = fykh;
    in.fyxm = "李四";
    in.fydj = "无卡客户";
    // Hashed here, outside any settlement. The issue test checks that the stored fymm equals this
    // very value.
    in.fymm = HashMemberPassword("abc");
    in.yhfs = "存款1.2";
    in.ckje = ckje;
    in.kxhje = kxhje;
    in.cphm = "粤B88888";
    in.xslc = "0";
    in.drq = QDate(2026, 3, 15);
    return in;
}

// An amount column exactly, or "null" when the method does not name it.
QString Amount(const QVariant &v) {
    // Comparing text means a null column matches only an expected none. A stored 0 never passes
    // for an unnamed part.
    return v.isNull() ? QStringLiteral("null") : Exact(v.toDouble());
}

// A single value from db.Scalar. Params default to none for literal SQL.
QVariant Field(Tdbhouse &db, const QString &sql, const Params &params = {}) {
    return db.Scalar(sql, params);
}

// The three money-in operations. KindOf, Prepare and CardOf each map them to a settlement kind, a
// fixture and the card acted on.
enum class Operation { Issue, TopUp, CountTopUp };

// What is on file before the settlement and what its caller passes besides the payment.
struct Fixture {
    // The defaults are what the unlabelled cases in kCases expect: a top-up gives 50 + 110 = 160,
    // and a count top-up holds 60 + 200 = 260.
    double balance = 50;                // card 1001's spendable balance
    double credited = 110;              // stored-value top-up
    double deposit = 0, spendable = 0;  // card issue: the new card's amounts
    double heldFee = 60;                // count top-up: fee already on the card's 洗车 balance
    const char *fee = "200";            // count top-up: fee of the 洗车 counts sold
};

// Only the top-up fields change. heldFee and fee keep their defaults and are not read by a top-up.
Fixture TopUpOf(double balance, double credited) {
    Fixture f;
    f.balance = balance;
    f.credited = credited;
    return f;
}

// Sets the new card's deposit and spendable amount. Every other field keeps its default.
Fixture IssueOf(double deposit, double spendable) {
    Fixture f;
    f.deposit = deposit;
    f.spendable = spendable;
    return f;
}

// The fee stays text because Stage takes the basket's fee as typed.
Fixture CountsOf(double balance, double heldFee, const char *fee) {
    Fixture f;
    f.balance = balance;
    f.heldFee = heldFee;
    f.fee = fee;
    return f;
}

// One settlement: what is paid, how, and what must be stored.
struct SettlementCase {
    // Used both as the QTest row name and in the failure messages.
    const char *name;
    Operation operation;
    // The operator's entry, which PaymentFromEntry turns into the Payment handed to the
    // settlement.
    SettlementEntry entry;
    // payment row
    const char *sffs;
    // The total recorded on the payment row, for example 150 for the count-only issue: 100 + 50
    // staged.
    double sfje;
    // These are QVariant so a part the payment method does not name can be expected as null
    // (none), apart from an explicit 0.0. In the combined top-up 100 = 50 + 0 + 20 + 30.
    QVariant xsje, czkxhje, xykxhje, djjxhje;
    // money-in row
    double ckje, kxhje, yye, xye;
    // The expected description text. The count top-up cases expect it empty.
    const char *bzsm;
    // member afterwards
    double balance, counts, deposit;
    // the card's 洗车 count balance afterwards (0, 0: none)
    double washCounts, washFee;
    // Left out by most cases, so the Fixture defaults apply.
    Fixture fixture = {};
};

// A default-constructed QVariant, which is null. It stands for a payment part that must be stored
// as null.
const QVariant none;

// clang-format off
const SettlementCase kCases[] = {
    // A count-only card: two staged services (100/10, 50/5), nothing deposited.
    {"issue count-only, cash", Operation::Issue, Entry(PayMethod::Cash, "150"), "现金", 150, 150.0, none,
     none, none, 150, 0, 0, 150, "办卡充值150元包括次数充值150元", 0, 15, 0, 10, 100},
    {"issue count-only, credit card", Operation::Issue, Entry(PayMethod::CreditCard, "150"), "信用卡", 150,
     none, none, 150.0, none, 150, 0, 0, 150, "办卡充值150元消费收费150元", 0, 15, 0, 10, 100},
    {"issue count-only, 支付宝", Operation::Issue, Entry(PayMethod::Mobile, "150", "", "", "", "", "支付宝"),
     "支付宝", 150, 150.0, none, none, none, 150, 0, 0, 150, "办卡充值150元包括次数充值150元", 0, 15, 0, 10,
     100},
    // Combined: a new card has no stored-value part to pay with.
    {"issue count-only, combined", Operation::Issue, Entry(PayMethod::Combined, "150", "100", "", "30", "20"),
     "联合结帐", 150, 100.0, 0.0, 30.0, 20.0, 150, 0, 0, 150, "办卡充值150元消费收费150元", 0, 15, 0, 10, 100},
    // Stored-value top-up of 100 at factor 1.1 onto a balance of 50: 110 credited.
    {"top-up, cash", Operation::TopUp, Entry(PayMethod::Cash, "100"), "现金", 100, 100.0, none, none, none,
     100, 110, 50, 160, "老客户", 160, 3, 0, 0, 0},
    {"top-up, voucher", Operation::TopUp, Entry(PayMethod::Voucher, "100"), "代金卷", 100, none, none, none,
     100.0, 100, 110, 50, 160, "老客户", 160, 3, 0, 0, 0},
    {"top-up, combined parts as typed", Operation::TopUp,
     Entry(PayMethod::Combined, "100", "50", "", "20", "30"), "联合结帐", 100, 50.0, 0.0, 20.0, 30.0, 100,
     110, 50, 160, "老客户", 160, 3, 0, 0, 0},
    {"top-up, 微信", Operation::TopUp, Entry(PayMethod::Mobile, "100"), "微信", 100, 100.0, none, none, none,
     100, 110, 50, 160, "老客户", 160, 3, 0, 0, 0},
    // Count top-up: 10 washes for 200 onto a card holding 3; the balance stays 50.
    {"count top-up, 微信", Operation::CountTopUp, Entry(PayMethod::Mobile, "200"), "微信", 200, 200.0, none,
     none, none, 200, 200, 50, 50, "", 50, 13, 0, 13, 260},
    {"count top-up, cash", Operation::CountTopUp, Entry(PayMethod::Cash, "200"), "现金", 200, 200.0, none,
     none, none, 200, 200, 50, 50, "", 50, 13, 0, 13, 260},
    // Sums that drift in binary are written in cents.
    {"top-up 0.1 + 0.2", Operation::TopUp, Entry(PayMethod::Cash, "0.2"), "现金", 0.2, 0.2, none, none, none,
     0.2, 0.2, 0.1, 0.3, "老客户", 0.3, 3, 0, 0, 0, TopUpOf(0.1, 0.2)},
    {"top-up 100.3 - 50.1, a correction", Operation::TopUp, Entry(PayMethod::Cash, "-50.1"), "现金", -50.1,
     -50.1, none, none, none, -50.1, -50.1, 100.3, 50.2, "老客户", 50.2, 3, 0, 0, 0, TopUpOf(100.3, -50.1)},
    {"top-up 100 x 1.1", Operation::TopUp, Entry(PayMethod::Cash, "100"), "现金", 100, 100.0, none, none, none,
     100, 110, 0, 110, "老客户", 110, 3, 0, 0, 0, TopUpOf(0, 100 * 1.1)},
    // A balance written by an older program, drifted below a cent.
    {"top-up 9 x 0.95 x 10 onto 100.3 - 50.1", Operation::TopUp, Entry(PayMethod::Cash, "90"), "现金", 90,
     90.0, none, none, none, 90, 85.5, 50.2, 135.7, "老客户", 135.7, 3, 0, 0, 0,
     TopUpOf(100.3 - 50.1, 9 * 0.95 * 10)},
    {"issue 100 x 1.1", Operation::Issue, Entry(PayMethod::Cash, "250"), "现金", 250, 250.0, none, none, none,
     250, 110, 0, 250, "办卡充值250元包括次数充值150元", 110, 15, 100, 10, 100, IssueOf(100, 100 * 1.1)},
    {"issue 0.1 + 0.2", Operation::Issue, Entry(PayMethod::Cash, "150.3"), "现金", 150.3, 150.3, none, none,
     none, 150.3, 0.3, 0, 150.3, "办卡充值150.3元包括次数充值150元", 0.3, 15, 0.3, 10, 100,
     IssueOf(0.1 + 0.2, 0.1 + 0.2)},
    {"count top-up 0.1 + 0.2", Operation::CountTopUp, Entry(PayMethod::Cash, "0.2"), "现金", 0.2, 0.2, none,
     none, none, 0.2, 0.2, 50, 50, "", 50, 13, 0, 13, 0.3, CountsOf(50, 0.1, "0.2")},
    // The count sale copies the drifted balance into the record in cents and leaves the card's own.
    {"count top-up 9 x 0.95 x 10 onto 100.3 - 50.1", Operation::CountTopUp, Entry(PayMethod::Cash, "200"),
     "现金", 200, 200.0, none, none, none, 200, 200, 50.2, 50.2, "", 100.3 - 50.1, 13, 0, 13, 285.5,
     CountsOf(100.3 - 50.1, 9 * 0.95 * 10, "200")},
};
// clang-format on

SettlementKind KindOf(Operation op) {
    // Maps each test operation to the settlement kind passed to PaymentFromEntry and
    // RunSettlement.
    switch (op) {
        case Operation::Issue:
            return SettlementKind::CardIssue;
        case Operation::TopUp:
            return SettlementKind::StoredValueTopUp;
        case Operation::CountTopUp:
            return SettlementKind::CountTopUp;
    }
    // Reached only by a value outside the three enumerators. It keeps every path returning.
    return SettlementKind::CardIssue;
}

// Builds the fixture of an operation and returns the settlement's own writes.
SettlementOperation Prepare(Tdbhouse &db, Operation op, const Fixture &f = {}) {
    // Both schemes always exist: 存款1.1 for member 1001 and 存款1.2 for the new card from NewCard.
    MakeScheme(db, "存款1.1", 1.1);
    MakeScheme(db, "存款1.2", 1.2);
    // Member 1001 starts with 3 counts, so a count top-up of 10 expects 13 afterwards.
    MakeMember(db, "1001", f.balance, 3, "存款1.1");
    switch (op) {
        case Operation::Issue:
            // Staged under the number first typed; the card is saved as "2002".
            Stage(db, BasketKind::Issue, "200", "洗车", "10", "100");
            // The two staged items give the issue cases 15 counts (10 + 5) and a 150 fee (100 +
            // 50). Only the 洗车 row, 10 counts for 100, appears in the wash totals.
            Stage(db, BasketKind::Issue, "200", "打蜡", "5", "50");
            // The fixture is captured by value. The returned operation runs after Prepare returns,
            // by which time a defaulted Fixture argument no longer exists.
            return [f](Tdbhouse &d, const Payment &p) {
                IssueCard(d, NewCard("2002", f.deposit, f.spendable), p);
            };
        case Operation::TopUp:
            return [f](Tdbhouse &d, const Payment &p) {
                // Credits the fixture amount, for example 110 for a 100 payment under the 1.1
                // scheme. It uses the description 老客户, which each top-up case expects back in
                // bzsm.
                TopUpStoredValue(d, {"1001", f.credited, "老客户"}, p);
            };
        case Operation::CountTopUp:
            // Seeds the 洗车 count balance the top-up adds to. With the defaults that is 3 + 10 = 13
            // counts and 60 + 200 = 260 fee.
            db.Exec(
                "insert into fy_csxhxmb_bak(fykh,fyxm,fwmc,pyzjh,kycs,bcjf,jfrq) "
                "values('1001','张三','洗车','xc',3,:f,'2026-01-01')",
                {{"f", f.heldFee}});
            // Stages 10 washes for the fixture's fee under card 1001 in the top-up basket.
            Stage(db, BasketKind::TopUp, "1001", "洗车", "10", QString::fromUtf8(f.fee));
            // Only the card number is passed. The counts and the fee come from the staged basket.
            return [](Tdbhouse &d, const Payment &p) { TopUpCounts(d, {"1001"}, p); };
    }
    // Reached only for an out-of-range operation. It yields an empty operation.
    return {};
}

// An issue creates card 2002. Both top-ups act on the existing card 1001.
QString CardOf(Operation op) {
    return op == Operation::Issue ? "2002" : "1001";
}

}  // namespace

class TestCardMoney : public QObject {
    Q_OBJECT
  private slots:
    // Whichever statement fails, as a full disk would make it fail, the money-in leaves nothing
    // behind, says why, and the same operation then goes through.
    void aFailureAtAnyStatementLeavesNothing() {
        // Each operation is tried once, with the first case listed for it in kCases.
        for (const Operation op : {Operation::Issue, Operation::TopUp, Operation::CountTopUp}) {
            const SettlementCase &c =
                *std::find_if(std::begin(kCases), std::end(kCases),
                              [op](const SettlementCase &k) { return k.operation == op; });
            // A fresh payment is built for every attempt. Its success is checked in
            // settlementWritesEveryRowTogether, so here the result is not inspected.
            const auto pay = [&c, op] {
                Payment payment;
                QString error;
                PaymentFromEntry(KindOf(op), c.entry, &payment, &error);
                payment.fykh = CardOf(op);
                payment.fyxm = "张三";
                return payment;
            };
            // Set by the first callback and run by the second. Both reach it by reference.
            SettlementOperation settle;
            const int failures = FailEveryStatement(
                c.name, [&](Tdbhouse &db) { settle = Prepare(db, op, c.fixture); },
                [&](Tdbhouse &db) {
                    Payment payment = pay();
                    RunSettlement(db, KindOf(op), payment, settle);
                });
            // Fewer than five failed statements would mean the operation's writes were not all
            // exercised.
            QVERIFY2(failures >= 5, c.name);
            qInfo("%s: a failure at each of %d statements left nothing", c.name, failures);
        }
    }

    void settlementWritesEveryRowTogether_data() {
        QTest::addColumn<int>("index");
        // One data row per case, named after the case.
        for (int i = 0; i < int(std::size(kCases)); ++i) QTest::newRow(kCases[i].name) << i;
    }

    void settlementWritesEveryRowTogether() {
        QFETCH(int, index);
        const SettlementCase &c = kCases[index];
        TestHome home;
        Tdbhouse &db = home.db();
        // Builds the fixture before the payment, so the settlement sees the staged basket and the
        // member's starting balance.
        const SettlementOperation operation = Prepare(db, c.operation, c.fixture);
        const QString fykh = CardOf(c.operation);

        Payment payment;
        QString error;
        QVERIFY(PaymentFromEntry(KindOf(c.operation), c.entry, &payment, &error));
        payment.fykh = fykh;
        payment.fyxm = "张三";
        RunSettlement(db, KindOf(c.operation), payment, operation);

        // Each kind numbers its transactions under its own prefix.
        const char *prefix = c.operation == Operation::Issue   ? "BK"
                             : c.operation == Operation::TopUp ? "CZ"
                                                               : "CS";
        // Every case runs in a fresh TestHome, so each expects the same serial after its prefix.
        QCOMPARE(payment.jylsh, QString(prefix) + "2603150010001");

        // The qcx query is reused later for the member row, once the payment row has been checked.
        TQuery &pay = db.qcx;
        pay.Open("select * from fy_sffsb");
        // Exactly one payment row per settlement, whatever the method.
        QCOMPARE(pay.RecordCount(), 1);
        QCOMPARE(pay.AsString("jylsh"), payment.jylsh);
        QCOMPARE(pay.AsString("sffs"), QString::fromUtf8(c.sffs));
        QCOMPARE(Exact(pay.AsFloat("sfje")), Exact(c.sfje));
        QCOMPARE(Amount(pay.Field("xsje")), Amount(c.xsje));
        QCOMPARE(Amount(pay.Field("czkxhje")), Amount(c.czkxhje));
        QCOMPARE(Amount(pay.Field("xykxhje")), Amount(c.xykxhje));
        QCOMPARE(Amount(pay.Field("djjxhje")), Amount(c.djjxhje));
        // All three kinds mark the payment row 充值.
        QCOMPARE(pay.AsString("bz"), QString("充值"));

        // The money-in row carries the same transaction number as the payment row and the payment
        // method in fkfs.
        TQuery &in = db.qczcx;
        in.Open("select * from fy_czb");
        QCOMPARE(in.RecordCount(), 1);
        QCOMPARE(in.AsString("jylsh"), payment.jylsh);
        QCOMPARE(in.AsString("fykh"), fykh);
        QCOMPARE(Exact(in.AsFloat("ckje")), Exact(c.ckje));
        QCOMPARE(Exact(in.AsFloat("kxhje")), Exact(c.kxhje));
        QCOMPARE(Exact(in.AsFloat("yye")), Exact(c.yye));
        QCOMPARE(Exact(in.AsFloat("xye")), Exact(c.xye));
        QCOMPARE(in.AsString("fkfs"), QString::fromUtf8(c.sffs));
        QCOMPARE(in.AsString("bzsm"), QString::fromUtf8(c.bzsm));
        QCOMPARE(in.AsString("jfrq"), QString("2026-03-15"));
        QCOMPARE(in.AsString("czy"), QString("admin"));
        // ckbz tells the three kinds apart on the otherwise shared fy_czb table.
        const char *ckbz = c.operation == Operation::Issue   ? "办卡充值"
                           : c.operation == Operation::TopUp ? "储值卡充值"
                                                             : "计次充值";
        QCOMPARE(in.AsString("ckbz"), QString::fromUtf8(ckbz));

        TQuery &member = db.qcx;
        member.Open("select * from fy_khkhb where fykh= :k", {{"k", fykh}});
        // For an issue this is the new card's spendable amount. For a count top-up it is the
        // unchanged balance, such as 50.
        QCOMPARE(Exact(member.AsFloat("kxhje")), Exact(c.balance));
        QCOMPARE(Exact(member.AsFloat("ckje")), Exact(c.deposit));
        // Counts are whole numbers and are compared directly, for example 3 + 10 = 13.
        QCOMPARE(member.AsFloat("ycs"), c.counts);
        TQuery &wash = db.qsum;
        // The sums cover every 洗车 row of the card. An issue expects only the staged row moved
        // under the new number, 10 counts for 100.
        wash.Open(
            "select sum(kycs) as kycs,sum(bcjf) as bcjf from fy_csxhxmb_bak where fykh= :k and fwmc='洗车'",
            {{"k", fykh}});
        QCOMPARE(wash.AsFloat("kycs"), c.washCounts);
        QCOMPARE(Exact(wash.AsFloat("bcjf")), Exact(c.washFee));
        // Every kind leaves the staging basket empty once it succeeds.
        QCOMPARE(Field(db, "select count(*) from fy_csxhxmb").toInt(), 0);
    }

    void issueStoresTheCardWithItsCountsAndLossRow() {
        TestHome home;
        Tdbhouse &db = home.db();
        // Only the fixture is used here. The settlement runs its own issue of 1000 deposited and
        // 1200 spendable.
        Prepare(db, Operation::Issue);
        Payment payment;
        QString error;
        QVERIFY(
            PaymentFromEntry(SettlementKind::CardIssue, Entry(PayMethod::Cash, "1000"), &payment, &error));
        const IssueInput card = NewCard("2002", 1000, 1200);
        RunSettlement(db, SettlementKind::CardIssue, payment,
                      [&card](Tdbhouse &d, const Payment &p) { IssueCard(d, card, p); });

        TQuery &m = db.qcx;
        m.Open("select * from fy_khkhb where fykh='2002'");
        QCOMPARE(m.AsFloat("ckje"), 1000.0);
        QCOMPARE(m.AsFloat("kxhje"), 1200.0);
        QCOMPARE(m.AsString("sfky"), QString("是"));
        // The stored pyzjh must be 'ls'.
        QCOMPARE(m.AsString("pyzjh"), QString("ls"));
        QVERIFY(m.Field("yxrq").isNull());
        // The password is a salted hash that matches regardless of letter case, made before the
        // settlement took the write lock and stored as given.
        QCOMPARE(m.AsString("fymm"), card.fymm);
        QVERIFY(VerifyMemberPassword("ABC", m.AsString("fymm")));
        QVERIFY(!VerifyMemberPassword("abd", m.AsString("fymm")));
        // Staged items follow the saved card number and number their own rows.
        QCOMPARE(CountRows(db, "select * from fy_csxhxmb_bak where fykh='2002'"), 2);
        // A new card gets its loss row with gsbz '否' and an empty gsrq.
        QCOMPARE(CountRows(db, "select * from fy_gsb where fykh='2002' and gsbz='否' and gsrq=''"), 1);
        // The description counts the staged 150 of counts inside the 1000.
        QCOMPARE(Field(db, "select bzsm from fy_czb").toString(), QString("办卡充值1000元包括次数充值150元"));
    }

    void failureInTheLastStatementLeavesNothing_data() {
        QTest::addColumn<int>("operation");
        QTest::addColumn<QString>("trigger");
        // Each trigger fails the statement named in its row. The settlement must roll back
        // everything written before that statement.
        QTest::newRow("issue: loss row") << int(Operation::Issue) << "before insert on fy_gsb";
        QTest::newRow("top-up: money-in row") << int(Operation::TopUp) << "before insert on fy_czb";
        QTest::newRow("count top-up: basket clean-up")
            << int(Operation::CountTopUp) << "before delete on fy_csxhxmb";
    }

    void failureInTheLastStatementLeavesNothing() {
        QFETCH(int, operation);
        QFETCH(QString, trigger);
        const Operation op = Operation(operation);
        TestHome home;
        Tdbhouse &db = home.db();
        const SettlementOperation writes = Prepare(db, op);
        // The failure stays armed for as long as this object lives.
        const InjectFailure failure(db, trigger);
        // Taken after Prepare, so an issue must leave only the fixture's member rows.
        const int members = CountRows(db, "select * from fy_khkhb");

        Payment payment;
        QString error;
        // The same cash entry of 100 serves all three kinds. The settlement must throw rather than
        // report success.
        QVERIFY(PaymentFromEntry(KindOf(op), Entry(PayMethod::Cash, "100"), &payment, &error));
        QVERIFY_THROWS_EXCEPTION(DbError, RunSettlement(db, KindOf(op), payment, writes));

        QCOMPARE(CountRows(db, "select * from fy_sffsb"), 0);
        QCOMPARE(CountRows(db, "select * from fy_czb"), 0);
        QCOMPARE(CountRows(db, "select * from fy_khkhb"), members);
        // Member 1001 keeps its fixture balance of 50 and its 3 counts.
        QCOMPARE(Field(db, "select kxhje from fy_khkhb where fykh='1001'").toDouble(), 50.0);
        QCOMPARE(Field(db, "select ycs from fy_khkhb where fykh='1001'").toDouble(), 3.0);
        // Only the count top-up seeded a wash row (3 counts). An issue's staged items must not
        // have moved.
        QCOMPARE(Field(db, "select sum(kycs) from fy_csxhxmb_bak").toDouble(),
                 op == Operation::CountTopUp ? 3.0 : 0.0);
        // Staged items must still be in the basket. A stored-value top-up stages none, so it is
        // exempt.
        QVERIFY(CountRows(db, "select * from fy_csxhxmb") > 0 || op == Operation::TopUp);
    }

    void issueRefusesAnExistingCardOrUnknownLevel() {
        TestHome home;
        Tdbhouse &db = home.db();
        // The top-up fixture is used only for member 1001 and the schemes.
        Prepare(db, Operation::TopUp);
        IssueInput in = NewCard("1001", 0, 0);
        QCOMPARE(IssueRefusal(db, in), QString("存在相同会员卡号不能保存！"));
        in.fykh = "3003";
        // An empty refusal means the card may be issued.
        QCOMPARE(IssueRefusal(db, in), QString());
        in.fykh = " 3003";
        QCOMPARE(IssueRefusal(db, in), QString("会员卡号前后不能有空格！"));
        // The card number still carries its leading space, yet the level refusal is the one
        // reported.
        in.fydj = "不存在";
        QCOMPARE(IssueRefusal(db, in), QString("会员等级不能为空！"));
    }

    // The limit holds for the balance a top-up leaves, on the value stored.
    void topUpCannotTakeTheBalanceToABillion() {
        TestHome home;
        Tdbhouse &db = home.db();
        // 50 + 999999950 is exactly 1000000000, so the balance would reach the limit, not pass it.
        Prepare(db, Operation::TopUp);  // 1001 holds 50
        Payment p;
        QString error;
        QVERIFY(PaymentFromEntry(SettlementKind::StoredValueTopUp, Entry(PayMethod::Cash, "999999950"), &p,
                                 &error));
        p.fykh = "1001";
        try {
            RunSettlement(db, SettlementKind::StoredValueTopUp, p, [](Tdbhouse &d, const Payment &pay) {
                TopUpStoredValue(d, {"1001", 999999950, ""}, pay);
            });
            // Reached only if no EntryError was thrown.
            QFAIL("the top-up went through");
        } catch (const EntryError &e) {
            QCOMPARE(e.text, QStringLiteral("充值后的卡内余额不能达到十亿元！"));
        }
        // The refusal leaves the balance and both tables untouched.
        QCOMPARE(db.Scalar("select kxhje from fy_khkhb where fykh='1001'").toDouble(), 50.0);
        QCOMPARE(db.Scalar("select count(*) from fy_sffsb").toInt() +
                     db.Scalar("select count(*) from fy_czb").toInt(),
                 0);
    }

    // Printed before saving, the voucher shows the balance as committed when it is printed, not
    // as the window read it: another counter may have sold to the card meanwhile.
    void topUpVoucherShowsTheCommittedBalance() {
        TestHome home;
        Tdbhouse &db = home.db();
        // The balance the window reads when it opens.
        MakeMember(db, "1001", 3014.76, 0, "无优惠");
        const MemberRow opened = ReadMember(db, "1001", "会员续费");
        db.Exec("update fy_khkhb set kxhje=2872.26 where fykh='1001'");  // the other counter's sale
        // 2872.26 + 100 = 2972.26, built from the committed balance rather than from the 3014.76
        // the window opened with.
        const TopUpVoucher v = TopUpVoucherBeforeSaving(db, opened.fykh, 100);
        QCOMPARE(QStringList({v.yye, v.xye, v.bccz, v.khkh}),
                 QStringList({"2872.26", "2972.26", "100", "1001"}));
    }

    void cardNumbersIgnoreLetterCase() {
        TestHome home;
        Tdbhouse &db = home.db();
        MakeMember(db, "A001", 50, 0, "无优惠");
        // The lower-case lookup finds the card and reports its number as stored.
        QCOMPARE(ReadMember(db, "a001", "查询").fykh, QString("A001"));  // the number as stored
        // An issue under a number differing only in case is refused as a duplicate.
        QCOMPARE(IssueRefusal(db, NewCard("a001", 0, 0)), QString("存在相同会员卡号不能保存！"));
    }

    void creditedProposalFollowsTheScheme() {
        TestHome home;
        Tdbhouse &db = home.db();
        MakeScheme(db, "存款1.1", 1.1);
        // 100 × 1.1 = 110.
        QCOMPARE(ProposeCredited(db, "存款1.1", "100"), QString("110"));
        // An unknown scheme proposes the amount paid unchanged.
        QCOMPARE(ProposeCredited(db, "已删除", "100"), QString("100"));
        // Negative amounts are scaled too: -20 × 1.1 = -22.
        QCOMPARE(ProposeCredited(db, "存款1.1", "-20"), QString("-22"));
        MakeScheme(db, "存款1.15", 1.15);
        QCOMPARE(ProposeCredited(db, "存款1.15", "33.33"), QString("38.33"));  // 38.3295 in cents
    }
};

// No widgets are created, so no GUI application is needed.
QTEST_GUILESS_MAIN(TestCardMoney)
#include "tst_cardmoney.moc"
