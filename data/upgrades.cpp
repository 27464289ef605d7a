#include "data/upgrades.h"

#include <algorithm>

#include "core/clock.h"
#include "data/dbware.h"
#include "data/ledger.h"
#include "data/memberdebt.h"
#include "data/pinyinupgrade.h"
#include "data/schema.h"

namespace {
const QString kOperation = QStringLiteral("升级数据库");

// A table as the file holds it: its column names, and each column spelled as the schema spells it,
// comparing with or without letter case as the definitions now say. Names, types and defaults stay
// the file's own, so a later step that adds a column finds the table as this step left it.
struct TableShape {
    QStringList names, columns;
};

TableShape LiveShape(Tdbhouse &db, const TableDef &def) {
    TQuery q(db, QStringLiteral("table_info"));
    q.Open(QStringLiteral("select name,type,dflt_value,pk from pragma_table_info(:t) order by cid"),
           {{"t", QLatin1String(def.name)}});
    TableShape shape;
    for (q.First(); !q.Eof(); q.Next()) {
        const QString name = q.AsString(QStringLiteral("name"));
        QString type = q.AsString(QStringLiteral("type"));
        if (q.AsInteger(QStringLiteral("pk"))) type += QStringLiteral(" PRIMARY KEY AUTOINCREMENT");
        shape.names << name;
        shape.columns << ColumnSql(name, type, IsKeyColumn(def, name),
                                   q.AsString(QStringLiteral("dflt_value")));
    }
    return shape;
}

// SQLite cannot change a column's collation in place, so the table is made again under its own
// name: rows are copied in their order with their iid, the row numbering goes on where it stood,
// and the indexes are created again as they were.
void RebuildTable(Tdbhouse &db, const QString &table, const TableShape &shape) {
    TQuery indexes(db, QStringLiteral("indexes"));
    indexes.Open(QStringLiteral("select sql from sqlite_master where type='index' and tbl_name=:t and sql "
                                "is not null"),
                 {{"t", table}});
    const QVariant sequence =
        db.Scalar(QStringLiteral("select seq from sqlite_sequence where name=:t"), {{"t", table}});
    const QString old = table + QStringLiteral("_old");
    const QString names = shape.names.join(',');
    db.Exec(QStringLiteral("alter table %1 rename to %2").arg(table, old));
    db.Exec(CreateTableSql(table, shape.columns));
    db.Exec(QStringLiteral("insert into %1(%3) select %3 from %2 order by rowid").arg(table, old, names));
    db.Exec(QStringLiteral("drop table %1").arg(old));
    // The copy sets the numbering to the highest iid copied, and to 0 for a table never written.
    db.Exec(QStringLiteral("delete from sqlite_sequence where name=:t"), {{"t", table}});
    if (!sequence.isNull())
        db.Exec(QStringLiteral("insert into sqlite_sequence(name,seq) values(:t,:seq)"),
                {{"t", table}, {"seq", sequence}});
    for (indexes.First(); !indexes.Eof(); indexes.Next()) db.Exec(indexes.AsString(QStringLiteral("sql")));
}

// Rebuilds every table whose key columns do not yet compare as the definitions say.
void MatchKeyColumns(Tdbhouse &db) {
    for (const TableDef &def : Tables()) {
        const QString table = QLatin1String(def.name);
        const QString live =
            db.Scalar(QStringLiteral("select sql from sqlite_master where type='table' and name=:t"),
                      {{"t", table}})
                .toString();
        if (live.isEmpty()) continue;
        const TableShape shape = LiveShape(db, def);
        // The engine keeps "CREATE TABLE" in capitals and the rest as written.
        if (CreateTableSql(table, shape.columns).compare(live, Qt::CaseInsensitive) != 0)
            RebuildTable(db, table, shape);
    }
}

// Version 2: codes, card numbers and the names the shop types compare without letter case, so
// "ADMIN" logs in as admin and "a001" finds card A001, and =, LIKE, indexes and the duplicate
// checks agree. The case-blind prefix indexes on those columns duplicate the columns' own indexes
// now, and serials are read by range, so those indexes go.
void KeysWithoutCase(Tdbhouse &db) {
    for (const char *index : {"lx_fy_khkhb_fykh", "lx_fy_spmcszb_spmc", "lx_fy_dhspszb_spmc",
                              "lx_fy_ygb_ygxm", "lx_fy_czb_jylsh", "lx_fy_xhhzb_pzhm"})
        db.Exec(QStringLiteral("drop index if exists %1").arg(QLatin1String(index)));
    MatchKeyColumns(db);
}

UpgradeProgress &Progress() {
    static UpgradeProgress progress;
    return progress;
}

// A step's own progress (0–1) reported within the share of the pending steps it has.
std::function<void(double)> stepProgress;

struct UpgradeStep {
    int version;  // the version the step brings a file to
    void (*run)(Tdbhouse &db);
};

// Initials of names stored before the pinyin routine read whole words (长安 "za" → "ca").
void InitialsReadByWords(Tdbhouse &db) {
    RecomputePinyinInitials(db, stepProgress);
}

// A menu entry a later version brings (its internal name and caption), put into `group` and granted
// to every operator who holds the entry `like`.
void AddMenuEntry(Tdbhouse &db, const QString &group, const std::pair<QString, QString> &entry,
                  const QString &like) {
    db.Exec(QStringLiteral("insert into scd(ownerename,funcename,funccname) select :g,:e,:c where not "
                           "exists(select 1 from scd where funcename=:e)"),
            {{"g", group}, {"e", entry.first}, {"c", entry.second}});
    db.Exec(QStringLiteral("insert into yhqxb(loginuser,funcename,funccname) select distinct loginuser,:e,:c "
                           "from yhqxb where funcename=:like and loginuser not in (select loginuser "
                           "from yhqxb where funcename=:e)"),
            {{"e", entry.first}, {"c", entry.second}, {"like", like}});
}

// Version 7: the record of count and points changes that no other row holds. It begins with what
// each card holds now (期初), so that the shop's debt to its members can be worked out from here on;
// before that moment only stored value can be. The debt's screen is granted to whoever sees the
// top-up statistics.
void StartChangeRecord(Tdbhouse &db) {
    CreateTable(db, Table(QStringLiteral("fy_bdjlb")));
    BuildLiabilityIndexes(db);
    const Params at{{"sj", Now()}};
    db.Exec(QStringLiteral("insert into fy_bdjlb(jylsh,fykh,fyxm,lx,fwmc,bdsl,bdje,fydj,lb,sj,czy) "
                           "select '',b.fykh,b.fyxm,'次数',b.fwmc,b.kycs,coalesce(b.bcjf,0),"
                           "coalesce(k.fydj,''),'期初',:sj,'' from fy_csxhxmb_bak b left join fy_khkhb k on "
                           "k.fykh=b.fykh where b.kycs<>0 and b.fykh<>'0000' order by b.iid"),
            at);
    db.Exec(QStringLiteral("insert into fy_bdjlb(jylsh,fykh,fyxm,lx,fwmc,bdsl,bdje,fydj,lb,sj,czy) "
                           "select '',fykh,fyxm,'积分','',fyjf,0,fydj,'期初',:sj,'' from fy_khkhb "
                           "where fyjf<>0 and fykh<>'0000' order by iid"),
            at);
    // Marks the beginning even when no card holds anything.
    db.Exec(QStringLiteral("insert into fy_bdjlb(jylsh,fykh,fyxm,lx,fwmc,bdsl,bdje,fydj,lb,sj,czy) "
                           "values('','','','','',0,0,'','期初',:sj,'')"),
            at);
    AddMenuEntry(db, QStringLiteral("m_fycxtj"), {QStringLiteral("s_czfz"), QStringLiteral("储值负债")},
                 QStringLiteral("s_fycztj"));
}

// Version 9: the ledger audit. Re-issues and conversions keep their moment and settlements the
// carry they leave, so that each card's history can be told apart and followed; what the history
// does not explain today is the audit's opening (核对期初). The audit's screen is granted to
// whoever may back up and restore.
void StartLedgerAudit(Tdbhouse &db) {
    AddColumn(db, QStringLiteral("fy_hkb"), QStringLiteral("sj"));
    AddColumn(db, QStringLiteral("fy_zdzjeb"), QStringLiteral("sj"));
    AddColumn(db, QStringLiteral("fy_xhhzb"), QStringLiteral("bcyjedh"));
    BuildLedgerIndexes(db);
    WriteLedgerOpening(db, QStringLiteral("核对期初"));
    MarkAuditStart(db);
    AddMenuEntry(db, QStringLiteral("m_xtwh"), {QStringLiteral("s_zhhd"), QStringLiteral("账目核对")},
                 QStringLiteral("s_sjbf"));
}

// Version 10: returns keep their moment, so that the audit can tell the balance a return closed.
// What the shop owes its members is worked out from the history and its opening rows. Rows that older
// programs deleted (an initialization, a clearing import) leave the history apart from the member rows: the
// member rows are taken as they stand, the rest written as 清除. Opening rows of older imports get the marker
// that says why they were written; each product's stock as it stands is its opening.
void CloseDebtGaps(Tdbhouse &db) {
    AddColumn(db, QStringLiteral("fy_tkb"), QStringLiteral("sj"));
    MarkOldOpenings(db);
    KeepGaps(db, {});
    WriteStockOpenings(db, QStringLiteral("核对期初"));
}

// Files without upgrades carry version 1. Append new steps at the end.
constexpr UpgradeStep kSteps[] = {
    {2, KeysWithoutCase},        {3, InitialsReadByWords}, {4, BuildCounterIndexes},
    {5, BuildStatisticsIndexes}, {6, BuildRankingIndex},   {7, StartChangeRecord},
    {8, BuildOperatorKeys},      {9, StartLedgerAudit},    {10, CloseDebtGaps},
};

constexpr bool NumberedInOrder() {
    for (std::size_t i = 0; i < std::size(kSteps); ++i)
        if (kSteps[i].version != int(i) + 2) return false;
    return true;
}
static_assert(NumberedInOrder(), "upgrade steps are numbered 2, 3, 4, ... in order");
}  // namespace

void SetUpgradeProgress(UpgradeProgress progress) {
    Progress() = std::move(progress);
}

int SchemaVersion() {
    return kSteps[std::size(kSteps) - 1].version;
}

QString NewerDatabaseText(int version) {
    return QStringLiteral(
               "此数据库由更新版本的程序建立（数据库版本 %1，本程序只能打开版本 %2 及以前的数据库），"
               "请安装新版程序后再打开。")
        .arg(version)
        .arg(SchemaVersion());
}

bool UpgradeDatabase(Tdbhouse &db, QString *why) {
    try {
        const int version = StoredVersion(db);
        if (version > SchemaVersion()) {
            *why = NewerDatabaseText(version);
            return false;
        }
        const int pending = SchemaVersion() - version;
        int done = 0;
        for (const UpgradeStep &step : kSteps) {
            if (StoredVersion(db) >= step.version) continue;
            Transaction t(db, kOperation);
            if (StoredVersion(db) >= step.version) continue;  // another program upgraded it meanwhile
            stepProgress = [done, pending](double part) {
                if (Progress()) Progress()(int(100 * (done + part) / std::max(pending, 1)));
            };
            stepProgress(0);
            step.run(db);
            ++done;
            StoreVersion(db, step.version);
            t.commit();
        }
    } catch (const DbError &e) {
        *why = e.UserText();
        return false;
    }
    return true;
}
