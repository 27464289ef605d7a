#pragma once
// Tables, indexes and built-in rows of a Tessaly database.

#include <QString>
#include <QStringList>
#include <vector>

class Tdbhouse;

// "TSLY": marks a file as a Tessaly database.
constexpr int kApplicationId = 0x54534C59;
constexpr int kSchemaVersion = 1;

enum class ColumnType { Auto, Text, Number, Date, DateTime, Decimal };

struct ColumnDef {
    const char *name;
    ColumnType type;
    int width = 0;                   // text width where one is declared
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

// Writes a new database with every table, index and built-in row; fails if `path` exists.
// Returns an empty text on success, otherwise the reason.
QString CreateDatabase(const QString &path);
// Creates the schema and built-in rows inside an open, empty database.
void BuildSchema(Tdbhouse &db);
void InsertBuiltInRows(Tdbhouse &db);

bool IsTessalyDatabase(Tdbhouse &db, QString *why);
void ConfigureConnection(Tdbhouse &db);

// The operator "admin" ships with this password; the login hint shows it until it is changed.
QString FactoryPassword();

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
