/*
 * Wraps Qt SQL so the same calls run on a SQLite file or a PostgreSQL server, and adds error, date
 * and text helpers. A TQuery holds its SQL and named parameters, runs them through its Tdbhouse,
 * and copies every result row into a RowStore; TQueryModel shows that store to Qt views and pulls
 * further pages through TQuery::FetchMore. Tdbhouse owns the connection, its cached prepared
 * statements and the transaction state (depth_, doomed_, operation_) that Transaction guards
 * change on entry, commit and exit. Each statement passes through BeforeStatement, which counts
 * it.
 */
#include "data/dbware.h"

#include <limits>

#include <cstring>

#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUrl>

#include "core/Global.h"
#include "data/rowstore.h"
#include "data/serverrows.h"
#include "data/sqliterows.h"

// Starts null; no code in this file assigns it.
Tdbhouse *dbhouse = nullptr;

namespace {
// The key of the server-wide write lock ("TSLY").
constexpr qint64 kApplicationLock = 0x54534C59;
}  // namespace

// what() reads "operation: engine message [statement]"; the three parts are also kept apart so
// UserText can leave the SQL out.
DbError::DbError(const QString &op, const QString &stmt, const QString &engine)
    : std::runtime_error(QStringLiteral("%1: %2 [%3]").arg(op, engine, stmt).toStdString()),
      operation(op),
      statement(stmt),
      engineMessage(engine) {}

QString DbError::UserText() const {
    // A DbError raised with no current operation still gets a generic operation name in the user's
    // text.
    const QString what = operation.isEmpty() ? QStringLiteral("数据库操作") : operation;
    return QStringLiteral("%1失败，数据未保存。\n%2").arg(what, engineMessage);
}

// Backslash is escaped first, so the backslashes added for % and _ are not doubled: "5%_a\b"
// becomes "5\%\_a\\b". Only works in a LIKE that names backslash as its ESCAPE character.
QString LikeLiteral(const QString &typed) {
    QString escaped = typed;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('%'), QStringLiteral("\\%"));
    escaped.replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return escaped;
}

// An invalid date gives an empty text, not a formatted placeholder.
QString DateText(const QDate &d) {
    return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

QString DateTimeText(const QDateTime &t) {
    return t.isValid() ? t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString();
}

// Only the first ten characters are read, so a stored date-time text yields its date part.
QDate DateFromText(const QString &text) {
    return QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
}

QDateTime DateTimeFromText(const QString &text) {
    QDateTime t = QDateTime::fromString(text.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // A date-only text falls back to midnight of that day; a text with no valid date gives an
    // invalid QDateTime.
    if (!t.isValid()) t = QDateTime(DateFromText(text), QTime(0, 0));
    return t;
}

// Dates are stored as the same text DateText writes, so stored values sort and compare as text; an
// invalid date becomes a null string-typed value, so the bound parameter is NULL rather than empty
// text.
QVariant ToStorage(const QVariant &v) {
    switch (v.typeId()) {
        case QMetaType::QDate: {
            const QDate d = v.toDate();
            return d.isValid() ? QVariant(DateText(d)) : QVariant(QMetaType(QMetaType::QString));
        }
        case QMetaType::QDateTime: {
            const QDateTime t = v.toDateTime();
            return t.isValid() ? QVariant(DateTimeText(t)) : QVariant(QMetaType(QMetaType::QString));
        }
        default:
            return v;
    }
}

// Empty host and port fall back to localhost and 5432. No password goes into the text; Connect
// supplies it separately.
QString ServerLocation(const QString &host, const QString &port, const QString &database,
                       const QString &user) {
    QUrl url;
    url.setScheme(QStringLiteral("postgresql"));
    url.setHost(host.isEmpty() ? QStringLiteral("localhost") : host);
    url.setPort(port.isEmpty() ? 5432 : port.toInt());
    url.setPath(QLatin1Char('/') + database);
    url.setUserName(user);
    return url.toString();
}

// Only this exact lowercase prefix counts; any other text is treated as a file path.
bool IsServerLocation(const QString &path) {
    return path.startsWith(QStringLiteral("postgresql://"));
}

// ---------------------------------------------------------------- TQuery

namespace {
// Every row of an executed select, straight from SQLite where the driver allows it; the error
// text, empty when all went well.
QString FetchRows(QSqlQuery &q, int columns, RowStore &rows) {
    QString error;
    // ReadSqliteRows returns true when it has read the rows itself, with any error in `error`;
    // otherwise each row is copied column by column through QSqlQuery.
    if (ReadSqliteRows(q, rows, &error)) return error;
    while (q.next()) {
        rows.BeginRow(columns);
        for (int i = 0; i < columns; ++i) rows.AddVariant(q.value(i));
        rows.EndRow();
    }
    return q.lastError().isValid() ? q.lastError().text() : QString();
}
}  // namespace

TQuery::TQuery(Tdbhouse &db, const QString &name) : db_(db), name_(name) {}

TQuery::~TQuery() {
    delete model_;
}

QSqlQuery &TQuery::Run() {
    // The prepared statement is kept while the SQL text is unchanged; SetSql or AddSql changing
    // sql_ forces a new prepare. Parameters are bound again on every call.
    if (!prepared_ || preparedSql_ != sql_) {
        prepared_ = std::make_unique<QSqlQuery>(db_.adoacccon());
        prepared_->setForwardOnly(true);
        preparedSql_ = sql_;
        if (!prepared_->prepare(db_.Dialect(sql_))) {
            const QString error = prepared_->lastError().text();
            // A statement that failed to prepare is dropped, so the next call prepares again
            // instead of reusing a broken one.
            prepared_.reset();
            throw DbError(db_.CurrentOperation(), sql_, error);
        }
    }
    QSqlQuery &q = *prepared_;
    for (const auto &p : params_) q.bindValue(QLatin1Char(':') + p.first, ToStorage(p.second));
    db_.BeforeStatement(sql_);
    if (!q.exec()) throw DbError(db_.CurrentOperation(), sql_, q.lastError().text());
    return q;
}

// Clearing happens between beginResetModel and endResetModel, so an attached view never reads
// half-cleared rows. The prepared statement is kept.
void TQuery::Close() {
    if (model_) model_->beginResetModel();
    fields_.clear();
    rows_.Clear();
    cursor_ = 0;
    active_ = false;
    if (model_) model_->endResetModel();
}

void TQuery::SetSql(const QString &text) {
    sql_ = text;
    // SetSql drops the old parameters; AddSql keeps them.
    params_.clear();
}

void TQuery::AddSql(const QString &piece) {
    sql_ += piece;
}

void TQuery::SetParam(const QString &name, const QVariant &value) {
    // A name already set is overwritten in place, so params_ never holds a name twice.
    for (auto &p : params_)
        if (p.first == name) {
            p.second = value;
            return;
        }
    params_.append({name, value});
}

void TQuery::SetParams(const Params &params) {
    for (const auto &p : params) SetParam(p.first, p.second);
}

TQuery &TQuery::OpenPaged(const QString &sql, const Params &params, const QString &keyField, int pageSize,
                          PageOrder order, const QString &leadField) {
    SetSql(sql);
    SetParams(params);
    // Keyset paging: the SQL must use :after and :limit (and :lead when leadField is given). The
    // first :after sits past the end of the key's range in the sort direction, so the first page
    // starts at the edge.
    SetParam(QStringLiteral("after"), order == PageOrder::Descending ? std::numeric_limits<qint64>::max()
                                                                     : std::numeric_limits<qint64>::min());
    // Every text sorts after the empty one.
    if (!leadField.isEmpty()) SetParam(QStringLiteral("lead"), QString(""));
    SetParam(QStringLiteral("limit"), pageSize);
    Open();
    // Set after Open, which zeroes pageSize_.
    pageKey_ = keyField;
    pageLead_ = leadField;
    pageSize_ = pageSize;
    // A full page means more may follow; a result of exactly pageSize rows costs one later fetch
    // that returns nothing.
    morePages_ = RecordCount() == pageSize;
    return *this;
}

void TQuery::FetchMore() {
    if (!CanFetchMore()) return;
    // The last row's key, and lead value, become the next bounds, so the next page begins right
    // after the last row held. With pageSize 100 over 250 rows: pages of 100, 100 and 50, the last
    // clearing morePages_.
    SetParam(QStringLiteral("after"), Value(RecordCount() - 1, FieldIndex(pageKey_)));
    if (!pageLead_.isEmpty())
        SetParam(QStringLiteral("lead"), Value(RecordCount() - 1, FieldIndex(pageLead_)));
    RowStore page;
    if (db_.IsServer()) {
        db_.RunOnServer(sql_, params_)->ReadRows(page);
    } else {
        QSqlQuery &q = Run();
        const QString error = FetchRows(q, int(fields_.size()), page);
        q.finish();
        if (!error.isEmpty()) throw DbError(db_.CurrentOperation(), sql_, error);
    }
    morePages_ = page.Count() == pageSize_;
    // An empty page only clears morePages_; the model is told nothing.
    if (page.Count() == 0) return;
    // With 100 rows held and a page of 50, the view is told of rows 100 to 149.
    if (model_) model_->beginInsertRows({}, RecordCount(), RecordCount() + page.Count() - 1);
    rows_.Append(page);
    if (model_) model_->endInsertRows();
}

void TQuery::Open() {
    // A plain Open drops any paging an earlier OpenPaged set up.
    pageSize_ = 0;
    if (model_) model_->beginResetModel();
    fields_.clear();
    rows_.Clear();
    cursor_ = 0;
    active_ = false;
    try {
        if (db_.IsServer()) {
            const auto result = db_.RunOnServer(sql_, params_);
            fields_ = result->FieldNames();
            result->ReadRows(rows_);
        } else {
            QSqlQuery &q = Run();
            const QSqlRecord rec = q.record();
            for (int i = 0; i < rec.count(); ++i) fields_ << rec.fieldName(i);
            const QString error = FetchRows(q, int(fields_.size()), rows_);
            // finish tells the driver no more rows will be read, leaving the statement prepared
            // for the next Run.
            q.finish();
            if (!error.isEmpty()) throw DbError(db_.CurrentOperation(), sql_, error);
        }
        active_ = true;
    } catch (...) {
        // On any failure the rows are cleared and endResetModel still runs, keeping the model's
        // begin and end paired; active_ stays false.
        fields_.clear();
        rows_.Clear();
        if (model_) model_->endResetModel();
        throw;
    }
    if (model_) model_->endResetModel();
}

// Returns the affected row count; on SQLite the statement is finished at once.
int TQuery::ExecSQL() {
    if (db_.IsServer()) return db_.RunOnServer(sql_, params_)->Affected();
    QSqlQuery &q = Run();
    const int affected = q.numRowsAffected();
    q.finish();
    return affected;
}

TQuery &TQuery::Open(const QString &sql, const Params &params) {
    // Close and SetSql run first, so neither rows nor parameters of an earlier statement carry
    // over.
    Close();
    SetSql(sql);
    SetParams(params);
    Open();
    return *this;
}

int TQuery::ExecSQL(const QString &sql, const Params &params) {
    Close();
    SetSql(sql);
    SetParams(params);
    return ExecSQL();
}

bool TQuery::Locate(const QString &field, const QVariant &value) {
    const int col = FieldIndex(field);
    for (int r = 0; r < RecordCount(); ++r) {
        const QVariant cell = rows_.Cell(r, col);
        // Matches on equal values or on equal text, so the number 5 finds a cell holding "5". The
        // cursor moves to the first match; with none it stays where it was.
        if (cell == value || cell.toString() == value.toString()) {
            cursor_ = r;
            return true;
        }
    }
    return false;
}

int TQuery::FieldIndex(const QString &field) const {
    for (int i = 0; i < fields_.size(); ++i)
        if (fields_[i].compare(field, Qt::CaseInsensitive) == 0) return i;
    // An unknown name throws instead of returning -1, so a mistyped field fails at once.
    throw DbError(db_.CurrentOperation(), sql_, QStringLiteral("no field %1 in query %2").arg(field, name_));
}

QVariant TQuery::Field(const QString &field) const {
    // The field is looked up before the Eof check, so an unknown name throws even on an empty
    // result.
    const int col = FieldIndex(field);
    if (Eof() || cursor_ < 0) return {};
    return rows_.Cell(cursor_, col);
}

QVariant TQuery::Value(int row, const QString &field) const {
    return rows_.Cell(row, FieldIndex(field));
}

QString TQuery::AsString(const QString &field) const {
    return Field(field).toString();
}
double TQuery::AsFloat(const QString &field) const {
    return Field(field).toDouble();
}
int TQuery::AsInteger(const QString &field) const {
    return Field(field).toInt();
}
QDate TQuery::AsDate(const QString &field) const {
    // Goes through text, so a date-time cell gives its date.
    return DateFromText(AsString(field));
}

TQueryModel *TQuery::DataSource() {
    // Created on first use and deleted in ~TQuery; the same model is returned afterwards.
    if (!model_) model_ = new TQueryModel(*this);
    return model_;
}

// ---------------------------------------------------------------- TQueryModel

TQueryModel::TQueryModel(TQuery &q) : q_(q) {
    setObjectName(q.Name() + QStringLiteral("_s"));
}

int TQueryModel::rowCount(const QModelIndex &parent) const {
    // A flat table: only the invisible root has rows.
    return parent.isValid() ? 0 : q_.RecordCount();
}

int TQueryModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(q_.FieldNames().size());
}

QVariant TQueryModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
    // Display and edit roles give the same stored value.
    return q_.Value(index.row(), index.column());
}

bool TQueryModel::canFetchMore(const QModelIndex &parent) const {
    // A view asks for more rows when scrolled to the end; this turns that into TQuery::FetchMore.
    return !parent.isValid() && q_.CanFetchMore();
}

void TQueryModel::fetchMore(const QModelIndex &parent) {
    if (!parent.isValid()) q_.FetchMore();
}

QVariant TQueryModel::headerData(int section, Qt::Orientation o, int role) const {
    if (role != Qt::DisplayRole) return {};
    // Row headers are numbered from 1.
    if (o == Qt::Vertical) return section + 1;
    return section < q_.FieldNames().size() ? QVariant(q_.FieldNames()[section]) : QVariant();
}

// ---------------------------------------------------------------- Tdbhouse

Tdbhouse::Tdbhouse(const QString &connectionName) : connectionName_(connectionName) {}

Tdbhouse::~Tdbhouse() {
    Close();
    // The copy in db_ is released before removeDatabase, since Qt warns when a connection is
    // removed while still in use.
    db_ = QSqlDatabase();
    if (QSqlDatabase::contains(connectionName_)) QSqlDatabase::removeDatabase(connectionName_);
}

bool Tdbhouse::Connect(const QString &path, QString *why) {
    // The lambda closes again, so a failed attempt never leaves a half-open connection.
    Close();
    auto fail = [&](const QString &reason) {
        if (why) *why = reason;
        Close();
        return false;
    };
    const bool server = IsServerLocation(path);
    // A missing file is refused here; the SQLite driver would otherwise create an empty database
    // under that name.
    if (!server && !QFileInfo(path).isFile()) return fail(QStringLiteral("找不到数据库文件 %1").arg(path));
    const QString driver = server ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE");
    // A named connection keeps the driver it was added with, so one of the other kind is removed
    // first.
    if (QSqlDatabase::contains(connectionName_) &&
        QSqlDatabase::database(connectionName_, false).driverName() != driver) {
        db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName_);
    }
    db_ = QSqlDatabase::contains(connectionName_) ? QSqlDatabase::database(connectionName_, false)
                                                  : QSqlDatabase::addDatabase(driver, connectionName_);
    if (server) {
        const QUrl url(path);
        db_.setHostName(url.host());
        db_.setPort(url.port(5432));
        db_.setDatabaseName(url.path().mid(1));
        db_.setUserName(url.userName());
        // The password set on this object wins, then the program's stored one, then none.
        db_.setPassword(password_ ? *password_ : Global ? Global->DatabasePassword() : QString());
        db_.setConnectOptions(QStringLiteral("connect_timeout=10;application_name=tessaly"));
    } else {
        db_.setDatabaseName(path);
        // SQLite waits up to 5000 ms for another connection's lock before a statement fails.
        db_.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    }
    if (!db_.open()) return fail(db_.lastError().text());
    // Path and kind are recorded only after the connection opened.
    path_ = path;
    server_ = server;
    sharedSchema_.clear();
    return true;
}

void Tdbhouse::Close() {
#define TESSALY_CLOSE_QUERY(n) \
    n.Close();                 \
    n.prepared_.reset();
    // Each query is closed and loses its prepared statement before the connection closes, as are
    // the cached statements.
    TESSALY_QUERIES(TESSALY_CLOSE_QUERY)
#undef TESSALY_CLOSE_QUERY
    statements_.reset();
    serverStatements_.reset();
    if (db_.isOpen()) db_.close();
    depth_ = 0;
    doomed_ = false;
}

bool Tdbhouse::IsOpen() const {
    return db_.isOpen();
}

std::unique_ptr<ServerResult> Tdbhouse::RunOnServer(const QString &sql, const Params &params) {
    // The libpq wrapper is built once per connection on first use; a non-server or closed
    // connection throws.
    if (!serverStatements_) {
        const QVariant handle = db_.driver()->handle();
        const QByteArray type = handle.typeName();  // the typedef's struct, as Qt names it
        if ((type != "pg_conn*" && type != "PGconn*") || !db_.isOpen())
            throw DbError(operation_, sql, QStringLiteral("没有连接到服务器"));
        serverStatements_ =
            std::make_unique<ServerStatements>(*static_cast<pg_conn *const *>(handle.constData()));
    }
    Params values;
    for (const auto &p : params) values.append({p.first, ToStorage(p.second)});
    BeforeStatement(sql);
    auto result = serverStatements_->Run(Dialect(sql), values);
    if (result->Failed()) throw DbError(operation_, sql, result->Error());
    return result;
}

QSqlQuery &Tdbhouse::Prepared(const QString &sql, const Params &params) {
    // Statements are cached by their SQL text until Close, so each distinct text is prepared once.
    if (!statements_) statements_ = std::make_unique<QHash<QString, QSqlQuery>>();
    auto it = statements_->find(sql);
    if (it == statements_->end()) {
        QSqlQuery q(db_);
        q.setForwardOnly(true);
        if (!q.prepare(Dialect(sql))) throw DbError(operation_, sql, q.lastError().text());
        it = statements_->insert(sql, q);
    }
    QSqlQuery &q = it.value();
    for (const auto &p : params) q.bindValue(QLatin1Char(':') + p.first, ToStorage(p.second));
    BeforeStatement(sql);
    if (!q.exec()) {
        const QString error = q.lastError().text();
        // A failed statement is reset before the throw, so its cached copy can run again.
        q.finish();
        throw DbError(operation_, sql, error);
    }
    return q;
}

QVariant Tdbhouse::Scalar(const QString &sql, const Params &params) {
    if (server_) {
        const auto result = RunOnServer(sql, params);
        // Null when there are no rows or no columns; otherwise the first column of the first row.
        return result->Rows() > 0 && !result->FieldNames().isEmpty() ? result->Value(0, 0) : QVariant();
    }
    QSqlQuery &q = Prepared(sql, params);
    const QVariant v = q.next() ? q.value(0) : QVariant();
    q.finish();
    return v;
}

int Tdbhouse::Exec(const QString &sql, const Params &params) {
    if (server_) return RunOnServer(sql, params)->Affected();
    QSqlQuery &q = Prepared(sql, params);
    const int affected = q.numRowsAffected();
    q.finish();
    return affected;
}

void Tdbhouse::BeforeStatement(const QString &sql) {
    // run_ counts every statement; when it reaches failAt_ that statement throws before it runs,
    // so the Nth statement can be made to fail.
    if (++run_ == failAt_) throw DbError(operation_, sql, QStringLiteral("injected failure"));
}

// Unprepared and without parameters; used for BEGIN, COMMIT, ROLLBACK and lock calls.
void Tdbhouse::RawExec(const QString &sql) {
    BeforeStatement(sql);
    QSqlQuery q(db_);
    if (!q.exec(Dialect(sql))) throw DbError(operation_, sql, q.lastError().text());
}

QString Tdbhouse::Dialect(const QString &sql) const {
    return server_ ? ServerDialect(sql) : sql;
}

QString ServerDialect(const QString &sql) {
    // SQLite's LIKE ignores the case of ASCII letters; on a server whose character type is "C"
    // ILIKE does exactly that.
    static const QRegularExpression like(QStringLiteral("\\blike\\b"),
                                         QRegularExpression::CaseInsensitiveOption);
    QString text = sql;
    // For example "where name like :p" becomes "where name ilike :p", and "temp.x" becomes
    // "pg_temp.x". The glob rewrite matches only that exact spelling, one leading space included.
    text.replace(like, QStringLiteral("ilike"));
    text.replace(QStringLiteral(" glob '[0-9][0-9][0-9][0-9]'"), QStringLiteral(" ~ '^[0-9]{4}$'"));
    text.replace(QStringLiteral("last_insert_rowid()"), QStringLiteral("lastval()"));
    static const QRegularExpression temp(QStringLiteral("\\btemp\\."));
    text.replace(temp, QStringLiteral("pg_temp."));
    return text;
}

QString Tdbhouse::SharedTable(const QString &table) {
    if (!server_) return QStringLiteral("main.") + table;
    // The server's current schema is asked once per connection and cached; Connect clears it.
    if (sharedSchema_.isEmpty()) sharedSchema_ = Scalar(QStringLiteral("select current_schema()")).toString();
    return QStringLiteral("\"%1\".%2").arg(sharedSchema_, table);
}

// ---------------------------------------------------------------- Transaction

Transaction::Transaction(Tdbhouse &db, const QString &operation, Lock lock)
    : db_(db), previousOperation_(db.operation_) {
    // The operation name labels every DbError raised inside; the destructor restores the previous
    // one.
    db_.operation_ = operation;
    // Only the outermost guard begins a transaction; nested guards just raise depth_.
    if (db_.depth_ == 0) {
        if (!db_.server_) {
            // BEGIN IMMEDIATE takes SQLite's write lock at the start, so a write transaction
            // cannot fail later for want of it.
            db_.RawExec(lock == Lock::Write ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"));
        } else if (lock == Lock::Write) {
            // One writer at a time, as on SQLite: serials, balances and stock read inside the
            // transaction stay as read until it commits.
            db_.RawExec(QStringLiteral("BEGIN"));
            try {
                db_.RawExec(QStringLiteral("select pg_advisory_xact_lock(%1)").arg(kApplicationLock));
            } catch (const DbError &) {
                // depth_ is not yet raised and the destructor will not run, so the open
                // transaction is rolled back here, bypassing RawExec and its statement counter.
                QSqlQuery(db_.db_).exec(QStringLiteral("ROLLBACK"));
                throw;
            }
        } else {
            // Read guards see one snapshot for their whole run.
            db_.RawExec(QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ"));
        }
        db_.doomed_ = false;
    }
    ++db_.depth_;
}

Transaction::~Transaction() {
    if (!done_) {
        --db_.depth_;
        // Leaving the outermost guard uncommitted rolls back; leaving a nested one marks the whole
        // transaction doomed.
        if (db_.depth_ == 0) {
            try {
                db_.RawExec(QStringLiteral("ROLLBACK"));
            } catch (const DbError &) {
                // The engine already rolled back (for example after a failed COMMIT).
            }
        } else {
            db_.doomed_ = true;
        }
    }
    db_.operation_ = previousOperation_;
}

void Transaction::commit() {
    if (done_) return;
    // Only the outermost commit sends COMMIT; a nested commit just lowers depth_. If a nested step
    // failed, or COMMIT itself fails, done_ stays false and the destructor rolls back.
    if (db_.depth_ == 1) {
        if (db_.doomed_) throw DbError(db_.operation_, QString(), QStringLiteral("a nested step failed"));
        db_.RawExec(QStringLiteral("COMMIT"));
    }
    --db_.depth_;
    done_ = true;
}
