#include <QFile>
#include <QSqlQuery>
#include <QtTest>

#include "data/dbware.h"
#include "data/paths.h"
#include "data/schema.h"
#include "support/testenv.h"

class TestSchema : public QObject {
    Q_OBJECT
  private slots:
    void everyTableAndColumnExists() {
        TestHome home;
        for (const TableDef &t : Tables()) {
            TQuery q(home.db(), QStringLiteral("info"));
            q.Open(QStringLiteral("select name from pragma_table_info(:t)"),
                   {{"t", QString::fromLatin1(t.name)}});
            QStringList actual;
            for (q.First(); !q.Eof(); q.Next()) actual << q.AsString(QStringLiteral("name"));
            QCOMPARE(actual, ColumnNames(QString::fromLatin1(t.name)));
        }
        // Scratch and permanent tables must keep identical column lists.
        QCOMPARE(ColumnNames("fy_xhmxlsb"), ColumnNames("fy_xhmxb"));
        QCOMPARE(ColumnNames("fy_jfdhlsb"), ColumnNames("fy_jfdhb"));
        QCOMPARE(ColumnNames("fy_csxhxmb"), ColumnNames("fy_csxhxmb_bak"));
    }

    void builtInRows() {
        TestHome home;
        Tdbhouse &db = home.db();
        TQuery q(db, QStringLiteral("q"));
        q.Open(QStringLiteral("select * from fy_khkhb where fykh='0000'"));
        QCOMPARE(q.RecordCount(), 1);
        for (const char *col : {"kxhje", "ckje", "fyjf", "fyzjf", "ljxhje", "bcyjedh", "ycs"})
            QCOMPARE(q.AsFloat(QLatin1String(col)), 0.0);
        QCOMPARE(db.Scalar("select gsbz from fy_gsb where fykh='0000'").toString(), QStringLiteral("否"));
        QCOMPARE(db.Scalar("select count(*) from fy_zzszb where jbmc='无卡客户'").toInt(), 1);
        q.Open(QStringLiteral("select * from fy_yhfsszb"));
        QCOMPARE(q.RecordCount(), 1);
        QCOMPARE(q.AsString("yhmc"), QStringLiteral("无优惠"));
        QCOMPARE(q.AsString("yhzl"), QStringLiteral("无优惠"));
        QCOMPARE(q.AsFloat("ckyhl"), 1.0);
        QCOMPARE(db.Scalar("select lbmc from fy_splbszb").toString(), QStringLiteral("服务类"));
        q.Open(QStringLiteral("select * from fy_qtcsb "));
        QCOMPARE(q.RecordCount(), 1);
        QCOMPARE(q.AsFloat("dxhjezjf"), 100.0);
        QCOMPARE(q.AsString("strkz"), QStringLiteral("是"));
        QCOMPARE(q.AsInteger("dyfs"), 1);
        q.Open(QStringLiteral("select * from userk"));
        QCOMPARE(q.RecordCount(), 1);
        QCOMPARE(q.AsString("dm"), QStringLiteral("admin"));
        QCOMPARE(q.AsString("userid"), QStringLiteral("001"));
        QVERIFY(q.AsString("pd") != FactoryPassword());  // a hash, never the password

        // Rights rows: every menu entry by internal name, all granted to admin.
        int entries = 0;
        for (const TopMenuDef &m : MainMenuDefs()) entries += int(m.entries.size());
        QCOMPARE(db.Scalar("select count(*) from fcd").toInt(), int(MainMenuDefs().size()));
        QCOMPARE(db.Scalar("select count(*) from scd").toInt(), entries);
        QCOMPARE(db.Scalar("select count(*) from yhqxb where loginuser='admin'").toInt(),
                 entries + int(MainMenuDefs().size()));
        QCOMPARE(db.Scalar("select ownerename from scd where funcename='N5'").toString(),
                 QStringLiteral("m_fycxtj"));
    }

    void prefixSearchesUseAnIndex() {
        // Serial numbers read the highest number of a stem; without an index that compares without
        // case (as LIKE does) every call scans the whole history.
        TestHome home;
        const auto plan = [&](const char *sql) {
            TQuery q(home.db(), "plan");
            q.Open(QStringLiteral("explain query plan ") + QString::fromUtf8(sql), {{"p", "XH2603150010%"}});
            QStringList details;
            for (q.First(); !q.Eof(); q.Next()) details << q.AsString("detail");
            return details.join('\n');
        };
        QVERIFY(plan("select max(pzhm) as expr1000 from fy_xhhzb where pzhm like :p")
                    .contains("INDEX lx_fy_xhhzb_pzhm"));
        QVERIFY(plan("select max(jylsh) as expr1000 from fy_czb where jylsh like :p")
                    .contains("INDEX lx_fy_czb_jylsh"));
        QVERIFY(plan("select * from fy_khkhb where fykh like :p").contains("INDEX lx_fy_khkhb_fykh"));
    }

    void defaultsOfColumnsLaterStatementsAddTo() {
        TestHome home;
        home.db().Exec("insert into fy_khkhb(fykh,fyxm) values('1001','张三')");
        TQuery q(home.db(), "q");
        q.Open("select fyzjf,ljxhje,bcyjedh,ycs from fy_khkhb where fykh='1001'");
        for (const char *col : {"fyzjf", "ljxhje", "bcyjedh", "ycs"}) QCOMPARE(q.Field(col), QVariant(0.0));
        home.db().Exec("insert into fy_fydqtsxmb(fykh,sjmc) values('1001','保险到期')");
        QCOMPARE(home.db().Scalar("select sfcl from fy_fydqtsxmb").toString(), QStringLiteral("否"));
    }

    void foreignOrMissingFilesAreRefused() {
        TestHome home(QDateTime(QDate(2026, 3, 15), QTime(10, 0)), false);
        Tdbhouse db(QStringLiteral("probe"));
        QString why;
        QVERIFY(!db.Open(DatabasePath(), &why));  // missing
        QFile f(DatabasePath());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("this is no database at all, just some text that is long enough");
        f.close();
        QVERIFY(!db.Open(DatabasePath(), &why));  // not SQLite
        QFile::remove(DatabasePath());
        {
            QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "other");
            other.setDatabaseName(DatabasePath());
            QVERIFY(other.open());
            QSqlQuery(other).exec("create table t(x)");
            other.close();
        }
        QSqlDatabase::removeDatabase("other");
        QVERIFY(!db.Open(DatabasePath(), &why));  // SQLite, but not ours
        QVERIFY(why.contains("not a Tessaly database"));
        QVERIFY(!CreateDatabase(DatabasePath()).isEmpty());  // never overwrites a file
    }

    void transactionsAreAllOrNothingAndNest() {
        TestHome home;
        Tdbhouse &db = home.db();
        try {
            Transaction tx(db, QStringLiteral("测试操作"));
            db.Exec("insert into fy_tsb(sjmc) values('a')");
            {
                Transaction inner(db, QStringLiteral("内层"));
                db.Exec("insert into fy_tsb(sjmc) values('b')");
                inner.commit();
            }
            db.Exec("insert into no_such_table values(1)");
            tx.commit();
            QFAIL("the bad statement must throw");
        } catch (const DbError &e) {
            QCOMPARE(e.operation, QStringLiteral("测试操作"));
            QVERIFY(e.statement.contains("no_such_table"));
            QVERIFY(e.UserText().contains("测试操作"));
        }
        QCOMPARE(db.Scalar("select count(*) from fy_tsb").toInt(), 0);

        {  // an inner step that fails dooms the outer commit
            Transaction tx(db, QStringLiteral("外层"));
            db.Exec("insert into fy_tsb(sjmc) values('c')");
            { Transaction inner(db, QStringLiteral("内层")); }
            QVERIFY_THROWS_EXCEPTION(DbError, tx.commit());
        }
        QCOMPARE(db.Scalar("select count(*) from fy_tsb").toInt(), 0);

        {
            Transaction tx(db, QStringLiteral("保存"));
            db.Exec("insert into fy_tsb(sjmc) values('d')");
            tx.commit();
        }
        QCOMPARE(db.Scalar("select count(*) from fy_tsb").toInt(), 1);
    }

    void datesAreStoredAsTextAndParametersRepeat() {
        TestHome home;
        Tdbhouse &db = home.db();
        db.Exec("insert into fy_tsb(sjmc) values(:a)", {{"a", "x"}});
        db.Exec("insert into yhczrz(yhmc,sbsj,xbsj,drq) values(:m,:s,:s,:d)",
                {{"m", "admin"}, {"s", "登录时间：08:05:09"}, {"d", QDate(2026, 3, 5)}});
        QCOMPARE(db.Scalar("select drq from yhczrz").toString(), QStringLiteral("2026-03-05"));
        QCOMPARE(db.Scalar("select xbsj from yhczrz").toString(), QStringLiteral("登录时间：08:05:09"));
        db.Exec("update fy_khkhb set sj=:t where fykh='0000'",
                {{"t", QDateTime(QDate(2026, 3, 5), QTime(8, 5, 9))}});
        QCOMPARE(db.Scalar("select sj from fy_khkhb where fykh='0000'").toString(),
                 QStringLiteral("2026-03-05 08:05:09"));
        QCOMPARE(db.Scalar("select count(*) from yhczrz where drq>= :rq0 and drq<= :rq1",
                           {{"rq0", QDate(2026, 3, 5)}, {"rq1", QDate(2026, 3, 5)}})
                     .toInt(),
                 1);
    }
};

QTEST_GUILESS_MAIN(TestSchema)
#include "tst_schema.moc"
