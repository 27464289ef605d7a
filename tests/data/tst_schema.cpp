/*
 * Tests the database schema and how the data module opens, upgrades and refuses files. Fresh
 * databases must have every TableDef from Tables() with its ColumnNames, plus the built-in rows
 * and menu rights; their key columns must compare without letter case and their prefix searches
 * must use indexes. A version-one fixture is copied in by CopyVersionOneFile and opened through
 * OpenDatabase, which upgrades it. RawRows reads files through a separate QSQLITE connection, so
 * states before and after can be compared without setting off an upgrade. Contents,
 * WithoutChangeRecord and SchemaOf turn a file into comparable lists of rows and schema text.
 * Further tests cover newer, foreign and missing files, nested Transaction objects, and how dates
 * and repeated parameters are stored.
 */
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

#include "core/clock.h"
#include "data/database.h"
#include "data/dbware.h"
#include "data/ledger.h"
#include "data/paths.h"
#include "data/schema.h"
#include "data/upgrades.h"
#include "support/testenv.h"

namespace {
// A database as the program wrote it before schema upgrades existed (see fixtures/README.md).
void CopyVersionOneFile(const QString &path) {
    // QFile::copy does not overwrite an existing file, so any file at `path` is removed first.
    QFile::remove(path);
    QVERIFY(QFile::copy(QStringLiteral(TESSALY_SOURCE_DIR "/tests/data/fixtures/schema-v1.db"), path));
    // The copy gets owner read and write only, the 0600 mode the live database is expected to
    // have.
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
}

// Runs `statements` on the file through a plain connection, without the data module (which would
// upgrade it), and returns the rows of the last one, each as "value|value|...".
QStringList RawRows(const QString &path, const QStringList &statements) {
    QStringList rows;
    {
        // The named "raw" connection lives inside this block, so its QSqlDatabase and QSqlQuery
        // handles are gone before removeDatabase releases the connection, as Qt requires.
        QSqlDatabase raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw"));
        raw.setDatabaseName(path);
        // A failure comes back as one marker row instead of an error, so a comparison with
        // expected rows fails and shows which statement was at fault.
        if (!raw.open()) return {QStringLiteral("cannot open")};
        QSqlQuery q(raw);
        // All statements run on one QSqlQuery, and only the result of the last one is read below.
        for (const QString &sql : statements)
            if (!q.exec(sql)) return {sql + QStringLiteral(" failed")};
        while (q.next()) {
            QStringList cells;
            for (int i = 0; i < q.record().count(); ++i)
                cells << QStringLiteral("%1:%2").arg(q.value(i).typeName(), q.value(i).toString());
            rows << cells.join('|');
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("raw"));
    return rows;
}

int StoredVersion(const QString &path) {
    // The single row reads "qlonglong:N", and the part after the colon gives N. A marker row has
    // no colon, so it yields 0.
    return RawRows(path, {QStringLiteral("PRAGMA user_version")}).value(0).section(':', 1).toInt();
}

// Every row of every table in its order, and the row numbering of each table.
QStringList Contents(const QString &path) {
    QStringList contents;
    // The LIKE escapes the underscores, so they match literally rather than any single character.
    const QStringList tables =
        RawRows(path, {QStringLiteral("select name from sqlite_master where type='table' and name not like "
                                      "'fy\\_khkhb\\_fts%' escape '\\' order by name")});
    // The trigram index of the member lookup is built, not kept: it holds no row of its own.
    for (QString table : tables) {
        // Each name row reads "QString:name", and the part after the colon is the table name.
        table = table.section(':', 1);
        // sqlite_sequence is listed by table name and every other table by rowid, so row order is
        // compared as well as content.
        const QString order =
            table == QLatin1String("sqlite_sequence") ? QStringLiteral("name") : QStringLiteral("rowid");
        // Stored initials are recomputed by an upgrade step of their own (tst_pinyinupgrade); the
        // audit's moments and carry are new columns, empty on the rows kept.
        const QString columns = RawRows(path, {QStringLiteral("select group_concat(name) from "
                                                              "pragma_table_info('%1') where name<>'pyzjh' "
                                                              "and '%1.'||name not in ('fy_hkb.sj',"
                                                              "'fy_zdzjeb.sj','fy_xhhzb.bcyjedh')")
                                                   .arg(table)})
                                    .value(0)
                                    .section(':', 1);
        // A table's name line has no ':', while each of its row lines does, because every cell is
        // written as type:value. WithoutChangeRecord relies on this to tell the two kinds of line
        // apart.
        contents << table
                 << RawRows(path,
                            {QStringLiteral("select %1 from %2 order by %3").arg(columns, table, order)});
    }
    return contents;
}

// The contents without what the change record's and the audit's steps add: the record's table with
// its opening rows, and the entries of the screens they serve with the grants of them.
QStringList WithoutChangeRecord(const QStringList &contents) {
    QStringList kept;
    bool inRecord = false;
    for (const QString &line : contents) {
        // Each name line decides whether the lines that follow are skipped: skipping starts at
        // fy_bdjlb and stops at the next table.
        if (!line.contains(':')) inRecord = line == QLatin1String("fy_bdjlb");
        // Rows of other tables are also dropped when they mention s_czfz, s_zhhd or fy_bdjlb. The
        // ":fy_bdjlb|" form matches a cell holding exactly fy_bdjlb that is followed by another
        // cell.
        if (inRecord || line.contains(QLatin1String("s_czfz")) || line.contains(QLatin1String("s_zhhd")) ||
            line.contains(QLatin1String(":fy_bdjlb|")))
            continue;
        kept << line;
    }
    return kept;
}

// The schema as sqlite_master and table_info describe it. ALTER TABLE quotes the names it
// rewrites, and letter case and spacing do not matter to the engine, so the text is normalised.
QStringList SchemaOf(const QString &path) {
    QStringList schema;
    for (const QString &row :
         RawRows(path, {QStringLiteral("select type,name,tbl_name,sql from sqlite_master "
                                       "order by type,name")}))
        schema << row.toLower().remove('"').simplified();
    for (const QString &table :
         RawRows(path, {QStringLiteral("select name from sqlite_master where type='table' order by name")}))
        schema << RawRows(
            path, {QStringLiteral("select * from pragma_table_info('%1')").arg(table.section(':', 1))});
    return schema;
}
}  // namespace

class TestSchema : public QObject {
    Q_OBJECT
  private slots:
    void everyTableAndColumnExists() {
        TestHome home;
        for (const TableDef &t : Tables()) {
            TQuery q(home.db(), QStringLiteral("info"));
            // `where 1=0` returns no rows, so only the column names are read.
            q.Open(QStringLiteral("select * from %1 where 1=0").arg(QString::fromLatin1(t.name)));
            QStringList actual = q.FieldNames();
            // A server numbers the rows of a table without iid in a column of its own.
            if (home.db().IsServer() && !actual.contains(QStringLiteral("iid"))) actual.removeAll("rowid");
            // The lists are compared in order, so ColumnNames must list columns in the order the
            // engine returns them.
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
        // The built-in card '0000' starts with every listed amount at zero.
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
        // entries ends as the total number of entries across all top menus.
        for (const TopMenuDef &m : MainMenuDefs()) entries += int(m.entries.size());
        QCOMPARE(db.Scalar("select count(*) from fcd").toInt(), int(MainMenuDefs().size()));
        QCOMPARE(db.Scalar("select count(*) from scd").toInt(), entries);
        // admin holds one grant per top menu plus one per entry; for example, 3 menus with 10
        // entries in all would give 13 rows.
        QCOMPARE(db.Scalar("select count(*) from yhqxb where loginuser='admin'").toInt(),
                 entries + int(MainMenuDefs().size()));
        // Entry N5 is filed under the menu named m_fycxtj, so entries and menus are stored by
        // internal name.
        QCOMPARE(db.Scalar("select ownerename from scd where funcename='N5'").toString(),
                 QStringLiteral("m_fycxtj"));
    }

    void prefixSearchesUseAnIndex() {
        SQLITE_FILE_ONLY();
        // Serial numbers read the highest number of a stem; without an index every call scans the
        // whole history. A LIKE uses an index only when it compares without case, as LIKE does.
        TestHome home;
        // Runs EXPLAIN QUERY PLAN on `sql` with the three named values bound and joins the plan's
        // detail lines. Each check then looks for an index name in that text.
        const auto plan = [&](const char *sql) {
            TQuery q(home.db(), "plan");
            q.Open(QStringLiteral("explain query plan ") + QString::fromUtf8(sql),
                   {{"p", "XH2603150010%"}, {"first", "XH2603150010000"}, {"last", "XH2603150019999"}});
            QStringList details;
            for (q.First(); !q.Eof(); q.Next()) details << q.AsString("detail");
            return details.join('\n');
        };
        // The BETWEEN bounds limit the search to one stem's range, so the pzhm index can serve it.
        // The glob on the text from position 12 keeps only serials ending in four digits.
        QVERIFY(plan("select max(pzhm) as expr1000 from fy_xhhzb where pzhm between :first and :last "
                     "and substr(pzhm, 12) glob '[0-9][0-9][0-9][0-9]'")
                    .contains("INDEX ix_fy_xhhzb_pzhm"));
        QVERIFY(plan("select max(jylsh) as expr1000 from fy_czb where jylsh between :first and :last "
                     "and substr(jylsh, 12) glob '[0-9][0-9][0-9][0-9]'")
                    .contains("INDEX ix_fy_czb_jylsh"));
        // A LIKE pattern ending in % can use ix_fy_khkhb_fykh only because fykh compares without
        // case.
        QVERIFY(plan("select * from fy_khkhb where fykh like :p").contains("INDEX ix_fy_khkhb_fykh"));
        QVERIFY(plan("select * from fy_spmcszb where pyzjh like :p").contains("INDEX lx_fy_spmcszb_pyzjh"));
    }

    void keyColumnsCompareWithoutLetterCase_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::newRow("operator code") << "userk"
                                       << "dm";
        QTest::newRow("card number") << "fy_khkhb"
                                     << "fykh";
        QTest::newRow("card number of a payment") << "fy_sffsb"
                                                  << "fykh";
        QTest::newRow("product") << "fy_spmcszb"
                                 << "spmc";
        QTest::newRow("category") << "fy_splbszb"
                                  << "lbmc";
        QTest::newRow("employee") << "fy_ygb"
                                  << "ygxm";
        QTest::newRow("level") << "fy_zzszb"
                               << "jbmc";
        QTest::newRow("scheme") << "fy_yhfsszb"
                                << "yhmc";
        QTest::newRow("event") << "fy_tsb"
                               << "sjmc";
    }

    void keyColumnsCompareWithoutLetterCase() {
        QFETCH(QString, table);
        QFETCH(QString, column);
        TestHome home;
        Tdbhouse &db = home.db();
        // The built-in rows are deleted first, so the inserted row is the only one counted.
        db.Exec(QStringLiteral("delete from %1").arg(table));
        db.Exec(QStringLiteral("insert into %1(%2) values('Wax A1')").arg(table, column));
        const auto count = [&](const char *condition, const char *text) {
            return db
                .Scalar(
                    QStringLiteral("select count(*) from %1 where %2 %3 :v").arg(table, column, condition),
                    {{"v", text}})
                .toInt();
        };
        // 'WAX a1' matches the stored 'Wax A1', so equality ignores case.
        QCOMPARE(count("=", "WAX a1"), 1);
        QCOMPARE(count("like", "wax%"), 1);
        // DISTINCT over the stored value and the literal 'WAX A1' counts 1 only when the column's
        // own comparison treats them as the same value.
        QCOMPARE(db.Scalar(QStringLiteral("select count(distinct %1) from (select %1 from %2 union all "
                                          "select 'WAX A1') t")
                               .arg(column, table))
                     .toInt(),
                 1);
    }

    void versionOneFileIsUpgradedKeepingEveryRow() {
        SQLITE_FILE_ONLY();
        // The upgrade writes the fixed clock's time into the opening rows of fy_bdjlb, and the
        // expected texts below depend on it.
        TestHome home(QDateTime(QDate(2026, 3, 15), QTime(10, 0)), false);
        CopyVersionOneFile(DatabasePath());
        // Confirms the fixture is at version one before it is upgraded.
        QCOMPARE(StoredVersion(DatabasePath()), 1);
        const QStringList before = Contents(DatabasePath());
        QVERIFY(before.contains("fy_khkhb"));
        // rootpage is where a table's storage starts in the file. A rebuilt table gets a new
        // rootpage, so unchanged values show these five tables were left in place.
        const QString untouched =
            "select name,rootpage from sqlite_master where name in "
            "('fcd','scd','fy_qtcsb','jx_xxcxb','jx_clb')";
        const QStringList placesOfUntouched = RawRows(DatabasePath(), {untouched});

        Tdbhouse db(QStringLiteral("upgraded"));
        QString why;
        // Opening the file runs the upgrade, and `why` receives the refusal text if it fails.
        QVERIFY2(OpenDatabase(db, DatabasePath(), &why), qPrintable(why));
        QCOMPARE(db.Scalar("PRAGMA user_version").toInt(), SchemaVersion());
        QCOMPARE(db.Scalar("PRAGMA application_id").toInt(), kApplicationId);
        QCOMPARE(db.Scalar("PRAGMA integrity_check").toString(), QStringLiteral("ok"));
        // Once the rows the upgrade adds are dropped, every row of every table must match the file
        // before the upgrade.
        QCOMPARE(WithoutChangeRecord(Contents(DatabasePath())), before);
        QCOMPARE(RawRows(DatabasePath(), {untouched}), placesOfUntouched);  // no key column: not rebuilt
        // The change record opens with what the cards held, and a mark of its beginning; whoever
        // saw the top-up statistics sees the debt to the members.
        QCOMPARE(db.Scalar("select group_concat(lx||' '||fykh||' '||fwmc||' '||bdsl||' '||lb||' '||sj,';') "
                           "from fy_bdjlb where lb='期初'")
                     .toString(),
                 QStringLiteral("积分 A001  135.0 期初 2026-03-15 10:00:00;   0.0 期初 2026-03-15 10:00:00"));
        QCOMPARE(db.Scalar("select group_concat(loginuser) from yhqxb where funcename='s_czfz'").toString(),
                 QStringLiteral("admin"));
        // What the old history does not explain is the audit's opening (the file never counted points
        // ever earned): from here on the books add up.
        QCOMPARE(db.Scalar("select group_concat(lx||' '||fykh||' '||bdsl||' '||sj,';') from fy_bdjlb where "
                           "lb='核对期初'")
                     .toString(),
                 QStringLiteral("累计积分 A001 -135.0 2026-03-15 10:00:00;  0.0 2026-03-15 10:00:00"));
        // The audit must find no differences straight after the upgrade.
        QCOMPARE(AuditLedger(db).Differences(), 0);
        QCOMPARE(db.Scalar("select group_concat(loginuser) from yhqxb where funcename='s_zhhd'").toString(),
                 QStringLiteral("admin"));
        QCOMPARE(db.Scalar("select count(*) from scd where funcename='s_czfz'").toInt(), 1);
        // The event's initials were the member's; they are now read from the event name.
        QCOMPARE(db.Scalar("select pyzjh from fy_fydqtsxmb").toString(), QStringLiteral("Insurance"));

        // Keys now compare without letter case, through the indexes as well.
        QCOMPARE(db.Scalar("select iid from fy_khkhb where fykh='a001'").toInt(), 2);
        QCOMPARE(
            db.Scalar("select count(*) from fy_xhmxb where spmc='WAX' and ygxm='li ming' and sslb='care'")
                .toInt(),
            1);
        QCOMPARE(db.Scalar("select count(*) from fy_khkhb where fykh like 'a0%'").toInt(), 1);
        // Numbering goes on after the deleted member (iid 3), as before the rebuild.
        db.Exec("insert into fy_khkhb(fykh,fyxm) values('A003','王五')");
        QCOMPARE(db.Scalar("select iid from fy_khkhb where fykh='A003'").toInt(), 4);
        db.Close();

        Tdbhouse again(QStringLiteral("again"));  // an upgraded file opens as it is
        QVERIFY(OpenDatabase(again, DatabasePath(), &why));
        QCOMPARE(again.Scalar("select count(*) from fy_khkhb").toInt(), 3);
    }

    void upgradedSchemaEqualsAFreshOne() {
        SQLITE_FILE_ONLY();
        TestHome home;
        const QString old = home.File("old.db");
        CopyVersionOneFile(old);
        {
            // The connection goes out of scope before SchemaOf reads the file through its own
            // connection.
            Tdbhouse db(QStringLiteral("upgraded"));
            QVERIFY(OpenDatabase(db, old));
        }
        const QStringList fresh = SchemaOf(DatabasePath()), upgraded = SchemaOf(old);
        // More than 100 lines guards against two empty or failed lists, which would compare equal.
        QVERIFY(fresh.size() > 100);
        // A normalised nocase column definition must be present, so the comparison covers a detail
        // the upgrade changes.
        QVERIFY(fresh.join('\n').contains("fykh varchar(50) collate nocase"));
        QCOMPARE(upgraded, fresh);
    }

    void failedUpgradeLeavesTheFileAsItWas() {
        SQLITE_FILE_ONLY();
        TestHome home(QDateTime(QDate(2026, 3, 15), QTime(10, 0)), false);
        CopyVersionOneFile(DatabasePath());
        // The upgrade must fail at this table. The checks below show it left the version, every
        // row and the schema as they were.
        RawRows(DatabasePath(), {"create table fy_khkhb_old(x)"});  // in the rebuild's way
        const QStringList before = Contents(DatabasePath());
        Tdbhouse db(QStringLiteral("upgraded"));
        QString why;
        QVERIFY(!OpenDatabase(db, DatabasePath(), &why));
        QVERIFY2(why.startsWith(QStringLiteral("升级数据库失败")), qPrintable(why));
        QCOMPARE(StoredVersion(DatabasePath()), 1);
        QCOMPARE(Contents(DatabasePath()), before);
        // Apart from names matching lx_*, no schema entry mentions nocase, so none of the
        // upgrade's rebuilt definitions remain. The single row reads "qlonglong:0".
        QCOMPARE(RawRows(DatabasePath(), {"select count(*) from sqlite_master where sql like '%nocase%' "
                                          "and name not glob 'lx_*'"}),
                 QStringList{"qlonglong:0"});
    }

    void newerDatabaseIsRefused() {
        SQLITE_FILE_ONLY();
        TestHome home;
        // The test's own connection is closed before the raw connection writes user_version.
        home.db().Close();
        const int newer = SchemaVersion() + 1;
        RawRows(DatabasePath(), {QStringLiteral("PRAGMA user_version=%1").arg(newer)});
        Tdbhouse db(QStringLiteral("probe"));
        QString why;
        QVERIFY(!OpenDatabase(db, DatabasePath(), &why));
        QCOMPARE(why, NewerDatabaseText(newer));
        QVERIFY(why.contains(QStringLiteral("更新版本")));
        QVERIFY(why.contains(QString::number(newer)));
        // The refused file keeps the newer version; nothing is written back to it.
        QCOMPARE(StoredVersion(DatabasePath()), newer);
    }

    void defaultsOfColumnsLaterStatementsAddTo() {
        TestHome home;
        home.db().Exec("insert into fy_khkhb(fykh,fyxm) values('1001','张三')");
        TQuery q(home.db(), "q");
        q.Open("select fyzjf,ljxhje,bcyjedh,ycs from fy_khkhb where fykh='1001'");
        // Columns added by later statements still get their 0.0 default on an insert that omits
        // them.
        for (const char *col : {"fyzjf", "ljxhje", "bcyjedh", "ycs"}) QCOMPARE(q.Field(col), QVariant(0.0));
        home.db().Exec("insert into fy_fydqtsxmb(fykh,sjmc) values('1001','保险到期')");
        QCOMPARE(home.db().Scalar("select sfcl from fy_fydqtsxmb").toString(), QStringLiteral("否"));
    }

    void foreignOrMissingFilesAreRefused() {
        SQLITE_FILE_ONLY();
        TestHome home(QDateTime(QDate(2026, 3, 15), QTime(10, 0)), false);
        Tdbhouse db(QStringLiteral("probe"));
        QString why;
        QVERIFY(!OpenDatabase(db, DatabasePath(), &why));  // missing
        QFile f(DatabasePath());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("this is no database at all, just some text that is long enough");
        f.close();
        QVERIFY(!OpenDatabase(db, DatabasePath(), &why));  // not SQLite
        QFile::remove(DatabasePath());
        {
            QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "other");
            other.setDatabaseName(DatabasePath());
            QVERIFY(other.open());
            QSqlQuery(other).exec("create table t(x)");
            other.close();
        }
        QSqlDatabase::removeDatabase("other");
        // A valid SQLite file that this program did not create is refused with its own message,
        // unlike the missing and non-SQLite cases.
        QVERIFY(!OpenDatabase(db, DatabasePath(), &why));  // SQLite, but not ours
        QCOMPARE(why, QStringLiteral("不是本程序的数据库文件"));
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
                // The inner commit only ends the nested step; its row is still undone when the
                // outer transaction fails.
                inner.commit();
            }
            // This statement throws before tx.commit. The error carries the outer operation's
            // name, not the inner one's.
            db.Exec("insert into no_such_table values(1)");
            tx.commit();
            QFAIL("the bad statement must throw");
        } catch (const DbError &e) {
            QCOMPARE(e.operation, QStringLiteral("测试操作"));
            QVERIFY(e.statement.contains("no_such_table"));
            QVERIFY(e.UserText().contains("测试操作"));
        }
        // Both 'a' and 'b' are gone, so leaving the outer scope through the exception rolled
        // everything back.
        QCOMPARE(db.Scalar("select count(*) from fy_tsb").toInt(), 0);

        {  // an inner step that fails dooms the outer commit
            Transaction tx(db, QStringLiteral("外层"));
            db.Exec("insert into fy_tsb(sjmc) values('c')");
            { Transaction inner(db, QStringLiteral("内层")); }
            QVERIFY_THROWS_EXCEPTION(DbError, tx.commit());
        }
        // The 'c' row is rolled back with the failed outer transaction.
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
        // :s appears twice but is bound once, and both columns receive its value.
        db.Exec("insert into yhczrz(yhmc,sbsj,xbsj,drq) values(:m,:s,:s,:d)",
                {{"m", "admin"}, {"s", "登录时间：08:05:09"}, {"d", QDate(2026, 3, 5)}});
        // A QDate is stored as year-month-day text and a QDateTime as that text followed by a
        // space and the time. Text comparisons such as the range below therefore order them
        // correctly.
        QCOMPARE(db.Scalar("select drq from yhczrz").toString(), QStringLiteral("2026-03-05"));
        QCOMPARE(db.Scalar("select xbsj from yhczrz").toString(), QStringLiteral("登录时间：08:05:09"));
        db.Exec("update fy_khkhb set sj=:t where fykh='0000'",
                {{"t", QDateTime(QDate(2026, 3, 5), QTime(8, 5, 9))}});
        QCOMPARE(db.Scalar("select sj from fy_khkhb where fykh='0000'").toString(),
                 QStringLiteral("2026-03-05 08:05:09"));
        // With both ends of the range on the same day, the row is found because its stored text
        // equals the bound text.
        QCOMPARE(db.Scalar("select count(*) from yhczrz where drq>= :rq0 and drq<= :rq1",
                           {{"rq0", QDate(2026, 3, 5)}, {"rq1", QDate(2026, 3, 5)}})
                     .toInt(),
                 1);
    }
};

QTEST_GUILESS_MAIN(TestSchema)
#include "tst_schema.moc"
