// Top-up query: the period's money-in records and their four totals.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "stats/czcx.h"
#include "support/testenv.h"

namespace {
// Adds one top-up row with a fixed jylsh; ckje feeds the paid totals and kxhje the credited total
// checked below.
void MoneyIn(Tdbhouse &db, const QString &fykh, const QString &jfrq, const QString &ckbz, double ckje,
             double kxhje) {
    db.Exec("insert into fy_czb(jylsh,fykh,jfrq,ckbz,ckje,kxhje) values('x',:k,:d,:b,:c,:x)",
            {{"k", fykh}, {"d", jfrq}, {"b", ckbz}, {"c", ckje}, {"x", kxhje}});
}
}  // namespace

class TestTopUpQuery : public QObject {
    Q_OBJECT
  private slots:
    void periodAndCardWithFourTotals() {
        TestHome home;
        Tdbhouse &db = home.db();
        MoneyIn(db, "1001", "2026-03-05", "储值卡充值", 100, 110);  // first day of the default period
        MoneyIn(db, "1001", "2026-03-04", "储值卡充值", 999, 999);  // one day before it
        MoneyIn(db, "1002", "2026-03-10", "办卡充值", 1000, 1200);
        MoneyIn(db, "2001", "2026-03-15", "计次充值", 200, 200);

        TFormczcx dialog;
        // The dialog opens on the period 2026-03-05 to 2026-03-15, so the 03-04 row lies outside
        // it.
        QCOMPARE(dialog.edFrom->text(), QString("2026-03-05"));
        QCOMPARE(dialog.edTo->text(), QString("2026-03-15"));
        QTest::mouseClick(dialog.btnQuery, Qt::LeftButton);
        // Three of the four rows fall in the period; the 999 row on 03-04 is left out.
        QCOMPARE(db.qczcx.RecordCount(), 3);
        // Sorted by kind, in code-point order: 储值卡充值 before 办卡充值 before 计次充值.
        QCOMPARE(db.qczcx.Value(0, "ckbz").toString(), QString("储值卡充值"));
        // panels[1] sums ckje, 100 + 1000 + 200 = 1300; panels[3] sums kxhje, 110 + 1200 + 200 =
        // 1510.
        QCOMPARE(dialog.panels[1]->text(), QString("1300"));
        QCOMPARE(dialog.panels[3]->text(), QString("1510"));
        // panels[5] holds the 办卡充值 ckje (1000) and panels[7] the ckje of the other kinds, 100 +
        // 200 = 300.
        QCOMPARE(dialog.panels[5]->text(), QString("1000"));
        QCOMPARE(dialog.panels[7]->text(), QString("300"));

        // The card text works as a prefix: 100 matches 1001 and 1002 but not 2001, and all of
        // March takes in the 03-04 row. charged is 100 + 999 + 1000 = 2099, and direct leaves out
        // the 办卡充值 1000.
        const TopUpTotals one = OpenTopUpQuery(db, db.qczcx, "100", QDate(2026, 3, 1), QDate(2026, 3, 31));
        QCOMPARE(db.qczcx.RecordCount(), 3);
        QCOMPARE(one.charged, 2099.0);
        QCOMPARE(one.direct, 1099.0);
        // A prefix matching no card leaves the query empty and every total at zero.
        const TopUpTotals none = OpenTopUpQuery(db, db.qczcx, "9", QDate(2026, 3, 1), QDate(2026, 3, 31));
        QCOMPARE(none.charged, 0.0);
        QVERIFY(db.qczcx.IsEmpty());
    }

    void totalsAreShownInCents() {
        TestHome home;
        Tdbhouse &db = home.db();
        // All hundred rows are committed together before the dialog reads them.
        Transaction t(db, "fixture");
        for (int i = 0; i < 100; ++i) MoneyIn(db, "1001", "2026-03-15", "储值卡充值", 0.1, 0.7);
        t.commit();
        TFormczcx dialog;
        QTest::mouseClick(dialog.btnQuery, Qt::LeftButton);
        // Summed in binary they come to 9.99999999999998 and 70.0000000000001.
        QCOMPARE(dialog.panels[1]->text(), QString("10"));
        QCOMPARE(dialog.panels[3]->text(), QString("70"));
        QCOMPARE(dialog.panels[5]->text(), QString("0"));
        QCOMPARE(dialog.panels[7]->text(), QString("10"));
    }
};

QTEST_MAIN(TestTopUpQuery)
#include "tst_czcx.moc"
