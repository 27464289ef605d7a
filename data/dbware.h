#pragma once
// Data module: the connection, the named query objects and the transaction guard.

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <QAbstractTableModel>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "data/rowstore.h"

class Tdbhouse;

// A failed statement: what ran, what the engine said and which operation it belonged to.
class DbError : public std::runtime_error {
  public:
    DbError(const QString &operation, const QString &statement, const QString &engineMessage);
    QString operation, statement, engineMessage;
    // Text for the user: the operation and the engine's message.
    QString UserText() const;
};

using Params = QList<std::pair<QString, QVariant>>;

// A PostgreSQL database as the settings name it, written as a location in place of a file path:
// "postgresql://user@host:port/database" (no password: that comes from the settings or .pgpass).
QString ServerLocation(const QString &host, const QString &port, const QString &database,
                       const QString &user);
bool IsServerLocation(const QString &path);
// A statement written for SQLite, as a PostgreSQL server needs it.
QString ServerDialect(const QString &sql);

// Dates travel and are stored as "yyyy-MM-dd", moments as "yyyy-MM-dd HH:mm:ss".
QString DateText(const QDate &d);
QString DateTimeText(const QDateTime &t);
QDate DateFromText(const QString &text);
QDateTime DateTimeFromText(const QString &text);
// Text typed into a search box as part of a LIKE pattern that matches it literally: "%", "_" and
// "\" are escaped, and the statement says `like :x escape '\'`.
QString LikeLiteral(const QString &typed);
// Converts QDate/QDateTime values to their stored text; other values pass unchanged.
QVariant ToStorage(const QVariant &v);

class TQueryModel;
class QSqlQuery;
class ServerResult;
class ServerStatements;

enum class PageOrder { Descending, Ascending };

// A query object: SQL text with named parameters; Open() fetches every row (exact record
// count, like a client cursor), ExecSQL() runs a statement. Every failure throws DbError.
class TQuery {
  public:
    TQuery(Tdbhouse &db, const QString &name);
    ~TQuery();
    TQuery(const TQuery &) = delete;
    TQuery &operator=(const TQuery &) = delete;

    const QString &Name() const { return name_; }
    Tdbhouse &Database() const { return db_; }
    void Close();
    void SetSql(const QString &text);  // clears the parameters as well
    void AddSql(const QString &piece);
    QString Sql() const { return sql_; }
    void SetParam(const QString &name, const QVariant &value);
    void SetParams(const Params &params);

    void Open();
    int ExecSQL();  // rows affected
    // Shorthands: SetSql + SetParams + Open/ExecSQL.
    TQuery &Open(const QString &sql, const Params &params = {});
    // Opens the first page of a list too long to read at once (a card's whole history): `sql`
    // orders by `keyField` descending and takes "keyField < :after ... limit :limit" (ascending:
    // "keyField > :after"); the grid asks for the next page as it scrolls (FetchMore), which
    // appends the rows after the last key.
    // A list ordered by another column first (card, then entry) names it `leadField`, ascending
    // only: `sql` takes "(leadField, keyField) > (:lead, :after)".
    TQuery &OpenPaged(const QString &sql, const Params &params, const QString &keyField, int pageSize,
                      PageOrder order = PageOrder::Descending, const QString &leadField = {});
    bool CanFetchMore() const { return active_ && pageSize_ > 0 && morePages_; }
    void FetchMore();
    int ExecSQL(const QString &sql, const Params &params = {});

    bool Active() const { return active_; }
    int RecordCount() const { return rows_.Count(); }
    bool IsEmpty() const { return rows_.Count() == 0; }
    bool Eof() const { return cursor_ >= RecordCount(); }
    void First() { cursor_ = 0; }
    void Next() { ++cursor_; }
    void Last() { cursor_ = RecordCount() - 1; }
    int RecNo() const { return cursor_; }
    void SetRecNo(int row) { cursor_ = row; }
    // Moves to the first row whose `field` equals `value`; false (and no move) when none.
    bool Locate(const QString &field, const QVariant &value);

    const QStringList &FieldNames() const { return fields_; }
    int FieldIndex(const QString &field) const;
    QVariant Field(const QString &field) const;  // current row; throws for an unknown field
    QVariant Value(int row, const QString &field) const;
    QVariant Value(int row, int column) const { return rows_.Cell(row, column); }
    QString AsString(const QString &field) const;
    double AsFloat(const QString &field) const;
    int AsInteger(const QString &field) const;
    QDate AsDate(const QString &field) const;

    // The data source grids bind to ("<name>_s").
    TQueryModel *DataSource();

  private:
    Tdbhouse &db_;
    QString name_;
    QString sql_;
    Params params_;
    QStringList fields_;
    RowStore rows_;
    int cursor_ = 0;
    bool active_ = false;
    QString pageKey_, pageLead_;
    int pageSize_ = 0;  // 0: every row is read at once
    bool morePages_ = false;
    TQueryModel *model_ = nullptr;
    // The last statement stays prepared while its text does not change (rows of a bulk insert).
    std::unique_ptr<QSqlQuery> prepared_;
    QString preparedSql_;
    QSqlQuery &Run();
    friend class TQueryModel;
    friend class Tdbhouse;
};

// Table model over a query's fetched rows; column titles and visibility are set by the grid.
class TQueryModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    explicit TQueryModel(TQuery &q);
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;
    TQuery &Query() const { return q_; }

  private:
    friend class TQuery;

    TQuery &q_;
};

// The names of the data module's query objects.
// clang-format off
#define TESSALY_QUERIES(X) \
    X(qcx) X(qins) X(qfydj) X(qup) X(qyhzl) X(qsplb) X(qdhspsz) X(qspmcsz) \
    X(qts) X(qhts) X(qyg) X(qfykgl) X(qcs) X(qfygl) X(qczcx) X(qsum) \
    X(qy) X(qdcxhsp) X(qxhmxlsb) X(qcsxh) X(qcsxm) X(qxcs) X(qxcsls) X(qtkcx) \
    X(qxhts) X(qsjts) X(qxhmx) X(qxhhz) X(qdhcx) X(userk) X(qed) X(yhgrant) \
    X(qzhje) X(qmm) X(qw) X(qcssum) X(qtcmx) X(qxztc) X(qxzmx) X(qtc) \
    X(qdel) X(qzhtj) X(qtjhz) X(qtjhzmx) X(qtjmx) X(qphb) X(qygfw) X(qdhtj) \
    X(qspzh) X(qspmx) X(qkctj) X(qjhtj) X(qfyqk) X(qfycz) X(qczmx) X(qcstj) \
    X(quserk) X(rzcx) X(qtsxh) X(qtssj) X(qsrcx) X(qbzje)
// clang-format on

// The data module: one connection ("adoacccon") and the shared query objects.
class Tdbhouse {
  public:
    explicit Tdbhouse(const QString &connectionName = QStringLiteral("adoacccon"));
    ~Tdbhouse();
    Tdbhouse(const Tdbhouse &) = delete;
    Tdbhouse &operator=(const Tdbhouse &) = delete;

    // Connects to an existing file or server location, unchecked: OpenDatabase (data/database.h) is
    // how the program opens one. False, with the reason, when the file is missing or the engine
    // refuses it.
    bool Connect(const QString &path, QString *why = nullptr);
    // The password for a server, in place of the settings' one (a shop being copied to a server).
    void SetServerPassword(const QString &password) { password_ = password; }
    // The password this connection was opened with, for the server's client tools.
    QString ServerPassword() const { return db_.password(); }
    // Whether the connection is to a PostgreSQL server rather than a SQLite file.
    bool IsServer() const { return server_; }
    // The name that reaches the shared table `table` past this connection's own table of the same name.
    QString SharedTable(const QString &table);
    void Close();
    bool IsOpen() const;
    QString Path() const { return path_; }
    QSqlDatabase &adoacccon() { return db_; }

    // One-off statements without a named query object.
    QVariant Scalar(const QString &sql, const Params &params = {});
    int Exec(const QString &sql, const Params &params = {});

    // Whether a Transaction guard is open on this connection.
    bool InTransaction() const { return depth_ > 0; }
    // Name of the operation in progress, carried into DbError.
    QString CurrentOperation() const { return operation_; }

    // Test seam: the n-th statement run from now on fails as a full disk would make it fail
    // (0: none). StatementsRun counts the statements since.
    void FailStatement(int n) {
        failAt_ = n;
        run_ = 0;
    }
    int StatementsRun() const { return run_; }
    // Every statement passes here just before it runs.
    void BeforeStatement(const QString &sql);

#define TESSALY_DECLARE_QUERY(n) TQuery n{*this, QStringLiteral(#n)};
    TESSALY_QUERIES(TESSALY_DECLARE_QUERY)
#undef TESSALY_DECLARE_QUERY

  private:
    friend class Transaction;
    friend class TQuery;
    void RawExec(const QString &sql);
    // The statement as this connection's engine needs it (the same text for SQLite).
    QString Dialect(const QString &sql) const;
    // Runs a statement on the server through libpq; throws DbError with the server's message.
    std::unique_ptr<ServerResult> RunOnServer(const QString &sql, const Params &params);
    std::unique_ptr<ServerStatements> serverStatements_;
    // One-off statements stay prepared for the life of the connection.
    QSqlQuery &Prepared(const QString &sql, const Params &params);
    std::unique_ptr<QHash<QString, QSqlQuery>> statements_;
    QString connectionName_;
    QString path_;
    bool server_ = false;
    std::optional<QString> password_;
    QString sharedSchema_;
    QSqlDatabase db_;
    int depth_ = 0;
    int failAt_ = 0, run_ = 0;
    bool doomed_ = false;
    QString operation_;
};

// All statements of one operation or none. Nests: only the outermost guard begins (with the
// write lock taken, so serials computed inside stay unique) and commits. Without commit()
// the destructor rolls back.
class Transaction {
  public:
    // Read: a consistent view for reading only, which takes no write lock (writers go on).
    enum class Lock { Write, Read };
    Transaction(Tdbhouse &db, const QString &operation, Lock lock = Lock::Write);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    void commit();

  private:
    Tdbhouse &db_;
    QString previousOperation_;
    bool done_ = false;
};

// The program's data module.
extern Tdbhouse *dbhouse;
