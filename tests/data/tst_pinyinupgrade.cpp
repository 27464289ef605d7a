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
    bool typedByHand;
};
const QList<Source> kSources = {
    {"fy_khkhb", "fyxm", false},       {"fy_czb", "fyxm", false},     {"fy_csxhxmb", "fwmc", false},
    {"fy_csxhxmb_bak", "fwmc", false}, {"fy_xhmxlsb", "spmc", false}, {"fy_xhmxb", "spmc", false},
    {"fy_spmcszb", "spmc", false},     {"fy_jhb", "spmc", false},     {"fy_fydqtsxmb", "sjmc", false},
    {"fy_ygb", "ygxm", true},          {"fy_dhspszb", "spmc", true},
};

void Insert(Tdbhouse &db, const Source &s, const QString &name, const QString &initials) {
    db.Exec(QStringLiteral("insert into %1(%2,pyzjh) values(:name,:pyzjh)").arg(s.table, s.name),
            {{"name", name}, {"pyzjh", initials}});
}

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
        QCOMPARE(PinyinInitialsByCharacter(car), QStringLiteral("zaqc"));
        for (const Source &s : kSources) {
            Insert(db, s, car, QStringLiteral("zaqc"));
            Insert(db, s, name, QStringLiteral("zs"));
            Insert(db, s, rare, QStringLiteral("z?s"));
            Insert(db, s, typed, QStringLiteral("cqq"));
        }

        const int handTables = 2;
        QCOMPARE(RecomputePinyinInitials(db), int(kSources.size()) * 3 - handTables * 2);

        for (const Source &s : kSources) {
            QCOMPARE(Initials(db, s, car), QStringLiteral("caqc"));
            QCOMPARE(Initials(db, s, name), QStringLiteral("zs"));
            QCOMPARE(Initials(db, s, rare), s.typedByHand ? QStringLiteral("z?s") : QStringLiteral("zs"));
            QCOMPARE(Initials(db, s, typed), s.typedByHand ? QStringLiteral("cqq") : QStringLiteral("cq"));
        }
        QCOMPARE(RecomputePinyinInitials(db), 0);  // a second run finds nothing to do
    }

    // Rows are read in slices; a table longer than one is recomputed to its last row.
    void longTableWhole() {
        TestHome home;
        Tdbhouse &db = home.db();
        const Source &payments = kSources[1];
        const int rows = 20001;
        {
            Transaction t(db, QStringLiteral("fill"));
            for (int i = 0; i < rows; ++i) Insert(db, payments, QStringLiteral("长城"), QStringLiteral("zc"));
            t.commit();
        }
        QCOMPARE(RecomputePinyinInitials(db), rows);
        QCOMPARE(CountRows(db, QStringLiteral("select * from fy_czb where pyzjh='cc'")), rows);
    }

    // The second member's update fails after the first one's went through: both are undone.
    void failureChangesNothing() {
        TestHome home;
        Tdbhouse &db = home.db();
        const Source &members = kSources.first();
        Insert(db, members, QStringLiteral("长安"), QStringLiteral("za"));
        Insert(db, members, QStringLiteral("重庆"), QStringLiteral("zq"));
        db.Exec(
            QStringLiteral("create trigger refused before update on fy_khkhb when new.fyxm='重庆' "
                           "begin select raise(abort, 'refused'); end"));
        QVERIFY_THROWS_EXCEPTION(DbError, RecomputePinyinInitials(db));
        QCOMPARE(Initials(db, members, QStringLiteral("长安")), QStringLiteral("za"));
        QCOMPARE(Initials(db, members, QStringLiteral("重庆")), QStringLiteral("zq"));
    }
};

QTEST_MAIN(TestPinyinUpgrade)
#include "tst_pinyinupgrade.moc"
