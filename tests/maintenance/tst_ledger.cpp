// The ledger audit: a shop whose books add up, one hand-made fault per figure and per record check,
// the openings of imports and initialization, the command and the window.
#include <QtTest>

#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>

#include "cards/fygs.h"
#include "cards/gsbb.h"
#include "cards/tkgl.h"
#include "cards/xzfyk.h"
#include "consumption/xzxh.h"
#include "core/clock.h"
#include "core/convert.h"
#include "data/ledger.h"
#include "demo/demodata.h"
#include "maintenance/dyzl.h"
#include "maintenance/xtcsh.h"
#include "maintenance/zhhd.h"
#include "settlement/jffsxh.h"
#include "settlement/membercard.h"
#include "support/counter.h"
#include "support/testenv.h"
#include "tools/moneyops.h"

namespace {
// The demo plan every test here uses with seed 7; the command and window tests expect it to yield
// 60 audited members, so changing it changes their expected summaries.
const DemoPlan kTiny = {60, 40, 50, 20, 300, 60, 25, 0.05};
// Every TestHome starts its clock here; later steps are stamped one and two hours after it, and
// the made-up payment and opening rows carry this same day.
const QDateTime kMorning(QDate(2026, 12, 12), QTime(9, 0));

// Each finding becomes card|figure|stored|recomputed|kind, and the tests compare whole strings, so
// this field order is what they match against, for example "A0001|会员积分|7|0|差异". Passing
// withWarnings as false drops every finding marked as a warning.
QString Findings(const LedgerAudit &audit, bool withWarnings = true) {
    QStringList lines;
    for (const LedgerFinding &f : audit.findings)
        if (withWarnings || !f.warning)
            lines << QStringList{f.card, f.figure, f.stored, f.recomputed, f.warning ? "警告" : "差异"}.join(
                '|');
    return lines.join('\n');
}

// The differences alone: the random reversals of the busy shop give back what was never bought,
// which is a warning.
QString Differences(const LedgerAudit &audit) {
    return Findings(audit, false);
}

// A shop with history: the demo shop, then every money operation a few times through the
// program's own functions, at one moment (so that the order within a second matters).
void MakeBusyShop(Tdbhouse &db) {
    // Seed 7 for the demo and seed 11 for the money operations keep the busy shop the same on
    // every run, so that a failure can be run again.
    GenerateDemoData(db, kTiny, 7);
    MoneyOps ops(db, 11, "L");
    // Each round runs every kind in the order Kinds lists them, so later kinds act on what earlier
    // ones left; six rounds give repeated re-issues, refunds and reversals.
    for (int round = 0; round < 6; ++round)
        for (const QString &kind : MoneyOps::Kinds()) ops.Run(kind);
}

// A card of the shop that holds service counts.
QString CardWithCounts(Tdbhouse &db) {
    // Card '0000' is left out here as in every member count of these tests. With no row holding
    // counts, min gives null and the result is an empty string.
    return db.Scalar("select min(fykh) from fy_csxhxmb_bak where kycs>0 and fykh<>'0000'").toString();
}

// A new card at the alphabetically first level other than '无卡客户', with no discount, whose deposit
// is both the stored amount and the balance, paid in cash through the same settlement path the
// counter uses.
void Issue(Tdbhouse &db, const QString &card, double deposit) {
    IssueInput in;
    in.fykh = card;
    in.fyxm = "新会员";
    in.fydj = db.Scalar("select min(jbmc) from fy_zzszb where jbmc<>'无卡客户'").toString();
    in.yhfs = "无优惠";
    in.ckje = in.kxhje = deposit;
    in.drq = Today();
    Payment p;
    QString error;
    // A failed check here marks the test failed but returns from this helper only; the caller's
    // later checks still run.
    QVERIFY(PaymentFromEntry(SettlementKind::CardIssue,
                             Entry(PayMethod::Cash, qPrintable(FormatGeneral(deposit))), &p, &error));
    // The card number and name are set on the payment after PaymentFromEntry has built it from the
    // cash entry.
    p.fykh = card;
    p.fyxm = in.fyxm;
    RunSettlement(db, SettlementKind::CardIssue, p,
                  [&in](Tdbhouse &d, const Payment &pay) { IssueCard(d, in, pay); });
}

// A reversal of an item the card never bought, paid back in cash.
void ReverseUnbought(Tdbhouse &db, const QString &card, const QString &item) {
    // The member row is read into a Buyer and the query closed before any purchase line is added.
    TQuery q(db, "buyer");
    q.Open("select * from fy_khkhb where fykh=:k", {{"k", card}});
    Buyer b = BuyerOfRow(q, 0);
    q.Close();
    ReadLevelDiscounts(db, b);
    // Two of the item in reversal mode; the audit reports this as "冲正2" against "购买0" for a card
    // that never bought it.
    AddPurchaseLine(db, b, item, 2, EntryMode::Reversal);
    Payment p;
    QString error;
    // The lines total is taken by absolute value, so the cash entry is positive whatever sign the
    // reversal lines carry.
    QVERIFY(PaymentFromEntry(SettlementKind::Reversal,
                             Entry(PayMethod::Cash, qPrintable(FormatGeneral(std::abs(LinesTotal(db))))), &p,
                             &error));
    p.fykh = card;
    // An empty second field and a default PointsRule: the reversal runs with no points rule of its
    // own.
    const ConsumptionInput in{b, QString(), PointsRule{}};
    RunSettlement(db, SettlementKind::Reversal, p,
                  [&in](Tdbhouse &d, const Payment &pay) { SettleReversal(d, in, pay); });
}
}  // namespace

// Each slot builds its own TestHome at kMorning, so no data-driven row sees the changes another
// row made.
class TestLedger : public QObject {
    Q_OBJECT
  private slots:
    // Every operation, re-issues followed back and numbers given out again bounded by their issue.
    void busyShopAddsUp() {
        TestHome home(kMorning);
        Tdbhouse &db = home.db();
        MakeBusyShop(db);
        // The busy shop must show no differences, yet its random reversals must leave at least one
        // reversal warning.
        LedgerAudit audit = AuditLedger(db);
        QCOMPARE(Differences(audit), QString());
        QVERIFY(Findings(audit).contains("冲正多于购买"));
        // The audit counts every member except card '0000'.
        QCOMPARE(audit.members, db.Scalar("select count(*) from fy_khkhb where fykh<>'0000'").toInt());
        // The busy shop must hold at least one re-issue and one refund, or the numbers reused
        // below would be empty.
        QVERIFY(db.Scalar("select count(*) from fy_hkb").toInt() > 0 &&
                db.Scalar("select count(*) from fy_tkb").toInt() > 0);

        // A returned number and a re-issued one are given out again, later the same day: the new
        // members start from nothing of the old ones' history.
        const QString returned = db.Scalar("select min(fykh) from fy_tkb").toString();
        // Both numbers are the smallest in their table, so they are the same on every run of the
        // fixed seeds.
        const QString replaced = db.Scalar("select min(fykh) from fy_hkb").toString();
        {
            // The scope of this object bounds the moved clock: the two issues are stamped one hour
            // after kMorning, apart from all of the old members' history.
            const ClockAt later(kMorning.addSecs(3600));
            // Deposits of 300 and 200 open the reused numbers with fresh balances.
            Issue(db, returned, 300);
            Issue(db, replaced, 200);
        }
        {
            const ClockAt later(kMorning.addSecs(7200));
            // These operations are restricted to the two reused cards and to the kinds
            // KindsKeepingCards lists, at two hours after kMorning.
            MoneyOps ops(db, 12, "M", {returned, replaced});
            for (const QString &kind : MoneyOps::KindsKeepingCards()) ops.Run(kind);
        }
        audit = AuditLedger(db);
        QCOMPARE(Differences(audit), QString());
        // The returned number's new balance must not have gone below zero through the operations
        // after its reissue.
        QCOMPARE(db.Scalar("select kxhje>=0 from fy_khkhb where fykh=:k", {{"k", returned}}).toInt(), 1);
    }

    // Each row names a member column, the caption the audit shows for it, and the amount added to
    // it; the changes are of both signs and include one as small as 0.01.
    void aHandMadeDifferenceInAnyFigureIsFound_data() {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<double>("change");
        QTest::newRow("balance") << "kxhje"
                                 << "卡余额" << 0.01;
        QTest::newRow("deposit") << "ckje"
                                 << "储值金额" << 100.0;
        QTest::newRow("cumulative") << "ljxhje"
                                    << "累计消费金额" << -5.0;
        QTest::newRow("carry") << "bcyjedh"
                               << "未积分消费额" << 1.0;
        QTest::newRow("points") << "fyjf"
                                << "会员积分" << 1.0;
        QTest::newRow("points ever") << "fyzjf"
                                     << "累计积分" << -1.0;
        QTest::newRow("total counts") << "ycs"
                                      << "可用次数" << 1.0;
    }
    // Only the changed figure must differ: stored shows the new value, recomputed the old one,
    // both rounded to three places and formatted alike.
    void aHandMadeDifferenceInAnyFigureIsFound() {
        QFETCH(QString, column);
        QFETCH(QString, caption);
        QFETCH(double, change);
        TestHome home(kMorning);
        Tdbhouse &db = home.db();
        MakeBusyShop(db);
        const QString card = CardWithCounts(db);
        // The figure is read before the change, since the audit's recomputed value is expected to
        // equal it.
        const double was =
            db.Scalar(QString("select %1 from fy_khkhb where fykh=:k").arg(column), {{"k", card}}).toDouble();
        // Column names cannot be bound as parameters, so the column comes in through arg from the
        // data table only.
        db.Exec(QString("update fy_khkhb set %1=%1+:d where fykh=:k").arg(column),
                {{"d", change}, {"k", card}});
        // Worked case: a balance of 250 raised by 0.01 is expected as "card|卡余额|250.01|250|差异" and
        // as no other line.
        QCOMPARE(Differences(AuditLedger(db)),
                 QStringList({card, caption, FormatGeneral(RoundTo(3, was + change)),
                              FormatGeneral(RoundTo(3, was)), "差异"})
                     .join('|'));
    }

    // A service's counts changed, a balance row lost, one made up.
    void handMadeCountBalancesAreFound() {
        TestHome home(kMorning);
        Tdbhouse &db = home.db();
        MakeBusyShop(db);
        const QString card = CardWithCounts(db);
        TQuery q(db, "bak");
        // The first service of the card with counts left, taken by iid order.
        q.Open("select fwmc,kycs from fy_csxhxmb_bak where fykh=:k and kycs>0 order by iid", {{"k", card}});
        const QString service = q.AsString("fwmc");
        const double counts = q.AsFloat("kycs");
        q.Close();
        // The recomputed side stays at the original counts through all three changes, so it is
        // formatted once before any of them.
        const QString shown = FormatGeneral(counts);
        // Two counts more than the history explains; the stored side shows counts+2.
        db.Exec("update fy_csxhxmb_bak set kycs=kycs+2 where fykh=:k and fwmc=:s",
                {{"k", card}, {"s", service}});
        QCOMPARE(
            Differences(AuditLedger(db)),
            QStringList({card, "服务次数：" + service, FormatGeneral(counts + 2), shown, "差异"}).join('|'));
        // With the balance row gone the audit takes the stored counts as 0.
        db.Exec("delete from fy_csxhxmb_bak where fykh=:k and fwmc=:s", {{"k", card}, {"s", service}});
        QCOMPARE(Differences(AuditLedger(db)),
                 QStringList({card, "服务次数：" + service, "0", shown, "差异"}).join('|'));
        // Putting the row back with its original counts clears that service's difference, so the
        // next check sees only the made-up service.
        db.Exec(
            "insert into fy_csxhxmb_bak(fykh,fyxm,fwmc,kycs,bcjf) select fykh,fyxm,:s,:n,0 from fy_khkhb "
            "where "
            "fykh=:k",
            {{"k", card}, {"s", service}, {"n", counts}});
        // A service the card never bought: stored 4, recomputed 0.
        db.Exec("insert into fy_csxhxmb_bak(fykh,fyxm,fwmc,kycs,bcjf) values(:k,'','打蜡X',4,0)",
                {{"k", card}});
        QCOMPARE(Differences(AuditLedger(db)),
                 QStringList({card, "服务次数：打蜡X", "4", "0", "差异"}).join('|'));
    }

    // Each row is a SQL statement that breaks the records, text the findings must contain, and the
    // exact counts of differences and warnings it should yield.
    void recordsAreCheckedAgainstEachOther_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("found");
        QTest::addColumn<int>("differences");
        QTest::addColumn<int>("warnings");
        // The latest cash sale with a positive amount; its number is the jylsh of its payment row
        // and the pzhm of its summary and lines, so one fault can reach all three.
        const QString sale = "(select max(pzhm) from fy_xhhzb where fkfs='现金' and ssje>0)";
        QTest::newRow("payment row gone")
            << "delete from fy_sffsb where jylsh=" + sale << "：没有收费记录" << 1 << 0;
        QTest::newRow("payment amount") << "update fy_sffsb set sfje=sfje+1,xsje=xsje+1 where jylsh=" + sale
                                        << "：收费记录与消费汇总不同" << 1 << 0;
        QTest::newRow("top-up's payment gone")
            << "delete from fy_sffsb where jylsh=(select max(jylsh) from fy_czb where ckbz='储值卡充值')"
            << "：没有收费记录" << 1 << 0;
        // The copy repeats every column, including the number that must be unique.
        QTest::newRow("payment row twice")
            << "insert into fy_sffsb select * from fy_sffsb where jylsh=" + sale << "流水号重复" << 1 << 0;
        // A payment row whose number matches no top-up or sale in the demo data.
        QTest::newRow("payment of nothing")
            << "insert into fy_sffsb(jylsh,fykh,fyxm,sffs,sfje,xsje,drq,sj,bz) "
               "values('XH9912310019999','1','x','现金',"
               "5,5,'2026-12-12','2026-12-12 09:00:00','消费')"
            << "没有对应的充值或消费" << 1 << 0;
        QTest::newRow("count summary")
            << "update fy_xhhzb set xhcs=xhcs+1 where pzhm=(select max(pzhm) from fy_xhhzb "
               "where fkfs='次数')"
            << "消费次数与明细合计不同" << 1 << 0;
        // Lowering the summary's amount alone is expected to break two checks, hence two
        // differences.
        QTest::newRow("summary's parts")
            << "update fy_xhhzb set xsje=xsje-1 where pzhm=" + sale << "各项付款合计与消费金额不同" << 2 << 0;
        QTest::newRow("summary's lines gone")
            << "delete from fy_xhmxb where pzhm=" + sale << "没有消费明细" << 1 << 0;
        QTest::newRow("lines without summary")
            << "insert into fy_xhmxb(pzhm,fykh,spmc,sl,hjje,xhcs,sj) values('XH9912310019998','1','x',1,5,0,"
               "'2026-12-12 09:00:00')"
            << "没有消费汇总" << 1 << 0;
        // A line total that differs from the price is counted as a warning, not a difference.
        QTest::newRow("due changed by the clerk")
            << "update fy_xhmxb set hjje=hjje+1 where iid=(select min(iid) from fy_xhmxb where pzhm=" + sale +
                   ")"
            << "收银员改过应收金额" << 0 << 1;
        // The test rewrites main.fy_xhmxlsb into the name SharedTable gives before running the
        // statement.
        QTest::newRow("left by an older program")
            << "insert into main.fy_xhmxlsb(fykh,spmc,sl,sj) values('1','x',1,'2026-01-01 08:00:00')"
            << "以前运行遗留" << 0 << 1;
    }
    void recordsAreCheckedAgainstEachOther() {
        QFETCH(QString, fault);
        QFETCH(QString, found);
        QFETCH(int, differences);
        QFETCH(int, warnings);
        TestHome home(kMorning);
        Tdbhouse &db = home.db();
        // The plain demo without the busy shop's reversals, so the expected warning count holds
        // exactly.
        GenerateDemoData(db, kTiny, 7);
        db.Exec(
            fault.replace(QStringLiteral("main.fy_xhmxlsb"), db.SharedTable(QStringLiteral("fy_xhmxlsb"))));
        const LedgerAudit audit = AuditLedger(db);
        // The whole findings text is printed when the expected text is not in it.
        QVERIFY2(Findings(audit).contains(found), qPrintable(Findings(audit)));
        QCOMPARE(audit.Differences(), differences);
        QCOMPARE(audit.Warnings(), warnings);
    }

    // Faults that keep every member's sums right, each found by the law it breaks, with its card.
    void plantedFaultsAreFoundByTheirLaw_data() {
        // The fault column is a key that picks one branch of the planting code below.
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("found");
        QTest::newRow("refund above the balance") << "refund"
                                                  << "退卡金额与退卡时卡余额不同";
        QTest::newRow("purchase moved to another member") << "moved"
                                                          << "储值余额不连续：";
        QTest::newRow("top-up and balance raised together") << "top-up"
                                                            << "：卡余额变动与充值金额不同";
        QTest::newRow("re-issue carried more") << "re-issue"
                                               << "补卡转入余额与补卡时卡余额不同";
        QTest::newRow("balances before and after shifted") << "shifted"
                                                           << "储值余额不连续：";
        QTest::newRow("opening row made up") << "opening"
                                             << "期初行不在导入、初始化或升级时写入";
        QTest::newRow("a stored-value sale lost a line") << "line"
                                                         << "消费金额与明细合计不同|";
        QTest::newRow("stock no move explains") << "stock"
                                                << "库存：";
    }
    void plantedFaultsAreFoundByTheirLaw() {
        QFETCH(QString, fault);
        QFETCH(QString, found);
        TestHome home(kMorning);
        Tdbhouse &db = home.db();
        MakeBusyShop(db);
        // The shop must be clean first, so every difference after the change comes from the
        // planted fault.
        QCOMPARE(Differences(AuditLedger(db)), QString());
        const auto scalar = [&db](const QString &sql) { return db.Scalar(sql).toString(); };
        // A stored-value sale of a member, neither its first nor its last movement.
        const QString sale = scalar(
            "select min(h.pzhm) from fy_xhhzb h join fy_khkhb k on k.fykh=h.fykh where h.fkfs='储值卡' and "
            "h.ckje>0 and h.sj<(select max(sj) from fy_xhhzb x where x.fykh=h.fykh) and (select count(*) "
            "from "
            "fy_xhmxb m where m.pzhm=h.pzhm)>1");
        // The owner of that sale; sale is read from the database and joined into the SQL text as
        // it stands.
        const QString owner = scalar("select fykh from fy_xhhzb where pzhm='" + sale + "'");
        QString card;
        if (fault == "refund") {
            card = scalar("select min(fykh) from fy_tkb");
            // The first refund row pays back 50 more than the card held.
            db.Exec("update fy_tkb set tkje=tkje+50 where fykh=:k", {{"k", card}});
        } else if (fault == "moved") {
            // Another member than the owner, smallest number first, excluding '0000'.
            card = scalar("select min(fykh) from fy_khkhb where fykh<>'0000' and fykh<>'" + owner + "'");
            // Only the stored-value part of the sale is moved between balances.
            const double paid =
                db.Scalar("select ckje from fy_xhhzb where pzhm=:p", {{"p", sale}}).toDouble();
            // Summary, lines and payment all move to the other card, so the records still agree
            // with each other.
            for (const char *table : {"fy_xhhzb", "fy_xhmxb"})
                db.Exec(QString("update %1 set fykh=:k where pzhm=:p").arg(table),
                        {{"k", card}, {"p", sale}});
            db.Exec("update fy_sffsb set fykh=:k where jylsh=:p", {{"k", card}, {"p", sale}});
            // The owner gets the amount back and the other card loses it, so each member's balance
            // still matches its sums while both balance chains break.
            db.Exec("update fy_khkhb set kxhje=kxhje+:d where fykh=:k", {{"d", paid}, {"k", owner}});
            db.Exec("update fy_khkhb set kxhje=kxhje-:d where fykh=:k", {{"d", paid}, {"k", card}});
        } else if (fault == "top-up") {
            const QString topUp = scalar(
                "select max(jylsh) from fy_czb c join fy_khkhb k on k.fykh=c.fykh where "
                "c.ckbz='储值卡充值'");
            card = scalar("select fykh from fy_czb where jylsh='" + topUp + "'");
            // Raising the top-up row and the balance together by 100 keeps the sums agreeing but
            // not the balance change against the top-up amount.
            db.Exec("update fy_czb set kxhje=kxhje+100 where jylsh=:j", {{"j", topUp}});
            db.Exec("update fy_khkhb set kxhje=kxhje+100 where fykh=:k", {{"k", card}});
        } else if (fault == "re-issue") {
            card = scalar("select min(fykh) from fy_hkb");
            // The re-issue now carried 30 more than the old card held.
            db.Exec("update fy_hkb set ykxhje=ykxhje+30 where fykh=:k", {{"k", card}});
        } else if (fault == "shifted") {
            card = owner;
            // Shifting before and after alike keeps the sale's own change but breaks continuity
            // with its neighbours; the sale was picked to have movements after it.
            db.Exec("update fy_xhhzb set yye=yye+10,xye=xye+10 where pzhm=:p", {{"p", sale}});
        } else if (fault == "opening") {
            card = owner;
            // An opening row marked '初始化' at 08:30 though no initialization ran, with the balance
            // raised to match.
            db.Exec(
                "insert into fy_bdjlb(jylsh,fykh,fyxm,lx,fwmc,bdsl,bdje,fydj,lb,sj,czy) "
                "values('',:k,'','余额','',100,0,'','初始化','2026-12-12 08:30:00','')",
                {{"k", card}});
            db.Exec("update fy_khkhb set kxhje=kxhje+100 where fykh=:k", {{"k", card}});
        } else if (fault == "stock") {
            // Five more in stock of the first stocked item, with no move to explain it and no
            // card.
            db.Exec(
                "update fy_spmcszb set spsl=spsl+5 where spmc=(select min(spmc) from fy_spmcszb where "
                "sfcykc='是')");
        } else if (fault == "line") {
            card = owner;
            // The sale was picked to have more than one line, so it keeps lines but their sum no
            // longer matches.
            db.Exec("delete from fy_xhmxb where iid=(select min(iid) from fy_xhmxb where pzhm=:p)",
                    {{"p", sale}});
        }
        // Every fault but stock names a card, and the sale query needs the busy shop's data to
        // find anything.
        QVERIFY((!card.isEmpty() || fault == "stock") && !sale.isEmpty());
        const QString differences = Differences(AuditLedger(db));
        // For stock card is empty, so the first condition only asks for a '|'.
        QVERIFY2(differences.contains(card + "|") && differences.contains(found), qPrintable(differences));
        // A purchase moved away also leaves a gap in its owner's chain.
        for (const QString &line : differences.split('\n'))
            if (line.contains(found))
                QVERIFY2(line.startsWith(card + "|") || (fault == "moved" && line.startsWith(owner + "|")),
                         qPrintable(line));
    }

    // The books still add up, but a card received back more than it ever bought.
    void reversalBeyondPurchasesIsAWarning() {
        // Only the plain demo, so the one warning expected is the one planted here.
        TestHome home(kMorning);
        Tdbhouse &db = home.db();
        GenerateDemoData(db, kTiny, 7);
        // Card N1 is new, with 100 deposited and nothing bought.
        Issue(db, "N1", 100);
        // The alphabetically first item with a positive price.
        const QString item = db.Scalar("select min(spmc) from fy_spmcszb where xsdj>0").toString();
        ReverseUnbought(db, "N1", item);
        const LedgerAudit audit = AuditLedger(db);
        // Exactly one finding, a warning, and the books still show no difference.
        QCOMPARE(Findings(audit),
                 QStringList({"N1", "冲正多于购买：" + item, "购买0", "冲正2", "警告"}).join('|'));
        QCOMPARE(audit.Differences(), 0);
    }

    // Figures without history become openings: imported members, members kept by an
    // initialization that cleared their history. A hand edit afterwards is still found.
    void importsAndInitializationOpenTheBooks() {
        SQLITE_FILE_ONLY();
        TestHome home(kMorning);
        Tdbhouse &db = home.db();
        GenerateDemoData(db, kTiny, 7);
        // A sample member sheet written as .xls and appended to the demo members with no errors.
        const QString sheet = home.File("会员资料.xls");
        QVERIFY(WriteSampleWorkbook(SampleWorkbook::Members, sheet));
        QCOMPARE(ImportMembers(db, sheet, MemberImport::Append).errors, QStringList());
        // The import writes opening rows: balance and stored value of 500 for A0001, a zero
        // balance for A0002, concatenated in the order the query returns them.
        QCOMPARE(db.Scalar("select group_concat(lx||' '||fykh||' '||bdsl,';') from fy_bdjlb where lb='导入' "
                           "and lx<>''")
                     .toString(),
                 QString("余额 A0001 500.0;储值 A0001 500.0;余额 A0002 0.0"));
        // A top-up on the two imported members, seed 3; history after openings must still add up.
        MoneyOps(db, 3, "I", {"A0001", "A0002"}).Run("充值");
        QCOMPARE(Findings(AuditLedger(db)), QString());

        // Consumption up to today is cleared a minute after kMorning, with a backup written first
        // to the given folder.
        Initialization what;
        what.consumption = true;
        what.consumptionUpTo = Today();
        PinClock(kMorning.addSecs(60));
        InitializeData(db, what, home.File("backup"));
        // The initialization must have written opening rows, and the audit must accept them.
        QVERIFY(db.Scalar("select count(*) from fy_bdjlb where lb='初始化'").toInt() > 0);
        QCOMPARE(Findings(AuditLedger(db)), QString());
        db.Exec("update fy_khkhb set fyjf=fyjf+7 where fykh='A0001'");
        // Seven points added by hand: stored 7, recomputed 0 from the openings.
        QCOMPARE(Findings(AuditLedger(db)), QString("A0001|会员积分|7|0|差异"));
    }

    // tessaly --audit: a line per difference, the summary, 0 / 1 / 2.
    void commandTellsByItsExitStatus() {
        TestHome home(kMorning);
        Tdbhouse &db = home.db();
        GenerateDemoData(db, kTiny, 7);
        // QVERIFY and QCOMPARE return void, so they run inside lambdas of their own; a failed
        // check ends only that lambda and run still returns the output.
        const auto run = [&home](int expected) {
            QProcess p;
            p.start(TESSALY_BINARY, {"--home", home.Path(), "--audit"});
            [&] { QVERIFY(p.waitForFinished(60000)); }();
            [&] { QCOMPARE(p.exitCode(), expected); }();
            return QString::fromUtf8(p.readAllStandardOutput());
        };
        // Exit status 0 and the summary line alone.
        QCOMPARE(run(0), QString("核对会员60位，差异0处，警告0处\n"));
        const QString card = db.Scalar("select min(fykh) from fy_khkhb where fykh<>'0000'").toString();
        const double was = db.Scalar("select kxhje from fy_khkhb where fykh=:k", {{"k", card}}).toDouble();
        db.Exec("update fy_khkhb set kxhje=kxhje+10 where fykh=:k", {{"k", card}});
        // Exit status 1: one tab-separated line of card, caption, stored and recomputed, both
        // sides passed through Cents, before the summary.
        QCOMPARE(run(1), QString("%1\t卡余额\t%2\t%3\n核对会员60位，差异1处，警告0处\n")
                             .arg(card, FormatGeneral(Cents(was + 10)), FormatGeneral(Cents(was))));
        if (!TestsRunOnServer()) {  // no database to open
            // With the database file renamed the command must end with status 2; its output is not
            // checked.
            QFile::rename(home.File("dat/devuzov.db"), home.File("dat/moved.db"));
            run(2);
        }
    }

    void windowListsTheDifferences() {
        TestHome home(kMorning);
        Tdbhouse &db = home.db();
        GenerateDemoData(db, kTiny, 7);
        TFormzhhd w;
        w.show();
        // The window must be active before focus and key clicks mean anything.
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // Focus starts on the audit button, so Space runs the audit.
        QCOMPARE(QApplication::focusWidget(), w.btnAudit);
        QTest::keyClick(w.btnAudit, Qt::Key_Space);
        QCOMPARE(w.lbSummary->text(), QString("核对会员60位，差异0处，警告0处，账目相符。"));
        // A clean shop fills no rows.
        QCOMPARE(w.grid->model()->rowCount(), 0);
        const QString card = db.Scalar("select max(fykh) from fy_khkhb").toString();
        // The largest card number loses three points, so one difference is expected.
        db.Exec("update fy_khkhb set fyjf=fyjf-3 where fykh=:k", {{"k", card}});
        w.btnAudit->click();
        QCOMPARE(w.lbSummary->text(), QString("核对会员60位，差异1处，警告0处，请查看差异。"));
        QAbstractItemModel *m = w.grid->model();
        QCOMPARE(m->rowCount(), 1);
        QStringList row;
        // The grid has six columns: card and caption first, then two unchecked ones, then the
        // difference -3 and the kind.
        for (int c = 0; c < m->columnCount(); ++c) row << m->index(0, c).data().toString();
        QCOMPARE(row.mid(0, 2), QStringList({card, "会员积分"}));
        QCOMPARE(row.mid(4), QStringList({"-3", "差异"}));
        // With differences found, focus moves from the button to the grid.
        QCOMPARE(w.focusWidget(), w.grid);
    }
};

// The test class is declared in this file, so its moc output is included at the end.
QTEST_MAIN(TestLedger)
#include "tst_ledger.moc"
