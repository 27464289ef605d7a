#include "data/schema.h"

#include <algorithm>
#include <iterator>

#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>

#include "core/clock.h"
#include "core/passwordhash.h"
#include "core/pinyin.h"
#include "data/dbware.h"

namespace {
using T = ColumnType;

// Builders for ColumnDef: a width of 0 gives unbounded TEXT in TypeSql, and only an Auto column
// becomes the table's primary key.
ColumnDef Auto(const char *n) {
    return {n, T::Auto};
}
ColumnDef Text(const char *n, int width = 0) {
    return {n, T::Text, width};
}
ColumnDef Key(const char *n, int width = 0) {
    return {n, T::Key, width};
}
// The default is SQL text, written verbatim after DEFAULT; with nullptr the column gets no DEFAULT
// clause.
ColumnDef Num(const char *n, const char *def = nullptr) {
    return {n, T::Number, 0, def};
}
ColumnDef Date(const char *n) {
    return {n, T::Date};
}
ColumnDef Moment(const char *n) {
    return {n, T::DateTime};
}

// fy_xhmxlsb and fy_xhmxb are both built from this one list, so their columns are always the same
// and in the same order.
std::vector<ColumnDef> PurchaseLineColumns() {
    return {Auto("iid"),   Text("pzhm"), Key("fykh"),    Text("fyxm"), Key("spmc"),    Text("pyzjh"),
            Key("sslb"),   Num("dj"),    Num("zzl"),     Num("sl"),    Num("zhdj"),    Num("hjje"),
            Num("cbje"),   Num("xhcs"),  Text("fkfs"),   Key("ygxm"),  Text("ygtcfs"), Num("ygtcbl"),
            Num("ygtcje"), Date("tsrq"), Text("sftsjl"), Text("sfcl"), Date("drq"),    Moment("sj"),
            Key("czy"),    Text("cphm"), Text("ppxh"),   Key("yhfs"),  Key("fydj")};
}

// Shared by fy_csxhxmb and fy_csxhxmb_bak, so the two tables stay identical.
std::vector<ColumnDef> CountBasketColumns() {
    return {Auto("iid"),   Text("jylsh"), Key("fykh"), Text("fyxm"), Key("fwmc"),
            Text("pyzjh"), Num("kycs"),   Num("bcjf"), Date("jfrq"), Key("sslb")};
}

// Shared by fy_jfdhlsb and fy_jfdhb.
std::vector<ColumnDef> RedemptionColumns() {
    return {Auto("iid"), Key("fykh"), Text("fyxm"), Key("spmc"),  Num("dhsl"),
            Num("dhjf"), Num("xjf"),  Date("drq"),  Moment("sj"), Key("czy")};
}

// The order here is the order in which BuildSchema creates the tables. A table whose list holds no
// Auto column gets an extra rowid column on a server (see CreateTable).
std::vector<TableDef> BuildTables() {
    return {
        {"fy_khkhb",
         {Auto("iid"),       Key("fykh", 50),   Text("fyxm", 100),   Key("fydj", 50),     Text("fymm", 200),
          Num("fyzk"),       Key("yhfs", 100),  Text("yhfssm", 200), Num("ckje"),         Num("kxhje"),
          Num("fyjf"),       Num("fyzjf", "0"), Num("ljxhje", "0"),  Num("bcyjedh", "0"), Num("ycs", "0"),
          Date("yxrq"),      Text("sfky", 4),   Text("sfzzsj", 4),   Text("bzsm", 200),   Text("cphm", 50),
          Text("ppxh", 100), Text("clys", 50),  Text("xslc", 50),    Text("csrq", 10),    Text("lxdh", 50),
          Text("lxdz", 200), Text("dwzy", 100), Text("email", 100),  Text("qtxx", 200),   Date("drq"),
          Moment("sj"),      Text("pyzjh", 50)}},
        {"fy_zzszb", {Auto("iid"), Key("jbmc", 50), Num("fwzk"), Num("cpzk"), Num("jfstart"), Num("jfend")}},
        {"fy_yhfsszb",
         {Auto("iid"), Key("yhmc", 100), Text("yhzl", 50), Num("ckyhl"), Num("ljxhje"), Num("zhje"),
          Text("yhsm", 200)}},
        {"fy_czb",
         {Auto("iid"),      Text("jylsh", 50),   Key("fykh", 50),   Text("fyxm", 100), Text("pyzjh", 40),
          Key("yhfs", 100), Text("yhfssm", 100), Key("fydj", 50),   Date("jfrq"),      Num("ckje"),
          Num("kxhje"),     Key("czy", 50),      Text("bzsm", 200), Moment("jfsj"),    Text("ckbz", 50),
          Text("fkfs", 50), Num("yye"),          Num("xye"),        Text("cphm", 50),  Text("ppxh", 100)}},
        {"fy_sffsb",
         {Text("jylsh", 50), Key("fykh", 50), Text("fyxm", 100), Text("sffs", 20), Num("sfje"), Num("xsje"),
          Num("czkxhje"), Num("xykxhje"), Num("djjxhje"), Key("czy", 50), Date("drq"), Moment("sj"),
          Text("bz", 20)}},
        {"fy_csxhxmb", CountBasketColumns()},
        {"fy_csxhxmb_bak", CountBasketColumns()},
        {"fy_gsb", {Key("fykh", 50), Text("fyxm", 100), Text("gsbz", 4), Text("gsrq", 20)}},
        {"fy_hkb",
         {Key("fykh", 50), Text("fyxm", 100), Key("xfykh", 50), Num("yckje"), Num("ykxhje"), Num("yljxhje"),
          Num("yfyjf"), Date("hkrq"), Moment("sj")}},
        {"fy_tkb",
         {Key("fykh", 50), Text("fyxm", 100), Num("tkje"), Date("tkrq"), Key("czy", 50), Moment("sj")}},
        {"fy_zdzjeb",
         {Key("fykh", 50), Text("fyxm", 100), Num("ljxhje"), Num("zhje"), Num("yxje"), Date("drq"),
          Key("yhfs", 100), Key("fydj", 50), Moment("sj")}},
        // Changes of counts and points that no other row records, so that what the shop owed its
        // members on a past day can be worked out; and the opening figures of the ledger audit.
        {"fy_bdjlb",
         {Auto("iid"), Text("jylsh", 50), Key("fykh", 50), Text("fyxm", 100), Text("lx", 10),
          Key("fwmc", 100), Num("bdsl"), Num("bdje"), Key("fydj", 50), Text("lb", 20), Moment("sj"),
          Key("czy", 50)}},

        {"fy_spmcszb",
         {Auto("iid"), Key("sslb", 50), Key("spmc", 100), Text("pyzjh", 50), Text("spdw", 6), Num("xsdj"),
          Num("jhdj"), Num("spsl"), Num("zzdz"), Text("tcfs", 60), Num("tcl"), Num("tcje"), Text("sfcyjf", 4),
          Text("sfcykc", 10), Text("bzsm", 200)}},
        {"fy_splbszb", {Auto("iid"), Key("lbmc", 50)}},
        {"fy_jhb",
         {Key("spmc", 100), Text("dw", 6), Key("sslb", 50), Num("jhdj"), Num("xsdj"), Num("jhsl"),
          Num("jhje"), Key("czy", 50), Text("bz", 200), Date("jhrq"), Text("pyzjh", 50)}},
        {"fy_tcb", {Text("tcmc", 100), Key("fwxm", 100), Num("kycs"), Num("jfje")}},
        {"fy_ygb",
         {Auto("iid"), Key("ygxm", 50), Text("pyzjh", 50), Text("lxdh", 50), Text("lxdz", 200),
          Text("bzsm", 200)}},
        {"fy_spxhhtsb", {Auto("iid"), Key("spmc", 100), Num("tsjg")}},
        {"fy_xhmxlsb", PurchaseLineColumns()},
        {"fy_xhmxb", PurchaseLineColumns()},
        {"fy_xhhzb",
         {Auto("iid"),       Text("pzhm", 50), Key("fykh", 50), Text("fyxm", 100), Num("ysje"),
          Num("ssje"),       Text("fkfs", 20), Num("xsje"),     Num("ckje"),       Num("xykje"),
          Num("djjfkje"),    Num("sdjf"),      Num("xhcs"),     Date("drq"),       Moment("sj"),
          Text("bzsm", 200), Key("czy", 50),   Num("yye"),      Num("xye"),        Text("cphm", 50),
          Text("ppxh", 100), Key("yhfs", 100), Key("fydj", 50), Num("bcyjedh")}},
        {"fy_dhspszb", {Auto("iid"), Key("spmc", 100), Num("kcsl"), Num("dhjf"), Text("pyzjh", 50)}},
        {"fy_jfdhlsb", RedemptionColumns()},
        {"fy_jfdhb", RedemptionColumns()},
        {"fy_phb",
         {Key("fykh", 50), Text("fyxm", 100), Text("cphm", 50), Key("yhfs", 100), Key("fydj", 50), Num("zsl"),
          Num("zxhcs"), Num("zhjje")}},

        // The password column holds a salted hash, hence its width.
        {"userk",
         {Key("dm", 7),
          Text("loginuser", 10),
          Text("pd", 200),
          Text("grant1", 50),
          Text("userid", 3),
          {"yfjejx", T::Decimal}}},
        {"fcd", {Text("ownerename", 50), Text("ownercname", 50)}},
        {"scd", {Text("ownerename", 50), Text("funcename", 50), Text("funccname", 50)}},
        {"yhqxb", {Key("loginuser", 50), Text("funcename", 50), Text("funccname", 50)}},
        {"yhczrz", {Auto("yhid"), Key("yhmc", 50), Text("sbsj", 50), Text("xbsj", 50), Date("drq")}},
        {"fy_qtcsb",
         {Text("strgsmc", 100), Text("strgsdz", 200), Text("strgsdh", 50), Text("strqtxx", 200), Num("dyfs"),
          Num("dleft"), Num("dyetx"), Num("dxhjezjf"), Text("strkz", 4)}},
        {"fy_tsb", {Auto("iid"), Key("sjmc", 100)}},
        {"fy_fydqtsxmb",
         {Auto("iid"),
          Key("fykh", 50),
          Text("fyxm", 100),
          Key("sjmc", 100),
          Text("pyzjh", 50),
          Date("dqrq"),
          Text("bzsm", 200),
          {"sfcl", T::Text, 4, "'否'"}}},
        {"jx_xxcxb", {Text("xxcx", 100), Num("sfbz"), Text("bz", 200)}},
        {"jx_clb",
         {Text("cphm", 50), Text("clmc", 100), Text("cx", 100), Text("clys", 50), Text("cjh", 100),
          Text("fdjh", 100), Text("pl", 50), Text("syr", 100), Text("bz", 200), Date("djrq"), Date("gmrq")}},
    };
}

// Columns the screens search and the statistics filter by.
const char *const kIndexes[][2] = {
    {"fy_khkhb", "fykh"},   {"fy_khkhb", "pyzjh"},   {"fy_khkhb", "lxdh"},     {"fy_khkhb", "cphm"},
    {"fy_khkhb", "fyxm"},   {"fy_czb", "jylsh"},     {"fy_czb", "fykh"},       {"fy_czb", "jfrq"},
    {"fy_sffsb", "jylsh"},  {"fy_sffsb", "fykh"},    {"fy_sffsb", "drq"},      {"fy_csxhxmb_bak", "fykh"},
    {"fy_gsb", "fykh"},     {"fy_hkb", "fykh"},      {"fy_tkb", "tkrq"},       {"fy_zdzjeb", "drq"},
    {"fy_spmcszb", "spmc"}, {"fy_spmcszb", "pyzjh"}, {"fy_jhb", "jhrq"},       {"fy_jhb", "spmc"},
    {"fy_tcb", "tcmc"},     {"fy_ygb", "ygxm"},      {"fy_spxhhtsb", "spmc"},  {"fy_xhmxb", "pzhm"},
    {"fy_xhmxb", "fykh"},   {"fy_xhmxb", "drq"},     {"fy_xhmxb", "tsrq"},     {"fy_xhmxb", "spmc"},
    {"fy_xhmxb", "ygxm"},   {"fy_xhhzb", "pzhm"},    {"fy_xhhzb", "fykh"},     {"fy_xhhzb", "drq"},
    {"fy_jfdhb", "fykh"},   {"fy_jfdhb", "drq"},     {"fy_dhspszb", "spmc"},   {"userk", "dm"},
    {"yhqxb", "loginuser"}, {"yhczrz", "drq"},       {"fy_fydqtsxmb", "fykh"}, {"fy_fydqtsxmb", "dqrq"},
};

// Prefix searches ("like :text%") use an index only when it compares without case, as LIKE does;
// key columns do so already, and their own index serves.
const char *const kLikeIndexes[][2] = {{"fy_khkhb", "lxdh"}, {"fy_spmcszb", "pyzjh"}};

#include "data/glossary.inc"

// A linear, case-sensitive search of the glossary. When nothing matches it returns a Gloss whose
// fields are all null, and the callers test .key for that.
Gloss FindGloss(const Gloss *begin, const Gloss *end, const QString &key) {
    const Gloss *found =
        std::find_if(begin, end, [&](const Gloss &g) { return key == QLatin1String(g.key); });
    return found == end ? Gloss{nullptr, nullptr, nullptr} : *found;
}

QString TypeSql(const ColumnDef &c, bool server) {
    switch (c.type) {
        case T::Auto:
            // On SQLite, INTEGER PRIMARY KEY makes iid the alias of the table's rowid, which the
            // trigram index's content_rowid='iid' reads.
            return server ? QStringLiteral("BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY")
                          : QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
        case T::Key:
            // citext compares as lower(); with the database's character type "C" that folds ASCII
            // letters only, as SQLite's NOCASE does.
            if (server) return QStringLiteral("CITEXT");
            // On SQLite a key is declared like plain text; ColumnSql then adds COLLATE NOCASE.
            [[fallthrough]];
        case T::Text:
            return c.width ? QStringLiteral("VARCHAR(%1)").arg(c.width) : QStringLiteral("TEXT");
        // Counts and money alike are doubles on both engines; only a Decimal column is exact.
        case T::Number:
            return QStringLiteral("DOUBLE PRECISION");
        case T::Date:
            // Dates and moments are text on both engines, so that they compare alike.
            return server ? QStringLiteral("TEXT") : QStringLiteral("DATE");
        case T::DateTime:
            // Moments are text on a server for the same reason as dates.
            return server ? QStringLiteral("TEXT") : QStringLiteral("DATETIME");
        case T::Decimal:
            // Same type on both engines; only userk.yfjejx uses it.
            return QStringLiteral("DECIMAL(19,4)");
    }
    return {};
}

QString ColumnSql(Tdbhouse &db, const ColumnDef &c) {
    // NOCASE is added only for SQLite keys, because a server key is already CITEXT.
    return ColumnSql(QLatin1String(c.name), TypeSql(c, db.IsServer()), c.type == T::Key && !db.IsServer(),
                     c.defaultSql ? QString::fromUtf8(c.defaultSql) : QString());
}

// Tests the column type, not the name: yhczrz's Auto column, yhid, also counts as an iid here.
bool HasIid(const TableDef &t) {
    return std::any_of(t.columns.begin(), t.columns.end(),
                       [](const ColumnDef &c) { return c.type == T::Auto; });
}

// What SQLite has built in and a server lacks: round() of a double and total().
void CreateServerFunctions(Tdbhouse &db) {
    // The extension must exist before any table with a CITEXT column is created, which is why
    // BuildSchema runs this first.
    db.Exec(QStringLiteral("create extension if not exists citext"));
    // round(numeric, int) exists on PostgreSQL but round(double precision, int) does not; the cast
    // makes round(x, 2) work on double columns. STRICT makes a null argument give a null result.
    db.Exec(
        QStringLiteral("create function round(double precision, integer) returns double precision "
                       "language sql immutable strict as 'select round($1::numeric, $2)::double precision'"));
    // initcond '0' makes total() of no rows give 0 rather than null, as SQLite's total() does,
    // while sum() gives null.
    db.Exec(
        QStringLiteral("create aggregate total(double precision) (sfunc = float8pl, stype = float8, "
                       "initcond = '0')"));
}
}  // namespace

// Builds the parts in the order name, type, collation, default. For example, Key("fykh", 50) on
// SQLite gives "fykh VARCHAR(50) COLLATE NOCASE", and Num("fyzjf", "0") gives "fyzjf DOUBLE
// PRECISION DEFAULT 0".
QString ColumnSql(const QString &name, const QString &type, bool withoutCase, const QString &defaultSql) {
    QString sql = name + ' ' + type;
    if (withoutCase) sql += QStringLiteral(" COLLATE NOCASE");
    if (!defaultSql.isEmpty()) sql += QStringLiteral(" DEFAULT ") + defaultSql;
    return sql;
}

// The text always begins with exactly "create table"; CreateTable relies on those twelve
// characters when it makes a temporary table.
QString CreateTableSql(const QString &table, const QStringList &columns) {
    return QStringLiteral("create table %1 (%2)").arg(table, columns.join(QStringLiteral(", ")));
}

int StoredApplicationId(Tdbhouse &db) {
    // An SQLite file that was never stamped answers 0.
    if (!db.IsServer()) return db.Scalar(QStringLiteral("PRAGMA application_id")).toInt();
    // The table's existence is checked first, so a server database that was never stamped answers
    // 0 instead of raising an error.
    if (db.Scalar(QStringLiteral("select to_regclass('tessaly_schema') is not null")).toBool())
        return db.Scalar(QStringLiteral("select application_id from tessaly_schema")).toInt();
    return 0;
}

bool ServerHoldsTables(Tdbhouse &db) {
    // Any table in the current schema counts, whether or not it belongs to this program.
    return db.Scalar(QStringLiteral("select count(*) from pg_tables where schemaname = current_schema()"))
               .toInt() > 0;
}

// On a server this expects tessaly_schema to exist; StampDatabase creates it.
int StoredVersion(Tdbhouse &db) {
    return db
        .Scalar(db.IsServer() ? QStringLiteral("select user_version from tessaly_schema")
                              : QStringLiteral("PRAGMA user_version"))
        .toInt();
}

void StoreVersion(Tdbhouse &db, int version) {
    db.Exec(db.IsServer() ? QStringLiteral("update tessaly_schema set user_version=%1").arg(version)
                          : QStringLiteral("PRAGMA user_version=%1").arg(version));
}

void StampDatabase(Tdbhouse &db, int version) {
    // The row is inserted with version 0 before StoreVersion runs, because StoreVersion's update
    // changes nothing on an empty table.
    if (db.IsServer()) {
        db.Exec(QStringLiteral("create table tessaly_schema(application_id integer, user_version integer)"));
        db.Exec(QStringLiteral("insert into tessaly_schema values(%1, 0)").arg(kApplicationId));
    } else {
        db.Exec(QStringLiteral("PRAGMA application_id=%1").arg(kApplicationId));
    }
    StoreVersion(db, version);
}

// The column type for key text in SQL written by hand, so that it compares without case the way
// Key columns do.
QString KeyTextType(Tdbhouse &db) {
    return db.IsServer() ? QStringLiteral("citext") : QStringLiteral("text collate nocase");
}

const std::vector<TableDef> &Tables() {
    // Built on the first call and then shared; C++ guarantees that a function-local static is
    // initialized only once.
    static const std::vector<TableDef> tables = BuildTables();
    return tables;
}

// The name must match exactly, case included; an unknown table throws DbError with an empty first
// argument.
const TableDef &Table(const QString &name) {
    for (const TableDef &t : Tables())
        if (name == QLatin1String(t.name)) return t;
    throw DbError(QString(), name, QStringLiteral("unknown table"));
}

// A column the table does not declare also answers false.
bool IsKeyColumn(const TableDef &table, const QString &column) {
    for (const ColumnDef &c : table.columns)
        if (column == QLatin1String(c.name)) return c.type == T::Key;
    return false;
}

// Names come in declared order. Only a column literally named iid is dropped when withIid is
// false, so yhczrz's yhid is always kept. An unknown table throws, through Table.
QStringList ColumnNames(const QString &table, bool withIid) {
    QStringList names;
    for (const ColumnDef &c : Table(table).columns)
        if (withIid || QLatin1String(c.name) != QLatin1String("iid")) names << QLatin1String(c.name);
    return names;
}

// The internal name of each top menu and entry is paired with its caption; InsertBuiltInRows
// copies these pairs into fcd, scd and yhqxb.
const std::vector<TopMenuDef> &MainMenuDefs() {
    static const std::vector<TopMenuDef> menus = {
        {"m_jcsjgl",
         "基础数据管理",
         {{"s_fyksz", "会员卡设置"},
          {"s_spsz", "商品设置"},
          {"s_yggl", "员工管理"},
          {"s_qtsz", "其它设置"},
          {"s_tc", "套餐设置"},
          {"s_dyzl", "导入商品和会员资料"}}},
        {"m_fykgl", "会员管理", {{"s_fygl", "会员管理"}, {"s_fyxh", "会员消费"}}},
        {"m_fycxtj",
         "会员查询统计",
         {{"s_fyqktj", "会员情况统计"},
          {"s_fycztj", "会员充值统计"},
          {"s_spkctj", "库存商品统计"},
          {"s_zhtj", "综合统计"},
          {"s_fyxhtj", "会员消费统计(员工服务统计)"},
          {"s_dhsptj", "兑换商品统计"},
          {"s_spxhtj", "商品消费统计"},
          {"s_ycstj", "会员余次数统计"},
          {"N5", "充值明细查询"},
          {"s_czfz", "储值负债"},
          {"s_xhjezxj", "消费金额转现金查询"}}},
        {"m_gsgl", "交班管理", {{"s_fygs", "交班统计"}, {"s_fygsqx", "开始交班"}}},
        {"m_czygl",
         "操作员管理",
         {{"s_xzczy", "编辑操作员"}, {"s_czysqgl", "操作员授权管理"}, {"s_czyrzcx", "操作员登录日志查询"}}},
        {"m_xtwh",
         "系统维护",
         {{"s_sjbf", "数据备份和恢复"}, {"s_csh", "系统初始化"}, {"s_zhhd", "账目核对"}}},
        {"About", "在线帮助", {{"N9", "软件操作帮助"}, {"N4", "在线帮助"}}},
    };
    return menus;
}

// The password the admin operator starts with; InsertBuiltInRows stores only its hash.
QString FactoryPassword() {
    return QStringLiteral("8888");
}

const QStringList &WorkTables() {
    static const QStringList tables = {QStringLiteral("fy_xhmxlsb"), QStringLiteral("fy_csxhxmb"),
                                       QStringLiteral("fy_jfdhlsb")};
    return tables;
}

// Table, column and default text go into the statement unquoted, taken from the definitions above.
void CreateTable(Tdbhouse &db, const TableDef &t, bool temporary) {
    QStringList cols;
    for (const ColumnDef &c : t.columns) cols << ColumnSql(db, c);
    // SQLite numbers every row; on a server the tables without iid number theirs so, for the lists
    // that show rows in the order they were entered.
    if (db.IsServer() && !HasIid(t)) cols << QStringLiteral("rowid BIGINT GENERATED BY DEFAULT AS IDENTITY");
    QString sql = CreateTableSql(QLatin1String(t.name), cols);
    // Replaces those first twelve characters, "create table", with "create temp table".
    if (temporary) sql.replace(0, 12, QStringLiteral("create temp table"));
    db.Exec(sql);
}

// The added column gets the same type, collation and default as one created with a new table. A
// name the table does not declare throws DbError before any SQL runs.
void AddColumn(Tdbhouse &db, const QString &table, const QString &column) {
    for (const ColumnDef &c : Table(table).columns)
        if (column == QLatin1String(c.name)) {
            db.Exec(QStringLiteral("alter table %1 add column %2").arg(table, ColumnSql(db, c)));
            return;
        }
    throw DbError(QString(), table, QStringLiteral("unknown column ") + column);
}

// Order matters: the server functions and citext come before the tables, and the tables come
// before their indexes. Plain indexes are named ix_<table>_<column>, for example ix_fy_khkhb_fykh.
void BuildSchema(Tdbhouse &db) {
    if (db.IsServer()) CreateServerFunctions(db);
    for (const TableDef &t : Tables()) CreateTable(db, t);
    for (const auto &ix : kIndexes)
        db.Exec(QStringLiteral("create index ix_%1_%2 on %1(%2)")
                    .arg(QLatin1String(ix[0]), QLatin1String(ix[1])));
    // A server's ILIKE uses no ordinary index.
    if (!db.IsServer())
        for (const auto &ix : kLikeIndexes)
            db.Exec(QStringLiteral("create index lx_%1_%2 on %1(%2 collate nocase)")
                        .arg(QLatin1String(ix[0]), QLatin1String(ix[1])));
    BuildCounterIndexes(db);
    BuildStatisticsIndexes(db);
    BuildRankingIndex(db);
    BuildLiabilityIndexes(db);
    BuildOperatorKeys(db);
    BuildLedgerIndexes(db);
}

void BuildStatisticsIndexes(Tdbhouse &db) {
    // The takings of a range, of the whole shop or of one operator, and the top-ups of a range.
    db.Exec(QStringLiteral("create index ix_fy_sffsb_sj on fy_sffsb(sj)"));
    db.Exec(QStringLiteral("create index ix_fy_sffsb_czy_sj on fy_sffsb(czy,sj)"));
    db.Exec(QStringLiteral("create index ix_fy_czb_jfsj on fy_czb(jfsj)"));
}

void BuildRankingIndex(Tdbhouse &db) {
    // The member ranking sums a year of lines per card: read from the index alone, in the days'
    // order, the lines' rows are never visited.
    db.Exec(QStringLiteral("create index ix_fy_xhmxb_rank on fy_xhmxb(drq,fykh,fydj,sl,xhcs,hjje)"));
}

void BuildLiabilityIndexes(Tdbhouse &db) {
    // Lets the changes of counts and points be read by moment.
    db.Exec(QStringLiteral("create index ix_fy_bdjlb_sj on fy_bdjlb(sj)"));
    // The uses of prepaid counts are few among the lines: a partial index finds them by day.
    db.Exec(QStringLiteral("create index ix_fy_xhmxb_uses on fy_xhmxb(drq,spmc,fykh,xhcs,sj) where xhcs<>0"));
    // Day-first, so a range of days is found in order, with each card's money columns held in the
    // index.
    db.Exec(QStringLiteral("create index ix_fy_xhhzb_drq_money on fy_xhhzb(drq,fykh,ckje,sdjf,sj)"));
    db.Exec(QStringLiteral("create index ix_fy_czb_jfrq_money on fy_czb(jfrq,ckbz,fykh,kxhje,ckje,jylsh)"));
    // Finds the changes that belong to one transaction number.
    db.Exec(QStringLiteral("create index ix_fy_bdjlb_jylsh on fy_bdjlb(jylsh)"));
}

void BuildLedgerIndexes(Tdbhouse &db) {
    // The audit sums each card's changes and conversions.
    db.Exec(QStringLiteral("create index ix_fy_bdjlb_fykh on fy_bdjlb(fykh)"));
    db.Exec(QStringLiteral("create index ix_fy_zdzjeb_fykh on fy_zdzjeb(fykh)"));
}

// yhqxb has no Auto column, so on a server this rowid is the one CreateTable added. The duplicates
// must go before the unique index is created, or creating it fails.
void BuildOperatorKeys(Tdbhouse &db) {
    // One right per operator and entry; duplicates an older program wrote go first.
    db.Exec(
        QStringLiteral("delete from yhqxb where rowid not in (select min(rowid) from yhqxb group by "
                       "loginuser,funcename)"));
    db.Exec(QStringLiteral("create unique index ux_yhqxb on yhqxb(loginuser,funcename)"));
    // Codes and numbers are unique; a file already holding twins keeps them (the window refuses
    // new ones) rather than failing to open.
    for (const char *column : {"dm", "userid"})
        if (db.Scalar(QStringLiteral(
                          "select count(*) from (select %1 from userk group by %1 having count(*)>1) d")
                          .arg(QLatin1String(column)))
                .toInt() == 0)
            db.Exec(
                QStringLiteral("create unique index ux_userk_%1 on userk(%1)").arg(QLatin1String(column)));
    // The reminder check at every login: due follow-ups and today's birthdays by index.
    db.Exec(QStringLiteral("create index ix_fy_xhmxb_followup on fy_xhmxb(sftsjl,sfcl,tsrq)"));
    db.Exec(QStringLiteral("create index ix_fy_khkhb_csrq on fy_khkhb(csrq)"));
}

namespace {
// SQLite only. An external-content fts5 table keeps no copy of the text and reads fy_khkhb through
// iid.
void BuildContainsIndex(Tdbhouse &db) {
    // The counter's lookup finds members whose initials or plate contain the text: a trigram
    // index serves that without reading every member. Triggers keep it in step with fy_khkhb.
    db.Exec(
        QStringLiteral("create virtual table fy_khkhb_fts using fts5(pyzjh, cphm, content='fy_khkhb', "
                       "content_rowid='iid', tokenize='trigram')"));
    // An external-content index must be told the old values exactly in order to remove an entry,
    // hence the 'delete' command with old.pyzjh and old.cphm.
    const QString remove = QStringLiteral(
        "insert into fy_khkhb_fts(fy_khkhb_fts,rowid,pyzjh,cphm) values('delete',old.iid,old.pyzjh,"
        "old.cphm);");
    const QString add =
        QStringLiteral("insert into fy_khkhb_fts(rowid,pyzjh,cphm) values(new.iid,new.pyzjh,new.cphm);");
    db.Exec(QStringLiteral("create trigger fy_khkhb_fts_ai after insert on fy_khkhb begin %1 end").arg(add));
    db.Exec(
        QStringLiteral("create trigger fy_khkhb_fts_ad after delete on fy_khkhb begin %1 end").arg(remove));
    // The trigger fires only when iid, pyzjh or cphm changes, and it removes the old entry before
    // adding the new one.
    db.Exec(QStringLiteral(
                "create trigger fy_khkhb_fts_au after update of iid,pyzjh,cphm on fy_khkhb begin %1 %2 end")
                .arg(remove, add));
    // The triggers only see later changes, so rebuild indexes the members that already exist.
    db.Exec(QStringLiteral("insert into fy_khkhb_fts(fy_khkhb_fts) values('rebuild')"));
}
}  // namespace

void BuildCounterIndexes(Tdbhouse &db) {
    // A server has no trigram index: its lookup reads the members (ILIKE).
    if (!db.IsServer()) BuildContainsIndex(db);
    // A card's totals are summed from the index alone, however long its history (the walk-in's).
    db.Exec(QStringLiteral("create index ix_fy_xhhzb_fykh_totals on fy_xhhzb(fykh,ssje,xhcs,sdjf)"));
}

void InsertParameterRow(Tdbhouse &db) {
    // insert … select … where not exists writes the row only when fy_qtcsb is empty, so running
    // this again never adds a second parameter row.
    db.Exec(QStringLiteral(
                "insert into fy_qtcsb(strgsmc,strgsdz,strgsdh,strqtxx,dyfs,dleft,dyetx,dxhjezjf,strkz) "
                "select :mc,:dz,:dh,:qt,1,0,50,100,'是' where not exists(select 1 from fy_qtcsb)"),
            {{"mc", QStringLiteral("本店名称（请在其它设置中修改）")},
             {"dz", QStringLiteral("本店地址")},
             {"dh", QStringLiteral("本店电话")},
             {"qt", QStringLiteral("欢迎再次光临！")}});
}

// The walk-in card 0000 is tied to the level 无卡客户 (discounts of 1) and the offer 无优惠 (ckyhl 1),
// both inserted just before it.
void InsertBuiltInRows(Tdbhouse &db) {
    // One reading of the clock, so the card's drq and sj agree.
    const QDateTime now = Now();
    db.Exec(QStringLiteral("insert into fy_zzszb(jbmc,fwzk,cpzk,jfstart,jfend) values(:jbmc,1,1,0,0)"),
            {{"jbmc", QStringLiteral("无卡客户")}});
    db.Exec(QStringLiteral("insert into fy_yhfsszb(yhmc,yhzl,ckyhl,ljxhje,zhje,yhsm) "
                           "values(:yhmc,:yhzl,1,0,0,:yhsm)"),
            {{"yhmc", QStringLiteral("无优惠")},
             {"yhzl", QStringLiteral("无优惠")},
             {"yhsm", QStringLiteral("可消费金额=所付金额X1")}});
    db.Exec(QStringLiteral(
                "insert into fy_khkhb(fykh,fyxm,fydj,fymm,fyzk,yhfs,yhfssm,ckje,kxhje,fyjf,sfky,sfzzsj,xslc,"
                "drq,sj,pyzjh) "
                "values('0000',:fyxm,:fydj,'',1,:yhfs,:yhfssm,0,0,0,'是','否','0',:drq,:sj,:pyzjh)"),
            {{"fyxm", QStringLiteral("散客")},
             {"fydj", QStringLiteral("无卡客户")},
             {"yhfs", QStringLiteral("无优惠")},
             {"yhfssm", QStringLiteral("可消费金额=所付金额X1")},
             {"drq", now.date()},
             {"sj", now},
             {"pyzjh", PinyinInitials(QStringLiteral("散客"))}});
    db.Exec(QStringLiteral("insert into fy_gsb(fykh,fyxm,gsbz,gsrq) values('0000',:fyxm,'否','')"),
            {{"fyxm", QStringLiteral("散客")}});
    db.Exec(QStringLiteral("insert into fy_splbszb(lbmc) values(:lbmc)"),
            {{"lbmc", QStringLiteral("服务类")}});
    InsertParameterRow(db);
    // The admin row's grant1 is empty; its rights are written to yhqxb below.
    db.Exec(QStringLiteral("insert into userk(dm,loginuser,pd,grant1,userid,yfjejx) "
                           "values('admin',:name,:pd,'','001',0)"),
            {{"name", QStringLiteral("系统管理员")}, {"pd", HashPassword(FactoryPassword())}});
    // Admin is granted every top menu and every entry, so every right in scd has a row for admin
    // in yhqxb.
    for (const TopMenuDef &m : MainMenuDefs()) {
        const Params top = {{"e", QString::fromUtf8(m.name)}, {"c", QString::fromUtf8(m.caption)}};
        db.Exec(QStringLiteral("insert into fcd(ownerename,ownercname) values(:e,:c)"), top);
        db.Exec(QStringLiteral("insert into yhqxb(loginuser,funcename,funccname) values('admin',:e,:c)"),
                top);
        for (const MenuEntryDef &e : m.entries) {
            const Params entry = {{"o", QString::fromUtf8(m.name)},
                                  {"e", QString::fromUtf8(e.name)},
                                  {"c", QString::fromUtf8(e.caption)}};
            db.Exec(QStringLiteral("insert into scd(ownerename,funcename,funccname) values(:o,:e,:c)"),
                    entry);
            // Only e and c are passed, because this statement has no :o parameter.
            db.Exec(QStringLiteral("insert into yhqxb(loginuser,funcename,funccname) values('admin',:e,:c)"),
                    {entry[1], entry[2]});
        }
    }
}

Gloss TableGloss(const QString &table) {
    return FindGloss(std::begin(kTableGlosses), std::end(kTableGlosses), table);
}

// A gloss written for table.column comes before the gloss for the bare column name.
Gloss ColumnGloss(const QString &table, const QString &column) {
    const Gloss own =
        FindGloss(std::begin(kColumnGlossesByTable), std::end(kColumnGlossesByTable), table + u'.' + column);
    return own.key ? own : FindGloss(std::begin(kColumnGlosses), std::end(kColumnGlosses), column);
}

// Lists tables and columns with no gloss, then each gloss key that names a column no table
// declares.
QStringList GlossaryGaps() {
    QStringList gaps;
    QSet<QString> names, qualified;
    for (const TableDef &t : Tables()) {
        if (!TableGloss(QLatin1String(t.name)).key) gaps << QLatin1String(t.name);
        for (const ColumnDef &c : t.columns) {
            const QString column = QLatin1String(c.name);
            names << column;
            qualified << QLatin1String(t.name) + u'.' + column;
            if (!ColumnGloss(QLatin1String(t.name), column).key)
                gaps << QLatin1String(t.name) + u'.' + column;
        }
    }
    for (const Gloss &g : kColumnGlosses)
        if (!names.contains(QLatin1String(g.key)))
            gaps << QStringLiteral("no column %1").arg(QLatin1String(g.key));
    for (const Gloss &g : kColumnGlossesByTable)
        if (!qualified.contains(QLatin1String(g.key)))
            gaps << QStringLiteral("no column %1").arg(QLatin1String(g.key));
    return gaps;
}
