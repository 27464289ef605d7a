/*
 * Sets up and takes apart the test environment: a temporary program home with settings and a
 * database, either SQLite or a fresh database per home on a PostgreSQL test server, plus global
 * hooks for messages and opened documents. It also provides helpers that drive widgets by keys,
 * clicks, paste or scripted modal handling, dump tables as text, and check that an operation
 * survives a failure at each of its statements. Triggers made by InjectFailure refuse chosen
 * writes. Most helpers rely on the globals TestHome installs, so a TestHome must exist while they
 * run.
 */
#include "support/testenv.h"

#include <sys/stat.h>

#include <algorithm>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include "core/clock.h"
#include "data/database.h"
#include "data/paths.h"
#include "data/schema.h"
#include "ui/entry.h"

MessageScript::MessageScript() {
    // Every message is recorded in texts and kinds. Questions take the scripted answers in order,
    // and when none are left they return unscripted_.
    SetMessagePresenter([this](MessageKind kind, const QString &text) {
        texts << text;
        kinds << kind;
        // Only a question takes an answer: a message in between must not use one up.
        const bool question = kind == MessageKind::Question || kind == MessageKind::HintQuestion ||
                              kind == MessageKind::Destructive || kind == MessageKind::HintDestructive;
        if (!question) return true;
        if (answers_.isEmpty()) return unscripted_;
        const Scripted next = answers_.takeFirst();
        // A question whose text lacks the expected fragment fails the test but still uses up that
        // answer.
        if (!text.contains(next.question))
            QTest::qFail(
                qPrintable(
                    QStringLiteral("the answer for \"%1\" was taken by \"%2\"").arg(next.question, text)),
                __FILE__, __LINE__);
        return next.yes;
    });
}

MessageScript::~MessageScript() {
    // The presenter is reset before the check, so later messages no longer reach this object;
    // answers left over fail the test.
    SetMessagePresenter({});
    QStringList left;
    for (const Scripted &s : std::as_const(answers_)) left << s.question;
    if (!left.isEmpty())
        QTest::qFail(
            qPrintable(QStringLiteral("answers never asked for: ") + left.join(QStringLiteral(", "))),
            __FILE__, __LINE__);
}

namespace {
// "host:port" of the PostgreSQL server the suite runs against (TESSALY_TEST_SERVER), empty for SQLite.
QString TestServer() {
    return qEnvironmentVariable("TESSALY_TEST_SERVER");
}

// Runs one statement on the test server's maintenance database.
void OnTestServer(const QString &sql) {
    const QStringList hostPort = TestServer().split(':');
    const QString name = QStringLiteral("tessaly_test_admin");
    {
        QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        admin.setHostName(hostPort.value(0));
        admin.setPort(hostPort.value(1).toInt());
        admin.setDatabaseName(QStringLiteral("postgres"));
        admin.setUserName(QStringLiteral("tessaly"));
        // qFatal aborts the whole run, because without the server no test can proceed.
        if (!admin.open()) qFatal("test server: %s", qPrintable(admin.lastError().text()));
        QSqlQuery q(admin);
        if (!q.exec(sql)) qFatal("test server: %s", qPrintable(q.lastError().text()));
    }
    QSqlDatabase::removeDatabase(name);
}
// The tests read rows back through SQLite's group_concat and its text of numbers; a server gets the
// same for them.
void AddTestFunctions(const QString &location) {
    Tdbhouse db(QStringLiteral("tessaly_test_functions"));
    if (!db.Connect(location)) qFatal("cannot reach the test database");
    // Two-argument group_concat takes a separator, and the one-argument form uses ",". A null
    // value leaves the accumulator as it is, and the first non-null value starts it, so values 1,
    // NULL, 2 give "1,2".
    for (const char *sql : {
             "create function group_concat_step(acc text, v anyelement, sep text) returns text language sql "
             "immutable as 'select case when $2 is null then $1 when $1 is null then $2::text else $1 || $3 "
             "|| "
             "$2::text end'",
             "create aggregate group_concat(anyelement, text) (sfunc = group_concat_step, stype = text)",
             "create function group_concat_step(acc text, v anyelement) returns text language sql immutable "
             "as "
             "'select group_concat_step($1, $2, '','')'",
             "create aggregate group_concat(anyelement) (sfunc = group_concat_step, stype = text)",
             // SQLite writes a whole real number with ".0" when it makes it text; the tests compare such
             // texts.
             "create function sqlite_text(v double precision) returns text language sql immutable as 'select "
             "case when v = trunc(v) and abs(v) < 1e15 then trunc(v)::bigint::text || ''.0'' else v::text "
             "end'",
             "create function sqlite_cat(a double precision, b text) returns text language sql immutable as "
             "'select sqlite_text(a) || b'",
             "create function sqlite_cat(a text, b double precision) returns text language sql immutable as "
             "'select a || sqlite_text(b)'",
             "create operator || (leftarg = double precision, rightarg = text, function = sqlite_cat)",
             "create operator || (leftarg = text, rightarg = double precision, function = sqlite_cat)",
             // Whole numbers stay as they are (without these, they would be taken for reals above).
             "create function sqlite_cat(a bigint, b text) returns text language sql immutable as "
             "'select a::text || b'",
             "create function sqlite_cat(a text, b bigint) returns text language sql immutable as "
             "'select a || b::text'",
             "create operator || (leftarg = bigint, rightarg = text, function = sqlite_cat)",
             "create operator || (leftarg = text, rightarg = bigint, function = sqlite_cat)",
             "create function sqlite_cat(a integer, b text) returns text language sql immutable as "
             "'select a::text || b'",
             "create function sqlite_cat(a text, b integer) returns text language sql immutable as "
             "'select a || b::text'",
             "create operator || (leftarg = integer, rightarg = text, function = sqlite_cat)",
             "create operator || (leftarg = text, rightarg = integer, function = sqlite_cat)",
         })
        db.Exec(QString::fromUtf8(sql));
}
}  // namespace

bool TestsRunOnServer() {
    return !TestServer().isEmpty();
}

// The clock is pinned and the program directory set before the settings are created, so everything
// reads the temporary home.
TestHome::TestHome(const QDateTime &now, bool createDatabase) {
    PinClock(now);
    SetProgramDir(dir_.path());
    QDir().mkpath(DataDir());
    settings_ = std::make_unique<TGlobal>(dir_.path(), QStringLiteral("tessaly"));
    Global = settings_.get();
    if (!TestServer().isEmpty()) {
        // Each home has a database of its own on the server, gone with the home.
        static int made = 0;
        // Process id plus a counter keeps names apart across processes and homes: the second home
        // in process 4242 is t4242_2.
        serverDatabase_ = QStringLiteral("t%1_%2").arg(QCoreApplication::applicationPid()).arg(++made);
        OnTestServer(QStringLiteral("create database %1").arg(serverDatabase_));
        settings_->dbengine = QStringLiteral("PostgreSQL");
        settings_->server_name = TestServer().section(':', 0, 0);
        settings_->dbport = TestServer().section(':', 1, 1);
        settings_->dbname = serverDatabase_;
        settings_->dbuser = QStringLiteral("tessaly");
        settings_->Save();
    }
    // Order matters: the database is created, then the server functions are added, then the test
    // connection is opened. With createDatabase false, db_ stays unopened.
    if (createDatabase) {
        const QString error = CreateDatabase(DatabasePath());
        if (!error.isEmpty()) qFatal("cannot create test database: %s", qPrintable(error));
    }
    db_ = std::make_unique<Tdbhouse>();
    if (createDatabase && !serverDatabase_.isEmpty()) AddTestFunctions(DatabasePath());
    if (createDatabase && !OpenDatabase(*db_, DatabasePath())) qFatal("cannot open test database");
    dbhouse = db_.get();
    // Documents are never really opened; their paths are collected in openedDocuments.
    SetDocumentOpener([this](const QString &path) {
        openedDocuments << path;
        return true;
    });
    CurrentOperator = QStringLiteral("admin");
    CurrentUserId = QStringLiteral("001");
}

TestHome::~TestHome() {
    // Teardown runs the constructor in reverse: hooks and connection go first, then the server
    // database, dropped with force even if connections remain, then the globals.
    SetDocumentOpener({});
    dbhouse = nullptr;
    db_.reset();
    if (!serverDatabase_.isEmpty())
        OnTestServer(QStringLiteral("drop database if exists %1 with (force)").arg(serverDatabase_));
    Global = nullptr;
    settings_.reset();
    SetProgramDir(QString());
    PinClock(QDateTime());
}

QString TestHome::File(const QString &relative) const {
    return QDir(dir_.path()).filePath(relative);
}

// Polls every 10 ms for a visible modal window. The action runs once, after the timer is stopped,
// so it may itself block in the modal. If timeoutMs passes first, only a warning is printed.
void OnNextModal(std::function<void(QWidget *)> action, int timeoutMs) {
    auto *timer = new QTimer;
    auto *clock = new QElapsedTimer;
    clock->start();
    QObject::connect(timer, &QTimer::timeout, [timer, clock, action, timeoutMs] {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && modal->isVisible()) {
            timer->stop();
            timer->deleteLater();
            delete clock;
            action(modal);
        } else if (clock->elapsed() > timeoutMs) {
            timer->stop();
            timer->deleteLater();
            delete clock;
            qWarning("OnNextModal: no modal window appeared");
        }
    });
    timer->start(10);
}

// QPointer notices if the action deleted the window, so close is only called on a window still
// alive and shown.
void OnNextModalThenClose(std::function<void(QWidget *)> action) {
    OnNextModal([action = std::move(action)](QWidget *w) {
        QPointer<QWidget> window = w;
        action(w);
        if (window && window->isVisible()) window->close();
    });
}

// The count is the number of rows the query returns, not a COUNT(*).
int CountRows(Tdbhouse &db, const QString &sql, const Params &params) {
    TQuery q(db, QStringLiteral("count"));
    q.Open(sql, params);
    return q.RecordCount();
}

namespace {
// Rows in the order they were written: SQLite numbers every row; a server numbers them by iid,
// or by the rowid column of a table without one.
QString EntryOrder(Tdbhouse &db, const QString &table) {
    // On the server, "order by 1" sorts tessaly_schema by its first column. Other tables sort by
    // their first Auto column, or by a column named rowid when they have none.
    if (!db.IsServer()) return QStringLiteral("rowid");
    if (table == QLatin1String("tessaly_schema")) return QStringLiteral("1");
    for (const ColumnDef &c : Table(table).columns)
        if (c.type == ColumnType::Auto) return QLatin1String(c.name);
    return QStringLiteral("rowid");
}
}  // namespace

// Cells are joined with "|" and rows with newlines, so two snapshots compare as plain strings.
QString TableText(Tdbhouse &db, const QString &table) {
    TQuery q(db, QStringLiteral("table"));
    q.Open(QStringLiteral("select * from %1 order by %2").arg(table, EntryOrder(db, table)));
    QStringList rows;
    for (q.First(); !q.Eof(); q.Next()) {
        QStringList cells;
        for (const QString &field : q.FieldNames()) cells << q.Field(field).toString();
        rows << cells.join(u'|');
    }
    return rows.join(u'\n');
}

QString DatabaseText(Tdbhouse &db) {
    TQuery q(db, QStringLiteral("tables"));
    // SQLite's own tables and full-text tables are left out. Each table appears as "name:"
    // followed by its rows.
    q.Open(db.IsServer() ? QStringLiteral("select table_name from information_schema.tables where "
                                          "table_schema=current_schema() order by table_name")
                         : QStringLiteral("select name from sqlite_master where type='table' and name not "
                                          "like 'sqlite%' and name not like '%fts%' order by name"));
    QString all;
    for (int i = 0; i < q.RecordCount(); ++i) {
        const QString table = q.Value(i, 0).toString();
        all += table + u':' + TableText(db, table) + u'\n';
    }
    return all;
}

int FailEveryStatement(const QString &where, const std::function<void(Tdbhouse &)> &make,
                       const std::function<void(Tdbhouse &)> &operation) {
    // Each round starts from a fresh home and fails statement n. With an operation of 3
    // statements, rounds 1 to 3 must fail cleanly. Round 4 completes with 3 statements run, so the
    // function returns 3.
    for (int n = 1;; ++n) {
        TestHome home;
        Tdbhouse &db = home.db();
        make(db);
        const QString before = DatabaseText(db);
        db.FailStatement(n);
        QString said;
        try {
            operation(db);
        } catch (const DbError &e) {
            said = e.UserText();
        }
        const int ran = db.StatementsRun();
        db.FailStatement(0);
        const QString at = QStringLiteral("%1, statement %2: ").arg(where).arg(n);
        // No error while at least n statements ran means the injected failure was caught inside
        // the operation and never surfaced.
        if (said.isEmpty()) {
            if (ran >= n) qFatal("%s", qPrintable(at + QStringLiteral("the failure was swallowed")));
            return n - 1;
        }
        if (!said.contains(QLatin1String("injected failure")))
            qFatal("%s", qPrintable(at + QStringLiteral("another failure: ") + said));
        // The failed attempt must leave the database exactly as before, and a retry on the same
        // database must change it.
        if (DatabaseText(db) != before)
            qFatal("%s", qPrintable(at + QStringLiteral("rows were left behind")));
        operation(db);
        if (DatabaseText(db) == before)
            qFatal("%s", qPrintable(at + QStringLiteral("the retry wrote nothing")));
    }
}

void Type(QLineEdit *box, const QString &text) {
    box->clear();
    // ASCII goes through key clicks so key handlers see it. Other characters cannot be sent as one
    // char, so they are inserted directly.
    for (const QChar c : text) {
        if (c.unicode() < 128)
            QTest::keyClick(box, c.toLatin1());
        else
            box->insert(c);
    }
}

void Click(QPushButton *b) {
    QTest::mouseClick(b, Qt::LeftButton);
}

void Paste(QLineEdit *box, const QString &text) {
    QGuiApplication::clipboard()->setText(text);
    box->paste();
}

QString PdfText(const QString &file, const QStringList &options) {
    QProcess p;
    // pdftotext writes to stdout when the output file is "-". The wait uses Qt's default timeout,
    // and only stdout is returned.
    p.start(QStringLiteral("pdftotext"), options + QStringList{file, QStringLiteral("-")});
    p.waitForFinished();
    return QString::fromUtf8(p.readAllStandardOutput());
}

int FileMode(const QString &path) {
    struct stat st {};
    // Only the permission bits are kept, e.g. 0644; -1 means stat failed.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

// umask returns the old mask, which is kept here and put back by the destructor.
ScopedUmask::ScopedUmask(int mask) : previous_(int(::umask(mode_t(mask)))) {}

ScopedUmask::~ScopedUmask() {
    ::umask(mode_t(previous_));
}

QString Exact(double value) {
    // The shortest form that reads back to the same double, e.g. 0.1+0.2 gives
    // "0.30000000000000004".
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QStringList VoucherBalances(const QString &text) {
    QStringList values;
    // The lookbehind keeps "原余额" from matching the first caption. The result is always the current
    // balance and then the original one, each the token after the caption, or empty when it is
    // missing.
    for (const QString &caption : {QStringLiteral("(?<!原)余额"), QStringLiteral("原余额")}) {
        const auto m = QRegularExpression(caption + QStringLiteral("\\s+(\\S+)")).match(text);
        values << (m.hasMatch() ? m.captured(1) : QString());
    }
    return values;
}

KeyPlayer &KeyPlayer::Type(const QString &text) {
    for (const QChar c : text) steps_ << Step{Qt::Key_unknown, Qt::NoModifier, c, QString()};
    return *this;
}

KeyPlayer &KeyPlayer::Key(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    steps_ << Step{key, modifiers, QChar(), QString()};
    return *this;
}

KeyPlayer &KeyPlayer::Await(const QString &title) {
    steps_ << Step{Qt::Key_unknown, Qt::NoModifier, QChar(), title};
    return *this;
}

// Await steps send no key, so they are not counted.
int KeyPlayer::Count() const {
    return int(
        std::count_if(steps_.cbegin(), steps_.cend(), [](const Step &s) { return s.await.isEmpty(); }));
}

void KeyPlayer::Play(int intervalMs) {
    // The timer is a child of timers_, so destroying timers_ cancels any pending step.
    QTimer::singleShot(intervalMs, &timers_, [this, intervalMs] {
        if (Done()) return;
        QWidget *target = QApplication::focusWidget();
        if (!target) target = QApplication::activeModalWidget();
        if (!target) target = QApplication::activeWindow();
        // With no widget to send to yet, the same step is tried again after intervalMs.
        if (!target) return Play(intervalMs);  // a window is still opening
        const Step &waiting = steps_[next_];
        if (!waiting.await.isEmpty()) {
            QWidget *modal = QApplication::activeModalWidget();
            // An await step sends nothing; it passes only once a visible modal with exactly that
            // title is active.
            if (modal && modal->windowTitle() == waiting.await && modal->isVisible()) ++next_;
            return Play(intervalMs);
        }
        const Step step = steps_[next_++];
        // Scheduled first: the key may open a modal window and wait inside it, where the next
        // key must go on (a timer does not fire again while its own call runs).
        Play(intervalMs);
        if (step.key == Qt::Key_unknown)
            QTest::keyClicks(target, QString(step.text));
        else
            QTest::keyClick(target, step.key, step.modifiers);
    });
}

// Only EntryError is caught and turned into text and field. Any other exception passes through,
// and a run with no exception gives an empty Refused.
Refused RefusalOf(const std::function<void()> &operation) {
    try {
        operation();
    } catch (const EntryError &e) {
        return {e.text, e.field};
    }
    return {};
}

QString Refusal(const std::function<void()> &operation) {
    return RefusalOf(operation).text;
}

InjectFailure::InjectFailure(Tdbhouse &db, const QString &event, const QString &message) : db_(db) {
    static int injected = 0;
    // A per-process counter gives each trigger its own name, so several can be active at once.
    name_ = QStringLiteral("injected_%1").arg(++injected);
    QString quoted = message;
    quoted.replace(u'\'', QStringLiteral("''"));
    if (!db_.IsServer()) {
        db_.Exec(QStringLiteral("create trigger %1 %2 begin select raise(abort,'%3'); end")
                     .arg(name_, event, quoted));
        return;
    }
    // "before insert on t when new.x=1" as a server's trigger and its function.
    const QString when = event.section(QStringLiteral(" when "), 1);
    // "before insert on t when new.x=1" gives the table t and the condition new.x=1; the trigger
    // becomes "before insert on t for each row when (new.x=1) execute function injected_N()".
    table_ = event.section(QStringLiteral(" on "), 1).section(u' ', 0, 0);
    // The message sits in a literal inside the quoted function body, so quotes are doubled twice:
    // it's becomes it''''s.
    quoted.replace(u'\'', QStringLiteral("''"));
    db_.Exec(QStringLiteral("create function %1() returns trigger language plpgsql as 'begin raise exception "
                            "''%2''; end'")
                 .arg(name_, quoted));
    db_.Exec(QStringLiteral("create trigger %1 %2 for each row %3 execute function %1()")
                 .arg(name_, event.section(QStringLiteral(" when "), 0, 0),
                      when.isEmpty() ? QString() : QStringLiteral("when (%1)").arg(when)));
}

InjectFailure::~InjectFailure() {
    // The test may have closed the database already; then the trigger went with it.
    try {
        // A DbError from the drop is swallowed, because a destructor must not throw.
        Lift();
    } catch (const DbError &) {
    }
}

void InjectFailure::Lift() {
    // Clearing name_ makes Lift idempotent; an explicit call followed by the destructor drops only
    // once.
    if (name_.isEmpty() || !db_.IsOpen()) return;
    if (db_.IsServer()) {
        db_.Exec(QStringLiteral("drop trigger if exists %1 on %2").arg(name_, table_));
        db_.Exec(QStringLiteral("drop function if exists %1()").arg(name_));
    } else {
        db_.Exec(QStringLiteral("drop trigger if exists ") + name_);
    }
    name_.clear();
}
