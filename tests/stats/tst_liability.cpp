// What the shop owes its members: worked out from the history at past days, equal to the member
// rows today, and reconciled with the top-up and takings statistics.
#include <QProcess>
#include <QtTest>

#include "cards/fyxf.h"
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
#include "data/ledger.h"
#include "demo/demodata.h"
#include "maintenance/dyzl.h"
#include "maintenance/xtcsh.h"
#include "settlement/jffsxh.h"
#include "stats/czfz.h"
#include "stats/fycztj.h"
#include "stats/liability.h"
#include "stats/takings.h"
#include "support/counter.h"
#include "support/testenv.h"
#include "support/workbooks.h"
#include "tools/moneyops.h"

namespace {
// A whole hour on a day of March 2026, the times the history below is pinned to.
QDateTime At(int day, int hour) {
    return QDateTime(QDate(2026, 3, day), QTime(hour, 0));
}

// Turns one settlement entry into a Payment for the card; a refused entry aborts the run with the
// error PaymentFromEntry gave.
Payment Paid(SettlementKind kind, const SettlementEntry &entry, const QString &fykh) {
    Payment p;
    QString error;
    if (!PaymentFromEntry(kind, entry, &p, &error)) qFatal("%s", qPrintable(error));
    p.fykh = fykh;
    return p;
}

// Issues a card through the card-issue settlement, paid in cash for `due`. deposit goes to ckje,
// credited to kxhje and points to fyjf, dated the pinned today.
void Issue(Tdbhouse &db, const QString &fykh, double deposit, double credited, double points,
           const char *due) {
    IssueInput in;
    in.fykh = fykh;
    in.fyxm = QStringLiteral("会员") + fykh;
    in.fydj = QStringLiteral("金卡");
    in.yhfs = QStringLiteral("无优惠");
    in.ckje = deposit;
    in.kxhje = credited;
    in.fyjf = points;
    in.xslc = QStringLiteral("0");
    in.drq = Today();
    Payment p = Paid(SettlementKind::CardIssue, Entry(PayMethod::Cash, due), fykh);
    RunSettlement(db, SettlementKind::CardIssue, p,
                  [&](Tdbhouse &d, const Payment &pay) { IssueCard(d, in, pay); });
}

// Reads the member row and adds its level discounts; row 0 is taken, so the card must already
// exist.
Buyer BuyerOf(Tdbhouse &db, const QString &fykh) {
    TQuery q(db, QStringLiteral("buyer"));
    q.Open(QStringLiteral("select * from fy_khkhb where fykh= :fykh"), {{"fykh", fykh}});
    Buyer b = BuyerOfRow(q, 0);
    ReadLevelDiscounts(db, b);
    return b;
}

// Pays `due` from stored value; a Reversal goes through SettleReversal, any other kind through
// SettleConsumption.
void Settle(Tdbhouse &db, const QString &fykh, SettlementKind kind, const char *due) {
    Payment p = Paid(kind, Entry(PayMethod::StoredValue, due), fykh);
    const ConsumptionInput in{BuyerOf(db, fykh), QString(), PointsRule{}};
    RunSettlement(db, kind, p, [&](Tdbhouse &d, const Payment &pay) {
        if (kind == SettlementKind::Reversal)
            SettleReversal(d, in, pay);
        else
            SettleConsumption(d, in, pay);
    });
}

// Card 2001 (level 金卡: services at 0.9, products at 0.8) lives from the 2nd to its return on the
// 9th; card 2002 stays. 打蜡 is listed at 150, so one prepaid use is owed at 135.
void LiveThroughAMonth(Tdbhouse &db) {
    // A towel worth 3 points, 10 in stock, is added for the redemption on the 5th.
    MakeCounterShop(db);
    db.Exec("insert into fy_dhspszb(spmc,kcsl,dhjf,pyzjh) values('毛巾',10,3,'mj')");
    {
        // Each block pins the clock, so its records fall on the day and hour that the liability
        // rows below read back.
        const ClockAt clock(At(2, 9));
        // 100 paid for 120 of stored value, with 4 uses of 打蜡 for 480 and 5 points typed.
        AddServiceToBasket(db, BasketKind::Issue, {"2001", "会员2001", "打蜡", "4", "480", "服务类"});
        // 580 due is the 100 deposit plus 480 for the four uses. That leaves 120 + 50 = 170
        // stored, 4 uses owed at 4 × 135 = 540, and 5 points.
        Issue(db, "2001", 100, 120, 5, "580");
        Issue(db, "2002", 50, 50, 0, "50");
    }
    {
        const ClockAt clock(At(5, 10));
        // 300 in cash credits 330 of stored value, bringing the total to 500.
        Payment p = Paid(SettlementKind::StoredValueTopUp, Entry(PayMethod::Cash, "300"), "2001");
        RunSettlement(db, SettlementKind::StoredValueTopUp, p, [](Tdbhouse &d, const Payment &pay) {
            TopUpStoredValue(d, {"2001", 330, ""}, pay);
        });
    }
    {
        // Four units of 车蜡 at 96 from the card: 384, earning 3 points; one taken back.
        const ClockAt clock(At(5, 11));
        AddPurchaseLine(db, BuyerOf(db, "2001"), "车蜡", 4);
        Settle(db, "2001", SettlementKind::Consumption, "384");
    }
    {
        const ClockAt clock(At(5, 12));
        AddPurchaseLine(db, BuyerOf(db, "2001"), "车蜡", 1, EntryMode::Reversal);
        // Taking back one unit returns 96 to the card.
        Settle(db, "2001", SettlementKind::Reversal, "96");
    }
    {
        const ClockAt clock(At(5, 14));
        // One prepaid use of 打蜡 is taken off 2001's counts, leaving 3.
        AddCountLine(db, BuyerOf(db, "2001"), "打蜡", 1, CountMode::Consumption, QString());
        ConfirmCounts(db, BuyerOf(db, "2001"), QString());
    }
    {
        const ClockAt clock(At(5, 15));
        // Two more uses sold for 240 cash bring the count to 5, owed at 5 × 135 = 675.
        AddServiceToBasket(db, BasketKind::TopUp, {"2001", "会员2001", "打蜡", "2", "240", "服务类"});
        Payment p = Paid(SettlementKind::CountTopUp, Entry(PayMethod::Cash, "240"), "2001");
        RunSettlement(db, SettlementKind::CountTopUp, p,
                      [](Tdbhouse &d, const Payment &pay) { TopUpCounts(d, {"2001"}, pay); });
    }
    {
        const ClockAt clock(At(5, 16));
        // An empty string from SelectRedemption means the towel is allowed; saving takes 3 points,
        // so 2001 is back to 5 + 3 - 3 = 5.
        QCOMPARE(SelectRedemption(db, "2001", "会员2001", "毛巾"), QString());
        QVERIFY(SaveRedemption(db, "2001"));
    }
    {
        // 2002's points set by hand to 7.
        const ClockAt clock(At(7, 10));
        // Only the points differ from the issue, so the total owed in points becomes 5 + 7 = 12.
        MemberEdit e;
        e.fykh = "2002";
        e.fyxm = "会员2002";
        e.fydj = "金卡";
        e.yhfs = "无优惠";
        e.sfky = "是";
        e.fyjf = 7;
        SaveMemberEdit(db, e);
    }
    {
        const ClockAt clock(At(9, 10));
        // The return refunds 2001's 212 - 50 = 162 and drops its counts and points, leaving only
        // 2002.
        ReturnCard(db, {"2001", ""});
    }
}

const DemoPlan kTiny = {60, 40, 50, 20, 300, 60, 25, 0.05};

// Five members holding 2,000 between them, the first under the number `first`.
QString FiveMembers(const QString &path, const QString &first) {
    // Each row holds 400 stored and 400 balance, 5 × 400 = 2,000 in all.
    const QStringList headers = {"会员卡号*", "会员姓名*", "会员等级", "会员密码", "储值金额", "卡内余额"};
    const QList<QStringList> rows = {{first, "甲", "", "", "400", "400"},
                                     {"I0002", "乙", "", "", "400", "400"},
                                     {"I0003", "丙", "", "", "400", "400"},
                                     {"I0004", "丁", "", "", "400", "400"},
                                     {"I0005", "戊", "", "", "400", "400"}};
    return WriteSheet(path, headers, rows);
}

// Writes a Liability as one comparable line: stored value | each service's counts and value |
// count total and value | points. The day-2 figures read 170 | 打蜡 4 540 | 4 540 | 5.
QString Outstanding(const Liability &l) {
    QStringList counts;
    for (const CountDebt &d : l.counts)
        counts << d.fwmc + u' ' + FormatGeneral(d.counts) + u' ' + FormatGeneral(d.value);
    return QStringLiteral("%1 | %2 | %3 %4 | %5")
        .arg(FormatGeneral(l.storedValue), counts.join(','), FormatGeneral(l.countTotal),
             FormatGeneral(l.countValue), FormatGeneral(l.points));
}
}  // namespace

class TestLiability : public QObject {
    Q_OBJECT
  private slots:
    void atPastDaysFromTheHistory_data() {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QString>("owed");
        // Before the first issue nothing is owed and no service appears.
        QTest::newRow("before anything") << QDate(2026, 3, 1) << "0 |  | 0 0 | 0";
        QTest::newRow("after the issues") << QDate(2026, 3, 2) << "170 | 打蜡 4 540 | 4 540 | 5";
        // 170 + 330 - 384 + 96; 4 - 1 + 2 uses; 5 + 3 - 0 (reversal) - 3 (毛巾) points.
        QTest::newRow("after top-up, sale, reversal, use, count sale, redemption")
            << QDate(2026, 3, 5) << "212 | 打蜡 5 675 | 5 675 | 5";
        QTest::newRow("after the hand edit") << QDate(2026, 3, 7) << "212 | 打蜡 5 675 | 5 675 | 12";
        // 2001 returned, its balance of 162 refunded and its counts and points forfeited; 2002 keeps
        // 50 and 7 points.
        QTest::newRow("after the return") << QDate(2026, 3, 9) << "50 |  | 0 0 | 7";
    }
    void atPastDaysFromTheHistory() {
        QFETCH(QDate, day);
        QFETCH(QString, owed);
        TestHome home;
        Tdbhouse &db = home.db();
        LiveThroughAMonth(db);
        // ReadLiability works the figure out from the history up to `day`.
        QCOMPARE(Outstanding(ReadLiability(db, day)), owed);
        // Today the history and the member rows agree.
        QCOMPARE(Outstanding(ReadLiability(db, Today())), Outstanding(LiabilityOnFile(db)));
    }

    void periodReconcilesWithItsMoves() {
        TestHome home;
        Tdbhouse &db = home.db();
        LiveThroughAMonth(db);
        // 03-03 to 03-09 opens on the 170 left at the end of the 2nd. It credits 300 paid plus 30
        // given and spends 384 - 96 = 288. Refunds come to 162, so it closes on 170 + 330 - 288 -
        // 162 = 50.
        const LiabilityPeriod p = ReadLiabilityPeriod(db, QDate(2026, 3, 3), QDate(2026, 3, 9));
        QCOMPARE(
            ReconciliationLines(p),
            (QStringList{"期初储值余额\t170.00", "加：充值实收\t300.00", "加：赠送金额\t30.00",
                         "加：消费金额转现金\t0.00", "加：导入、初始化调整\t0.00", "减：储值卡消费\t288.00",
                         "减：退卡退款\t162.00", "期末储值余额\t50.00", "差额\t0.00"}));
    }

    void aRecordBeganLaterLeavesEarlierCountsUnknown() {
        TestHome home;
        Tdbhouse &db = home.db();
        LiveThroughAMonth(db);
        // An empty 期初 record at 03-06 08:00 begins the record. Counts and points before it cannot
        // be worked out, though stored value still reads 212.
        db.Exec(
            "insert into fy_bdjlb(jylsh,fykh,fyxm,lx,fwmc,bdsl,bdje,fydj,lb,sj,czy) "
            "values('','','','','',0,0,'','期初','2026-03-06 08:00:00','')");
        const Liability before = ReadLiability(db, QDate(2026, 3, 5));
        QVERIFY(!before.countsKnown);
        QCOMPARE(before.storedValue, 212.0);
        QCOMPARE(OutstandingRows(before).last(), (QStringList{"积分", "无法计算", ""}));
        // From the day of that record on, counts are known again.
        QVERIFY(ReadLiability(db, QDate(2026, 3, 6)).countsKnown);
    }

    void demoShopAgreesAndReconciles() {
        // The clock is pinned to 2026-12-13 08:00 before the small demo shop is made.
        TestHome home(QDateTime(QDate(2026, 12, 13), QTime(8, 0)));
        Tdbhouse &db = home.db();
        DemoPlan plan;
        QVERIFY(DemoPlanFor("small", &plan));
        GenerateDemoData(db, plan, 1);
        const Liability onFile = LiabilityOnFile(db);
        // Something must be owed in each kind, or the comparisons below would pass on zeros.
        QVERIFY(onFile.storedValue > 0 && onFile.countTotal > 0 && onFile.points > 0);
        QCOMPARE(Outstanding(ReadLiability(db, Today())), Outstanding(onFile));

        // November, then the twelve months up to 12-12.
        for (const auto &[from, to] : {std::pair{QDate(2026, 11, 1), QDate(2026, 11, 30)},
                                       std::pair{QDate(2025, 12, 13), QDate(2026, 12, 12)}}) {
            const LiabilityPeriod p = ReadLiabilityPeriod(db, from, to);
            // The top-up statistics credit the same stored value (count sales credit none).
            TQuery list(db, QStringLiteral("topups"));
            OpenTopUpStatistics(db, list, {QString(), QString(), from, to});
            // Sums kxhje over every top-up row but 计次充值.
            double credited = 0;
            for (int r = 0; r < list.RecordCount(); ++r)
                if (list.Value(r, QStringLiteral("ckbz")).toString() != QStringLiteral("计次充值"))
                    credited += list.Value(r, QStringLiteral("kxhje")).toDouble();
            QCOMPARE(p.moves.credited, Cents(credited));
            // The takings count the same stored value spent, day by day.
            double spent = 0;
            for (const TakingsPeriod &d :
                 ReadTakingsByDay(db, {QDateTime(from, QTime(0, 0)), QDateTime(to, QTime(23, 59, 59)), {}}))
                spent += d.takings.storedConsumption;
            QCOMPARE(p.moves.spent, Cents(spent));
            QVERIFY(p.moves.spent > 0 && p.moves.credited > 0);
            QCOMPARE(p.closing.storedValue, Cents(p.opening.storedValue + p.moves.credited +
                                                  p.moves.converted - p.moves.spent - p.moves.refunded));
        }
        // The month ends of the chart: the last is the day's own figure.
        const QList<MonthFigure> months = StoredValueByMonth(db, QDate(2026, 12, 12));
        QCOMPARE(months.size(), 24);
        QCOMPARE(months.first().label, QStringLiteral("2025-01"));
        QCOMPARE(months.last().storedValue, ReadLiability(db, QDate(2026, 12, 12)).storedValue);
        QCOMPARE(months[22].storedValue, ReadLiability(db, QDate(2026, 11, 30)).storedValue);
    }

    // Imports and initializations delete or replace rows; what the shop owes, worked out from the
    // history, still equals the member rows, and the card audit stays clean.
    void maintenanceKeepsTheDebtEqualToTheMemberRows_data() {
        QTest::addColumn<QString>("step");
        for (const char *step : {"append import", "clearing import", "members", "top-ups", "consumption",
                                 "returns", "every box"})
            QTest::newRow(step) << step;
    }
    void maintenanceKeepsTheDebtEqualToTheMemberRows() {
        QFETCH(QString, step);
        TestHome home(QDateTime(QDate(2026, 12, 12), QTime(9, 0)));
        Tdbhouse &db = home.db();
        GenerateDemoData(db, kTiny, 7);
        QCOMPARE(Outstanding(ReadLiability(db, Today())), Outstanding(LiabilityOnFile(db)));
        // The lowest member card other than the walk-in 0000, reused by the clearing import.
        const QString existing = db.Scalar("select min(fykh) from fy_khkhb where fykh<>'0000'").toString();
        // The maintenance runs at 10:00, an hour after the demo data.
        PinClock(QDateTime(QDate(2026, 12, 12), QTime(10, 0)));
        if (step.endsWith("import")) {
            // A clearing import may bring back a number it cleared; an appending one only adds.
            const QString sheet =
                FiveMembers(home.File("m.xlsx"), step == "append import" ? "I0001" : existing);
            // An empty joined error list means every row of the sheet was taken.
            QCOMPARE(ImportMembers(db, sheet,
                                   step == "append import" ? MemberImport::Append : MemberImport::Replace)
                         .errors.join('\n'),
                     QString());
        } else {
            // Each single step ticks one box and every box ticks all four; consumption is cleared
            // up to 2026-11-20, with a backup in the home directory.
            Initialization what;
            what.members = step == "members" || step == "every box";
            what.topUps = step == "top-ups" || step == "every box";
            what.consumption = step == "consumption" || step == "every box";
            what.returns = step == "returns" || step == "every box";
            what.consumptionUpTo = QDate(2026, 11, 20);
            InitializeData(db, what, home.File("backup"));
        }
        const Liability onFile = LiabilityOnFile(db);
        QCOMPARE(Outstanding(ReadLiability(db, Today())), Outstanding(onFile));
        // The five imported members alone hold 2,000, so at least that is on file.
        if (step.endsWith("import")) QVERIFY(onFile.storedValue >= 2000);
        const LiabilityPeriod p = ReadLiabilityPeriod(db, QDate(2026, 12, 1), Today());
        // From 12-01 to today there is no difference and no card gap. The period's closing and
        // last month both equal the rows on file.
        QCOMPARE(p.difference, 0.0);
        QCOMPARE(p.gaps.size(), 0);
        QCOMPARE(p.closing.storedValue, onFile.storedValue);
        QCOMPARE(p.months.last().storedValue, onFile.storedValue);
        // The part after the first full-width comma must report no differences and no warnings.
        QCOMPARE(LedgerSummary(AuditLedger(db)).section(u'，', 1), QString("差异0处，警告0处"));
        // The counters go on; the books still hold together.
        MoneyOps ops(db, 11, "N");
        // Every kind of money operation runs once after the maintenance, and history and rows must
        // still agree.
        for (const QString &kind : MoneyOps::Kinds()) ops.Run(kind);
        QCOMPARE(Outstanding(ReadLiability(db, Today())), Outstanding(LiabilityOnFile(db)));
    }

    // A member row changed outside the program shows as the difference, with its card.
    void aHandMadeDifferenceShowsByCard() {
        TestHome home(QDateTime(QDate(2026, 12, 12), QTime(9, 0)));
        Tdbhouse &db = home.db();
        GenerateDemoData(db, kTiny, 7);
        // The highest card gets 10.5 more stored value and 2 fewer points in its row, with no
        // history behind the change.
        const QString card = db.Scalar("select max(fykh) from fy_khkhb").toString();
        db.Exec("update fy_khkhb set kxhje=kxhje+10.5,fyjf=fyjf-2 where fykh=:k", {{"k", card}});
        // Checked to today and to 12-05; the row change shows as the difference in both periods.
        for (const QDate &to : {Today(), QDate(2026, 12, 5)}) {
            const LiabilityPeriod p = ReadLiabilityPeriod(db, QDate(2026, 12, 1), to);
            QCOMPARE(p.difference, 10.5);
            QCOMPARE(p.gaps.size(), 1);
            QCOMPARE(p.gaps[0].card, card);
            QCOMPARE(p.gaps[0].storedValue, 10.5);
            QCOMPARE(p.gaps[0].points, -2.0);
            // The last reconciliation line gives the difference at two decimals.
            QCOMPARE(ReconciliationLines(p).last(), QString("差额\t10.50"));
        }
    }

    // Another counter selling meanwhile: every figure of one report is read at one moment.
    void aReportIsReadAtOneMoment() {
        TestHome home(QDateTime(QDate(2026, 12, 12), QTime(9, 0)));
        GenerateDemoData(home.db(), kTiny, 7);
        int rounds = 0, written = 0;
        {
            // While the counter writes sales, the loop reads whole reports. It goes on for at
            // least 40 rounds and until 20 sales are written. A report whose figures disagree ends
            // it.
            const SellingCounter counter;
            for (; rounds < 40 || counter.Written() < 20; ++rounds) {
                const LiabilityPeriod p = ReadLiabilityPeriod(home.db(), QDate(2026, 12, 1), Today());
                if (p.difference != 0 || p.months.last().storedValue != p.closing.storedValue ||
                    p.closing.storedValue != p.onFile.storedValue)
                    break;
                // Gives up after 2000 rounds even if fewer than 20 sales were written.
                if (rounds > 2000) break;
            }
            written = counter.Written();
        }
        // Sales must really have been written while the reports were read.
        QVERIFY(written > 0);
        // Stopping before 40 rounds means the figures disagreed in that round.
        QVERIFY2(rounds >= 40, qPrintable(QString("figures apart in round %1").arg(rounds)));
    }

    void reportCommandPrintsTheWindowsFigures() {
        TestHome home;
        LiveThroughAMonth(home.db());
        // The program is looked for one directory above the test binary.
        const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/../tessaly");
        QProcess run;
        // Asks the program for the 2026-03-05 liability; its output lines must equal
        // OutstandingRows with cells joined by tabs.
        run.start(program, {"--home", home.Path(), "--liability", "2026-03-05"});
        QVERIFY(run.waitForFinished(30000));
        QCOMPARE(run.exitCode(), 0);
        QStringList expected;
        for (const QStringList &row : OutstandingRows(ReadLiability(home.db(), QDate(2026, 3, 5))))
            expected << row.join(u'\t');
        QCOMPARE(QString::fromUtf8(run.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts), expected);
        // The first row is stored value: an empty middle cell, then 212 at two decimals.
        QCOMPARE(expected.first(), QStringLiteral("储值余额\t\t212.00"));

        // An impossible date must end with exit code 2 and name the date on stderr.
        run.start(program, {"--home", home.Path(), "--liability", "2026-02-30"});
        QVERIFY(run.waitForFinished(30000));
        QCOMPARE(run.exitCode(), 2);
        QVERIFY(QString::fromUtf8(run.readAllStandardError()).contains("2026-02-30"));
    }
};

QTEST_MAIN(TestLiability)
#include "tst_liability.moc"
