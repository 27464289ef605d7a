/*
 * Tests RecomputePinyinInitials, which rewrites the pyzjh column of each table listed in kSources
 * from that table's name column and returns how many rows it changed. The first test compares
 * kSources with every schema table that has pyzjh, so a new such table cannot be left out. The
 * other tests insert rows with Insert and read them back with Initials. Derivable values are
 * replaced, while unexplained ones are kept in the two typedByHand tables. Letter case is
 * respected even in nocase columns, and a failure in any table undoes the whole run.
 */
#include <QtTest>

#include "core/pinyin.h"
#include "data/dbware.h"
#include "data/pinyinupgrade.h"
#include "data/schema.h"
#include "support/testenv.h"

namespace {

// Every table with initials, the name they are read from, and whether the user may type them.
struct Source {
    QString table, name;
    // When true, a stored value that differs from the derived one is kept, as the typed and rare
    // rows below show.
    bool typedByHand;
};
// The order matters: exactComparisons takes kSources[6], the fy_spmcszb entry.
const QList<Source> kSources = {
    {"fy_khkhb", "fyxm", false},       {"fy_czb", "fyxm", false},     {"fy_csxhxmb", "fwmc", false},
    {"fy_csxhxmb_bak", "fwmc", false}, {"fy_xhmxlsb", "spmc", false}, {"fy_xhmxb", "spmc", false},
    {"fy_spmcszb", "spmc", false},     {"fy_jhb", "spmc", false},     {"fy_fydqtsxmb", "sjmc", false},
    {"fy_ygb", "ygxm", true},          {"fy_dhspszb", "spmc", true},
};

// Table and column names enter the SQL through arg(); only the values are bound, so either one may
// be a null QVariant.
void Insert(Tdbhouse &db, const Source &s, const QVariant &name, const QVariant &initials) {
    db.Exec(QStringLiteral("insert into %1(%2,pyzjh) values(:name,:pyzjh)").arg(s.table, s.name),
            {{"name", name}, {"pyzjh", initials}});
}

// Returns the pyzjh of the row whose name column equals `name`, read through toString().
QString Initials(Tdbhouse &db, const Source &s, const QString &name) {
    return db
        .Scalar(QStringLiteral("select pyzjh from %1 where %2= :name").arg(s.table, s.name), {{"name", name}})
        .toString();
}

}  // namespace

class TestPinyinUpgrade : public QObject {
    Q_OBJECT
  private slots:
    void everyTableWithInitialsIsListed() {
        QStringList withInitials, listed;
        for (const TableDef &t : Tables())
            if (ColumnNames(QLatin1String(t.name)).contains(QStringLiteral("pyzjh"))) withInitials << t.name;
        for (const Source &s : kSources) listed << s.table;
        withInitials.sort();
        listed.sort();
        QCOMPARE(listed, withInitials);
    }

    // Initials the old routine wrote are read again as words; typed ones stay.
    void recomputesEveryTable() {
        TestHome home;
        Tdbhouse &db = home.db();
        const QString car = QStringLiteral("长安汽车"), name = QStringLiteral("张三");
        const QString rare = QStringLiteral("张\U0002000B三");  // once stored as "z?s"
        const QString typed = QStringLiteral("重庆");
        // The per-character routine gives "zaqc" for car, the value stored below as if an older
        // routine wrote it; the recompute must turn it into "caqc".
        QCOMPARE(PinyinInitialsByCharacter(car), QStringLiteral("zaqc"));
        for (const Source &s : kSources) {
            Insert(db, s, car, QStringLiteral("zaqc"));
            Insert(db, s, name, QStringLiteral("zs"));
            Insert(db, s, rare, QStringLiteral("z?s"));
            Insert(db, s, typed, QStringLiteral("cqq"));
        }

        const int handTables = 2;
        // Tracing the count: car's row changes in all 11 tables, and name's "zs" is already right.
        // The rare and typed rows change only in the 9 tables not typed by hand. That gives 9×3 +
        // 2×1 = 29, which equals 11×3 − 2×2.
        QCOMPARE(RecomputePinyinInitials(db), int(kSources.size()) * 3 - handTables * 2);

        for (const Source &s : kSources) {
            QCOMPARE(Initials(db, s, car), QStringLiteral("caqc"));
            QCOMPARE(Initials(db, s, name), QStringLiteral("zs"));
            QCOMPARE(Initials(db, s, rare), s.typedByHand ? QStringLiteral("z?s") : QStringLiteral("zs"));
            QCOMPARE(Initials(db, s, typed), s.typedByHand ? QStringLiteral("cqq") : QStringLiteral("cq"));
        }
        QCOMPARE(RecomputePinyinInitials(db), 0);  // a second run finds nothing to do
    }

    // Names and initials differing only in letter case are told apart even where the columns
    // compare without case; a missing name or value reads as empty.
    void exactComparisons() {
        SQLITE_FILE_ONLY();
        TestHome home;
        Tdbhouse &db = home.db();
        // The table is recreated with nocase columns, so any comparison the routine leaves to the
        // column collation would treat "a" and "A" as equal.
        db.Exec(QStringLiteral("drop table fy_spmcszb"));
        db.Exec(
            QStringLiteral("create table fy_spmcszb(spmc text collate nocase, pyzjh text collate nocase)"));
        const Source &products = kSources[6];
        Insert(db, products, QStringLiteral("长安a"), QStringLiteral("zaa"));
        Insert(db, products, QStringLiteral("长安A"), QStringLiteral("zaA"));
        Insert(db, products, QStringLiteral("长安A"), QStringLiteral("zaa"));
        Insert(db, products, QStringLiteral("重庆"), QVariant());
        Insert(db, products, QVariant(), QStringLiteral("x"));
        // Five rows change: "zaa" becomes "caa", "zaA" becomes "caA", and the third row's "zaa"
        // becomes "caA" because its name has a capital A. The null initials become "cq", and the
        // row without a name has "x" cleared to "".
        QCOMPARE(RecomputePinyinInitials(db), 5);
        TQuery q(db, QStringLiteral("q"));
        q.Open(QStringLiteral("select pyzjh from fy_spmcszb order by rowid"));
        QStringList initials;
        for (q.First(); !q.Eof(); q.Next()) initials << q.AsString(QStringLiteral("pyzjh"));
        QCOMPARE(initials, QStringList({"caa", "caA", "caA", "cq", ""}));
    }

    // Whichever table's update fails, the tables done before it are rolled back.
    void failureChangesNothing() {
        for (const Source &failing : kSources) {
            TestHome home;
            Tdbhouse &db = home.db();
            for (const Source &s : kSources) Insert(db, s, QStringLiteral("长安"), QStringLiteral("za"));
            // Only the failing table gets this extra row, whose "zq" differs from the derived
            // value, so the routine must update it and meets the injected refusal there.
            Insert(db, failing, QStringLiteral("重庆"), QStringLiteral("zq"));
            // The before-update condition refuses only the update of the extra row. The outer loop
            // moves this refusal to each table in turn.
            const InjectFailure refused(
                db, QStringLiteral("before update on %1 when new.%2='重庆'").arg(failing.table, failing.name),
                QStringLiteral("refused"));
            QVERIFY_THROWS_EXCEPTION(DbError, RecomputePinyinInitials(db));
            // Every table, including those the routine reached before the failing one, still holds
            // "za", so each change made before the failure was undone.
            for (const Source &s : kSources)
                QCOMPARE(Initials(db, s, QStringLiteral("长安")), QStringLiteral("za"));
        }
    }
};

QTEST_MAIN(TestPinyinUpgrade)
#include "tst_pinyinupgrade.moc"
