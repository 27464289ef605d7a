/*
 * Runs GenerateDemoData with one small plan and checks the shop it builds. The first test fixes
 * the clock at 2026-12-12 and writes each rule between tables as a query whose rows break it, so
 * every such check expects zero rows. The second test builds shops in separate fresh homes and
 * compares Fingerprint strings: the same seed must give the same shop, and a different seed a
 * different one. It also checks that a second run on a home that already has members is refused
 * without writing anything.
 */
#include <QtTest>

#include "core/pinyin.h"
#include "data/dbware.h"
#include "demo/demodata.h"
#include "support/testenv.h"

namespace {
// Every run in both tests uses this one plan, so fingerprints can differ only by seed.
const DemoPlan kTiny = {60, 40, 50, 20, 300, 60, 25, 0.05};

// Rows of a statement that should return none: each is a broken rule.
int Violations(Tdbhouse &db, const char *sql) {
    return CountRows(db, QString::fromUtf8(sql));
}

// Joins with '/' the payment count, the sfje total rounded to two places, every fyxm and the kxhje
// total rounded to two places. Two shops compare equal only when all four agree.
QString Fingerprint(Tdbhouse &db) {
    return db
        .Scalar(
            "select (select count(*) from fy_sffsb)||'/'||(select round(sum(sfje),2) from fy_sffsb)||'/'||"
            "(select group_concat(fyxm) from fy_khkhb)||'/'||(select round(sum(kxhje),2) from fy_khkhb)")
        .toString();
}
}  // namespace

class TestDemoData : public QObject {
    Q_OBJECT
  private slots:
    void balancesPointsCountsAndStockAddUp() {
        TestHome home(QDateTime(QDate(2026, 12, 12), QTime(9, 0)));
        Tdbhouse &db = home.db();
        // Seed 7 fixes the random choices of this run.
        const DemoResult r = GenerateDemoData(db, kTiny, 7);
        QCOMPARE(r.members, 60);
        // 61 is the 60 generated members plus the one row a fresh home already holds; the checks
        // below leave out that row as fykh '0000'.
        QCOMPARE(db.Scalar("select count(*) from fy_khkhb").toInt(), 61);
        QCOMPARE(db.Scalar("select count(*) from fy_sffsb").toInt(), r.payments);
        // At least one summary has a negative ysje, so reversals were generated.
        QVERIFY(db.Scalar("select count(*) from fy_xhhzb where ysje<0").toInt() > 0);
        QVERIFY(db.Scalar("select count(distinct sffs) from fy_sffsb").toInt() >= 6);

        // Spendable balance = credited money-in - stored-value spending + conversions.
        QCOMPARE(Violations(
                     db,
                     "select fykh from fy_khkhb k where fykh<>'0000' and abs(kxhje - ("
                     "coalesce((select sum(kxhje) from fy_czb c where c.fykh=k.fykh and ckbz<>'计次充值'),0)"
                     " - coalesce((select sum(ckje) from fy_xhhzb h where h.fykh=k.fykh),0)"
                     " + coalesce((select sum(zhje) from fy_zdzjeb z where z.fykh=k.fykh),0))) > 0.005"),
                 0);
        // Points: earned minus redeemed; counts: the per-service balances.
        QCOMPARE(Violations(db,
                            "select fykh from fy_khkhb k where fyjf <> "
                            "coalesce((select sum(sdjf) from fy_xhhzb h where h.fykh=k.fykh),0) - "
                            "coalesce((select sum(dhjf) from fy_jfdhb d where d.fykh=k.fykh),0) or fyjf < 0"),
                 0);
        // ycs must equal the sum of the member's kycs rows.
        QCOMPARE(Violations(db,
                            "select fykh from fy_khkhb k where fykh<>'0000' and ycs <> "
                            "coalesce((select sum(kycs) from fy_csxhxmb_bak b where b.fykh=k.fykh),0)"),
                 0);
        // Every paid summary has its payment row and lines under the same serial.
        QCOMPARE(Violations(db,
                            "select pzhm from fy_xhhzb h where fkfs<>'次数' and not exists (select 1 from "
                            "fy_sffsb s where s.jylsh=h.pzhm and abs(s.sfje-h.ysje)<0.005)"),
                 0);
        // Summaries not paid by 次数 must total their fy_xhmxb lines within half a cent.
        QCOMPARE(Violations(db,
                            "select pzhm from fy_xhhzb h where fkfs<>'次数' and abs(ysje - (select sum(hjje) "
                            "from fy_xhmxb m where m.pzhm=h.pzhm)) > 0.005"),
                 0);
        // Each jylsh appears once among payments.
        QCOMPARE(Violations(db, "select jylsh from fy_sffsb group by jylsh having count(*)>1"), 0);
        // Fifteen characters matches the serial layout with a three-character operator number: 2 +
        // 6 + 3 + 4.
        QCOMPARE(Violations(db, "select jylsh from fy_sffsb where length(jylsh)<>15"), 0);
        // Each top-up has a payment under the same serial for exactly its ckje.
        QCOMPARE(Violations(db,
                            "select jylsh from fy_czb c where not exists (select 1 from fy_sffsb s where "
                            "s.jylsh=c.jylsh and s.sfje=c.ckje)"),
                 0);
        // Stock: purchases minus sales of stock-tracked products.
        QCOMPARE(Violations(db,
                            "select spmc from fy_spmcszb p where sfcykc='是' and spsl <> "
                            "(select sum(jhsl) from fy_jhb j where j.spmc=p.spmc) - "
                            "coalesce((select sum(sl) from fy_xhmxb m where m.spmc=p.spmc),0)"),
                 0);
        // Redemptions, count uses and their reversals were made through the counter's operations.
        QVERIFY(db.Scalar("select count(*) from fy_jfdhb").toInt() > 0);
        // Count uses appear with positive xhcs, and the next check requires their reversals with
        // negative xhcs.
        QVERIFY(db.Scalar("select count(*) from fy_xhhzb where fkfs='次数' and xhcs>0").toInt() > 0);
        QVERIFY(db.Scalar("select count(*) from fy_xhhzb where fkfs='次数' and xhcs<0").toInt() > 0);
        // No service count may go below zero.
        QCOMPARE(Violations(db, "select fykh from fy_csxhxmb_bak where kycs<0"), 0);
        QCOMPARE(Violations(db,
                            "select pzhm from fy_xhhzb h where xhcs <> (select sum(xhcs) from fy_xhmxb m "
                            "where m.pzhm=h.pzhm)"),
                 0);
        QCOMPARE(Violations(db, "select pzhm from fy_xhhzb group by pzhm having count(*)>1"), 0);
        // Each gift's kcsl must equal 500 less the dhsl redeemed against it.
        QCOMPARE(Violations(db,
                            "select spmc from fy_dhspszb g where kcsl <> 500 - "
                            "coalesce((select sum(dhsl) from fy_jfdhb d where d.spmc=g.spmc),0)"),
                 0);
        // Both fy_xhmxlsb and fy_jfdhlsb must be empty after generation.
        QCOMPARE(
            db.Scalar("select (select count(*) from fy_xhmxlsb)+(select count(*) from fy_jfdhlsb)").toInt(),
            0);
        // The latest payment is dated 2026-12-11, the day before the home's clock.
        QCOMPARE(db.Scalar("select max(drq) from fy_sffsb").toString(), QStringLiteral("2026-12-11"));
        TQuery q(db, "names");
        q.Open("select fyxm,pyzjh from fy_khkhb");
        // Every stored pyzjh must equal PinyinInitials of the member's name.
        for (q.First(); !q.Eof(); q.Next()) QCOMPARE(q.AsString("pyzjh"), PinyinInitials(q.AsString("fyxm")));
    }

    // Each block uses a fresh home, so the three shops share nothing but plan and seed.
    void sameSeedSameShopAndExistingMembersRefused() {
        QString first, second, other;
        {
            TestHome home;
            GenerateDemoData(home.db(), kTiny, 3);
            first = Fingerprint(home.db());
            // A second run on a home that already has members must throw DbError.
            QVERIFY_THROWS_EXCEPTION(DbError, GenerateDemoData(home.db(), kTiny, 3));
            QCOMPARE(Fingerprint(home.db()), first);  // nothing written by the refused run
        }
        {
            TestHome home;
            GenerateDemoData(home.db(), kTiny, 3);
            second = Fingerprint(home.db());
        }
        {
            TestHome home;
            GenerateDemoData(home.db(), kTiny, 4);
            other = Fingerprint(home.db());
        }
        // Seed 3 in a separate home reproduces the first shop exactly, while seed 4 must not.
        QCOMPARE(second, first);
        QVERIFY(other != first);
    }
};

QTEST_GUILESS_MAIN(TestDemoData)
#include "tst_demodata.moc"
