#include "data/pinyinupgrade.h"

#include <iterator>

#include "core/pinyin.h"
#include "data/dbware.h"

namespace {

struct InitialsColumn {
    const char *table;
    const char *name;  // the column the initials are read from
    bool typedByHand;  // its screen lets the user type other initials
};

// Every table with a pyzjh column and the name its initials are read from.
constexpr InitialsColumn kInitialsColumns[] = {
    {"fy_khkhb", "fyxm", false},       {"fy_czb", "fyxm", false},     {"fy_csxhxmb", "fwmc", false},
    {"fy_csxhxmb_bak", "fwmc", false}, {"fy_xhmxlsb", "spmc", false}, {"fy_xhmxb", "spmc", false},
    {"fy_spmcszb", "spmc", false},     {"fy_jhb", "spmc", false},     {"fy_fydqtsxmb", "sjmc", false},
    {"fy_ygb", "ygxm", true},          {"fy_dhspszb", "spmc", true},
};

// Each distinct name and stored value is computed once and the changes are applied by one
// statement per table: the purchase lines of a busy shop run into millions of rows and a few
// dozen names. Comparing coalesce() results is exact (case included), whatever collation the
// columns carry.
int RecomputeColumn(Tdbhouse &db, const InitialsColumn &c) {
    const QString table = QLatin1String(c.table), name = QLatin1String(c.name);
    TQuery pairs(db, QStringLiteral("qpyzjh"));
    pairs.Open(QStringLiteral("select distinct coalesce(%1,'') as name, coalesce(pyzjh,'') as pyzjh from %2")
                   .arg(name, table));
    db.Exec(QStringLiteral("delete from temp.pyzjh_change"));
    bool any = false;
    for (pairs.First(); !pairs.Eof(); pairs.Next()) {
        const QString text = pairs.AsString(QStringLiteral("name"));
        const QString stored = pairs.AsString(QStringLiteral("pyzjh"));
        if (c.typedByHand && stored != PinyinInitialsByCharacter(text)) continue;
        const QString initials = PinyinInitials(text);
        if (initials == stored) continue;
        db.Exec(QStringLiteral("insert into temp.pyzjh_change(name,old,new) values(:name,:old,:new)"),
                {{"name", text}, {"old", stored}, {"new", initials}});
        any = true;
    }
    if (!any) return 0;
    return db.Exec(QStringLiteral("update %1 set pyzjh=c.new from temp.pyzjh_change c "
                                  "where c.name=coalesce(%1.%2,'') and c.old=coalesce(%1.pyzjh,'')")
                       .arg(table, name));
}

}  // namespace

int RecomputePinyinInitials(Tdbhouse &db, const std::function<void(double)> &progress) {
    Transaction t(db, QStringLiteral("更新拼音助记符"));
    db.Exec(QStringLiteral(
        "create temp table pyzjh_change(name text, old text, new text, primary key(name, old))"));
    int changed = 0;
    int done = 0;
    for (const InitialsColumn &c : kInitialsColumns) {
        changed += RecomputeColumn(db, c);
        if (progress) progress(double(++done) / std::size(kInitialsColumns));
    }
    db.Exec(QStringLiteral("drop table temp.pyzjh_change"));
    t.commit();
    return changed;
}
