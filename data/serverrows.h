#pragma once
// Statements on a PostgreSQL server sent through libpq on the driver's own connection. Qt's driver
// sends every execution as text with the values written into it and turns every cell into a
// QVariant; a counter's lookups took half as long again as the statements themselves.

#include <memory>

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

class RowStore;
struct pg_conn;
struct pg_result;

// A statement written for SQLite (":name" or "?1" parameters) as the server takes it: its text
// with "$1"..., and the name of each parameter in their numbering ("1" for "?1"; a name used twice
// is two parameters).
struct ServerStatement {
    QByteArray text;
    QStringList names;
};
ServerStatement ServerStatementFor(const QString &sql);

// The outcome of one statement: its rows, or the server's message.
class ServerResult {
  public:
    explicit ServerResult(pg_result *result);
    ~ServerResult();
    ServerResult(const ServerResult &) = delete;
    ServerResult &operator=(const ServerResult &) = delete;
    bool Failed() const;
    QString Error() const;
    QStringList FieldNames() const;
    int Rows() const;
    int Affected() const;
    QVariant Value(int row, int column) const;
    // Appends every row, each cell as its type.
    void ReadRows(RowStore &rows) const;

  private:
    pg_result *result_;
};

// The statements one connection has prepared on the server, each prepared once and then run with
// its values sent apart from its text.
class ServerStatements {
  public:
    explicit ServerStatements(pg_conn *connection) : connection_(connection) {}
    using Values = QList<std::pair<QString, QVariant>>;
    // Runs `sql` with `values` (bound by name); a result that failed says why.
    std::unique_ptr<ServerResult> Run(const QString &sql, const Values &values);

  private:
    pg_conn *connection_;
    QHash<QString, std::pair<QByteArray, QStringList>> prepared_;  // sql: its name and parameters
};
