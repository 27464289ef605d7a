/*
 * Tests copying a shop's SQLite file onto a PostgreSQL server with CopyShopToServer. Each test
 * builds a fresh file, fills it with demo data from kTiny and copies it to the server at
 * DatabasePath(). Figures reduces every compared table to its row count and column sums, so the
 * file and the server can be checked line by line. The first test also checks that the server
 * numbers new rows after the copied ones and that a second copy is refused. The second test checks
 * that a value the server rejects leaves no table behind.
 */
#include <QtTest>

#include "data/copyshop.h"
#include "data/database.h"
#include "data/dbware.h"
#include "data/paths.h"
#include "data/schema.h"
#include "demo/demodata.h"
#include "support/testenv.h"
#include "tools/moneyops.h"

namespace {
// A small demo plan keeps GenerateDemoData quick while still giving the copy more than the 1000
// rows the first test requires.
const DemoPlan kTiny = {60, 40, 50, 20, 300, 60, 25, 0.05};
const QDateTime kMorning(QDate(2026, 12, 13), QTime(9, 0));

// Every table's row count and the sums of its number columns, to the cent.
QStringList Figures(Tdbhouse &db) {
    QStringList lines;
    for (const TableDef &t : Tables()) {
        // Tables named by WorkTables() are left out, so only the remaining tables must agree
        // between file and server.
        if (WorkTables().contains(QLatin1String(t.name))) continue;
        QStringList parts{QStringLiteral("count(*)")};
        for (const ColumnDef &c : t.columns)
            if (c.type == ColumnType::Number)
                parts << QStringLiteral("round(coalesce(sum(%1),0),2)").arg(c.name);
        TQuery q(db, QStringLiteral("figures"));
        q.Open(QStringLiteral("select %1 from %2").arg(parts.join(u','), QLatin1String(t.name)));
        QStringList cells{QLatin1String(t.name)};
        // Every cell is printed with two decimals, a count of 7 as "7.00", so integer and real
        // values from the two engines compare equal as text.
        for (int i = 0; i < parts.size(); ++i) cells << QString::number(q.Value(0, i).toDouble(), 'f', 2);
        lines << cells.join(u' ');
    }
    return lines;
}

// Counts the tables in the connection's current schema; 0 means the server holds none.
int ServerTables(Tdbhouse &db) {
    return db.Scalar(QStringLiteral("select count(*) from pg_tables where schemaname = current_schema()"))
        .toInt();
}
}  // namespace

class TestCopyShop : public QObject {
    Q_OBJECT
  private slots:
    void init() {
        if (!TestsRunOnServer()) QSKIP("copies onto a PostgreSQL server");
    }

    void copiedShopHasTheSameCountsSumsAndBooks() {
        TestHome home(kMorning, false);  // the server's database is empty
        const QString file = home.File("shop.db");
        QCOMPARE(CreateDatabase(file), QString());
        Tdbhouse shop(QStringLiteral("shop"));
        QVERIFY(OpenDatabase(shop, file));
        GenerateDemoData(shop, kTiny, 5);
        const ShopCopy copy = CopyShopToServer(shop, DatabasePath(), {});
        QCOMPARE(copy.failure, QString());
        QVERIFY(copy.rows > 1000);
        // The audit taken after the copy must report no differences, and its text must match the
        // audit taken on the file before the copy.
        QVERIFY2(copy.auditAfter.contains(QStringLiteral("差异0处")), qPrintable(copy.auditAfter));
        QCOMPARE(copy.auditAfter, copy.auditBefore);

        Tdbhouse server(QStringLiteral("server"));
        QVERIFY(OpenDatabase(server, DatabasePath()));
        QCOMPARE(Figures(server), Figures(shop));
        // New rows are numbered after the copied ones, and the copy takes money as the file did.
        const qint64 lastIid = server.Scalar(QStringLiteral("select max(iid) from fy_czb")).toLongLong();
        MoneyOps ops(server, 1, QStringLiteral("C"), {});
        // A top-up by operator 1 must not be refused; the fy_czb row it adds must then get an iid
        // above lastIid.
        QVERIFY(ops.Run(QStringLiteral("充值"), {}).refusal.isEmpty());
        QVERIFY(server.Scalar(QStringLiteral("select max(iid) from fy_czb")).toLongLong() > lastIid);
        // A database already holding a shop is refused, untouched.
        const QStringList before = Figures(server);
        QVERIFY(!CopyShopToServer(shop, DatabasePath(), {}).failure.isEmpty());
        QCOMPARE(Figures(server), before);
    }

    void aValueTheServerRefusesLeavesItEmpty() {
        TestHome home(kMorning, false);
        const QString file = home.File("shop.db");
        QCOMPARE(CreateDatabase(file), QString());
        Tdbhouse shop(QStringLiteral("shop"));
        QVERIFY(OpenDatabase(shop, file));
        GenerateDemoData(shop, kTiny, 5);
        // A file can hold text where a number belongs; the server cannot.
        shop.Exec(
            QStringLiteral("update fy_xhhzb set ssje='十元' where iid=(select max(iid) from fy_xhhzb)"));
        // The text in the ssje cell makes the copy fail partway, after other tables may already
        // have been sent.
        const ShopCopy copy = CopyShopToServer(shop, DatabasePath(), {});
        QVERIFY(!copy.failure.isEmpty());
        Tdbhouse server(QStringLiteral("server"));
        QVERIFY(server.Connect(DatabasePath()));
        // No table may remain in the server's schema, so a failed copy must undo every table it
        // had created.
        QCOMPARE(ServerTables(server), 0);
    }
};

QTEST_MAIN(TestCopyShop)
#include "tst_copyshop.moc"
