/*
 * Compares a database file's schema with a reference schema read from a new database this program
 * creates. SchemaOf lists every object in sqlite_master except SQLite's own, with its SQL in
 * normalized form and, when asked, each table's columns. OwnSchema builds the reference once in a
 * temporary directory and keeps it for the process. CodeInSchema rejects triggers and views that
 * differ from the reference. SchemaDifference checks all objects in both directions, comparing
 * ordinary tables by their columns and everything else by SQL text.
 */
#include "data/schemacheck.h"

#include <QDir>
#include <QMap>
#include <QTemporaryDir>

#include "data/database.h"
#include "data/dbware.h"
#include "data/schema.h"

namespace {
struct SchemaObject {
    QString type, sql;
    QStringList columns;  // of a table, each "name type notnull default key hidden", sorted
};
using Schema = QMap<QString, SchemaObject>;  // by "type name"

// Collapses runs of whitespace and trims, so SQL that differs only in spacing or line breaks
// compares equal.
QString Normalized(const QString &sql) {
    return sql.simplified();
}

QString Caption(const QString &key) {
    // Splits "index foo" into the type word and the rest; section from field 1 takes every later
    // field, so a name holding spaces stays whole.
    const QString type = key.section(' ', 0, 0), name = key.section(' ', 1);
    const QMap<QString, QString> words{{QStringLiteral("table"), QStringLiteral("表")},
                                       {QStringLiteral("index"), QStringLiteral("索引")},
                                       {QStringLiteral("trigger"), QStringLiteral("触发器")},
                                       {QStringLiteral("view"), QStringLiteral("视图")}};
    // An unknown type keeps its own word, e.g. "table fy_czb" gives 表“fy_czb”.
    return words.value(type, type) + QStringLiteral("“") + name + QStringLiteral("”");
}

// SQLite's own tables (statistics, autoincrement counters) come and go with use.
Schema SchemaOf(Tdbhouse &db, bool withColumns) {
    Schema schema;
    TQuery q(db, QStringLiteral("schema_objects"));
    q.Open(QStringLiteral(
        "select type,name,coalesce(sql,'') from sqlite_master where name not like 'sqlite\\_%' "
        "escape '\\'"));
    for (; !q.Eof(); q.Next()) {
        SchemaObject o{q.Value(q.RecNo(), 0).toString(), Normalized(q.Value(q.RecNo(), 2).toString()), {}};
        const QString name = q.Value(q.RecNo(), 1).toString();
        if (withColumns && o.type == QLatin1String("table")) {
            TQuery c(db, QStringLiteral("schema_columns"));
            c.Open(QStringLiteral("select name,type,\"notnull\",coalesce(dflt_value,''),pk,hidden "
                                  "from pragma_table_xinfo(:t)"),
                   {{"t", name}});
            for (; !c.Eof(); c.Next()) {
                QStringList cells;
                // The six cells follow the select's column order; sorting afterwards means two
                // tables with the same columns in another order count as alike.
                for (int i = 0; i < 6; ++i) cells << c.Value(c.RecNo(), i).toString();
                o.columns << cells.join(' ');
            }
            o.columns.sort();
        }
        schema.insert(o.type + ' ' + name, o);
    }
    return schema;
}

// The schema of a new database of this program, made once.
const Schema &OwnSchema() {
    // Built on first call only; if the reference database cannot be created or opened, an empty
    // schema is cached and both checks then report that no comparison is possible.
    static const Schema schema = [] {
        QTemporaryDir dir;
        const QString path = QDir(dir.path()).filePath(QStringLiteral("reference.db"));
        Tdbhouse db(QStringLiteral("schema_reference"));
        if (!CreateDatabase(path).isEmpty() || !OpenDatabase(db, path)) return Schema();
        return SchemaOf(db, true);
    }();
    return schema;
}

bool RunsCode(const QString &type) {
    return type == QLatin1String("trigger") || type == QLatin1String("view");
}
}  // namespace

QString CodeInSchema(const QString &path) {
    Tdbhouse db(QStringLiteral("schema_peek"));
    QString why;
    // When the file cannot be opened at all, Connect's own message is the answer.
    if (!db.Connect(path, &why)) return why;
    try {
        // The application id is checked first, so a file of another program is rejected before its
        // objects are listed.
        if (StoredApplicationId(db) != kApplicationId) return QStringLiteral("不是本程序的数据库文件");
        const Schema &own = OwnSchema();
        if (own.isEmpty()) return QStringLiteral("无法建立用于比较的数据库结构");
        // Columns are skipped here because only trigger and view SQL is compared.
        const Schema file = SchemaOf(db, false);
        // A trigger or view passes only when the reference holds the same type and name with the
        // same normalized SQL.
        for (auto o = file.cbegin(); o != file.cend(); ++o)
            if (RunsCode(o->type) && (!own.contains(o.key()) || own[o.key()].sql != o->sql))
                return QStringLiteral("文件中有本程序不建立的%1").arg(Caption(o.key()));
    } catch (const DbError &) {
        return QStringLiteral("不是数据库文件，或文件已损坏");
    }
    return {};
}

QString SchemaDifference(Tdbhouse &db) {
    const Schema &own = OwnSchema();
    if (own.isEmpty()) return QStringLiteral("无法建立用于比较的数据库结构");
    const Schema file = SchemaOf(db, true);
    for (auto o = file.cbegin(); o != file.cend(); ++o) {
        if (!own.contains(o.key())) return QStringLiteral("文件中有本程序不建立的%1").arg(Caption(o.key()));
        const SchemaObject &mine = own[o.key()];
        // A table is compared by its columns: one an upgrade widened reads differently but is ours.
        const bool same =
            o->type == QLatin1String("table") && !o->sql.startsWith(QLatin1String("CREATE VIRTUAL"))
                ? o->columns == mine.columns
                : o->sql == mine.sql;
        if (!same) return QStringLiteral("文件中的%1与本程序建立的不同").arg(Caption(o.key()));
    }
    // The first pass already returned on anything extra or changed; this pass catches objects the
    // reference has and the file lacks.
    for (auto o = own.cbegin(); o != own.cend(); ++o)
        if (!file.contains(o.key())) return QStringLiteral("文件中缺少%1").arg(Caption(o.key()));
    return {};
}
