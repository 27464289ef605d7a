#include "data/pinyinupgrade.h"

#include <QHash>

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

// Rows are read a slice at a time: the purchase lines of a busy shop run into millions.
constexpr int kSlice = 20000;

class Recomputer {
  public:
    explicit Recomputer(Tdbhouse &db) : db_(db) {}

    int Column(const InitialsColumn &c) {
        const QString table = QLatin1String(c.table);
        const QString select =
            QStringLiteral(
                "select rowid as r, %1 as name, pyzjh from %2 where rowid> :after order by rowid "
                "limit :slice")
                .arg(QLatin1String(c.name), table);
        const QString update = QStringLiteral("update %1 set pyzjh= :pyzjh where rowid= :r").arg(table);
        TQuery rows(db_, QStringLiteral("qpyzjh"));
        qint64 row = 0;
        int changed = 0;
        do {
            rows.Open(select, {{"after", row}, {"slice", kSlice}});
            for (rows.First(); !rows.Eof(); rows.Next()) {
                row = rows.Field(QStringLiteral("r")).toLongLong();
                const QString name = rows.AsString(QStringLiteral("name"));
                const QString stored = rows.AsString(QStringLiteral("pyzjh"));
                if (c.typedByHand && stored != PinyinInitialsByCharacter(name)) continue;
                const QString &initials = InitialsOf(name);
                if (initials == stored) continue;
                db_.Exec(update, {{"pyzjh", initials}, {"r", row}});
                ++changed;
            }
        } while (rows.RecordCount() == kSlice);
        return changed;
    }

  private:
    // Names repeat across rows (a member's payments, a product's lines).
    const QString &InitialsOf(const QString &name) {
        auto found = initials_.constFind(name);
        if (found == initials_.cend()) found = initials_.insert(name, PinyinInitials(name));
        return *found;
    }

    Tdbhouse &db_;
    QHash<QString, QString> initials_;
};

}  // namespace

int RecomputePinyinInitials(Tdbhouse &db) {
    Transaction t(db, QStringLiteral("更新拼音助记符"));
    Recomputer recomputer(db);
    int changed = 0;
    for (const InitialsColumn &c : kInitialsColumns) changed += recomputer.Column(c);
    t.commit();
    return changed;
}
