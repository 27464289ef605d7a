#pragma once
// Tables, indexes and built-in rows of a Tessaly database.

#include <QString>
#include <QStringList>
#include <vector>

class Tdbhouse;

// "TSLY": marks a file as a Tessaly database. Its schema version is in PRAGMA user_version
// (SchemaVersion() in data/upgrades.h); a server keeps both in the table tessaly_schema.
constexpr int kApplicationId = 0x54534C59;
int StoredApplicationId(Tdbhouse &db);  // 0 when the database carries none
int StoredVersion(Tdbhouse &db);
void StoreVersion(Tdbhouse &db, int version);
// Whether a server database already holds tables (ours or another program's).
bool ServerHoldsTables(Tdbhouse &db);
// Marks an empty database as ours at `version`.
void StampDatabase(Tdbhouse &db, int version);

// Key: text that compares without letter case (codes, card numbers, the names the shop types).
enum class ColumnType { Auto, Text, Key, Number, Date, DateTime, Decimal };

struct ColumnDef {
    const char *name;
    ColumnType type;
    int width = 0;                     // text width where one is declared
    const char *defaultSql = nullptr;  // SQL literal of the default, if any
};

struct TableDef {
    const char *name;
    std::vector<ColumnDef> columns;
};

const std::vector<TableDef> &Tables();
const TableDef &Table(const QString &name);
// Column names of a table in their order, optionally without "iid".
QStringList ColumnNames(const QString &table, bool withIid = true);
bool IsKeyColumn(const TableDef &table, const QString &column);

// How the create statements spell a column ("name TYPE[ COLLATE NOCASE][ DEFAULT value]") and a
// table; upgrades rebuild tables with the same words, so old and new files read alike.
QString ColumnSql(const QString &name, const QString &type, bool withoutCase, const QString &defaultSql);
QString CreateTableSql(const QString &table, const QStringList &columns);
// The type of a text column that compares without letter case, for tables a statement makes.
QString KeyTextType(Tdbhouse &db);

// The work tables: rows a counter holds until it settles. Each connection has its own.
const QStringList &WorkTables();
// Creates one table as defined, without its indexes; a temporary one belongs to the connection.
void CreateTable(Tdbhouse &db, const TableDef &t, bool temporary = false);
// Adds a column that the definitions name to an older file's table, spelled as a new file spells it.
void AddColumn(Tdbhouse &db, const QString &table, const QString &column);
// Creates the schema and built-in rows inside an open, empty database.
void BuildSchema(Tdbhouse &db);
// The indexes of the counter's lookups: contains-searches on members' initials and plates, and a
// card's consumption totals.
void BuildCounterIndexes(Tdbhouse &db);
// The indexes of the statistics: payments and top-ups by moment, payments by operator and moment.
void BuildStatisticsIndexes(Tdbhouse &db);
// The covering index of the member ranking: lines by day with their card, level and sums.
void BuildRankingIndex(Tdbhouse &db);
// The indexes of what the shop owes its members: changes by moment, uses of counts and the
// stored-value and points columns of the summaries by day.
void BuildLiabilityIndexes(Tdbhouse &db);
// Unique operator codes, numbers and rights, and the indexes of the reminder check at login.
void BuildOperatorKeys(Tdbhouse &db);
// The indexes of the ledger audit: changes and conversions by card.
void BuildLedgerIndexes(Tdbhouse &db);
void InsertBuiltInRows(Tdbhouse &db);
// The shop parameter row with its built-in values, unless the table holds one.
void InsertParameterRow(Tdbhouse &db);

// The operator "admin" ships with this password; the login hint shows it until it is changed.
QString FactoryPassword();

// The meaning of a table or column: its caption as the screens title it, and a few English words.
struct Gloss {
    const char *key;  // table, column, or "table.column" where a table uses a name in its own sense
    const char *caption;
    const char *english;
};
Gloss TableGloss(const QString &table);
Gloss ColumnGloss(const QString &table, const QString &column);
// Tables and columns without a meaning, and meanings of names no table has; empty when complete.
QStringList GlossaryGaps();

// Menu rights: the top menus and their entries by internal name and caption.
struct MenuEntryDef {
    const char *name;
    const char *caption;
};
struct TopMenuDef {
    const char *name;
    const char *caption;
    std::vector<MenuEntryDef> entries;
};
const std::vector<TopMenuDef> &MainMenuDefs();
