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
#include <QTest>
#include <QTimer>
#include <QWidget>

#include "core/clock.h"
#include "data/database.h"
#include "data/paths.h"
#include "data/schema.h"
#include "ui/entry.h"

MessageScript::MessageScript() {
    SetMessagePresenter([this](MessageKind kind, const QString &text) {
        texts << text;
        kinds << kind;
        // Only a question takes an answer: a message in between must not use one up.
        const bool question = kind == MessageKind::Question || kind == MessageKind::HintQuestion;
        if (!question) return true;
        if (answers_.isEmpty()) return unscripted_;
        const Scripted next = answers_.takeFirst();
        if (!text.contains(next.question))
            QTest::qFail(
                qPrintable(
                    QStringLiteral("the answer for \"%1\" was taken by \"%2\"").arg(next.question, text)),
                __FILE__, __LINE__);
        return next.yes;
    });
}

MessageScript::~MessageScript() {
    SetMessagePresenter({});
    QStringList left;
    for (const Scripted &s : std::as_const(answers_)) left << s.question;
    if (!left.isEmpty())
        QTest::qFail(
            qPrintable(QStringLiteral("answers never asked for: ") + left.join(QStringLiteral(", "))),
            __FILE__, __LINE__);
}

TestHome::TestHome(const QDateTime &now, bool createDatabase) {
    PinClock(now);
    SetProgramDir(dir_.path());
    QDir().mkpath(DataDir());
    if (createDatabase) {
        const QString error = CreateDatabase(DatabasePath());
        if (!error.isEmpty()) qFatal("cannot create test database: %s", qPrintable(error));
    }
    settings_ = std::make_unique<TGlobal>(dir_.path(), QStringLiteral("tessaly"));
    Global = settings_.get();
    db_ = std::make_unique<Tdbhouse>();
    if (createDatabase && !OpenDatabase(*db_, DatabasePath())) qFatal("cannot open test database");
    dbhouse = db_.get();
    SetDocumentOpener([this](const QString &path) {
        openedDocuments << path;
        return true;
    });
    CurrentOperator = QStringLiteral("admin");
    CurrentUserId = QStringLiteral("001");
}

TestHome::~TestHome() {
    SetDocumentOpener({});
    dbhouse = nullptr;
    db_.reset();
    Global = nullptr;
    settings_.reset();
    SetProgramDir(QString());
    PinClock(QDateTime());
}

QString TestHome::File(const QString &relative) const {
    return QDir(dir_.path()).filePath(relative);
}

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

void OnNextModalThenClose(std::function<void(QWidget *)> action) {
    OnNextModal([action = std::move(action)](QWidget *w) {
        QPointer<QWidget> window = w;
        action(w);
        if (window && window->isVisible()) window->close();
    });
}

int CountRows(Tdbhouse &db, const QString &sql, const Params &params) {
    TQuery q(db, QStringLiteral("count"));
    q.Open(sql, params);
    return q.RecordCount();
}

QString TableText(Tdbhouse &db, const QString &table) {
    TQuery q(db, QStringLiteral("table"));
    q.Open(QStringLiteral("select * from %1 order by rowid").arg(table));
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
    q.Open(
        QStringLiteral("select name from sqlite_master where type='table' and name not like 'sqlite%' and "
                       "name not like '%fts%' order by name"));
    QString all;
    for (int i = 0; i < q.RecordCount(); ++i) {
        const QString table = q.Value(i, 0).toString();
        all += table + u':' + TableText(db, table) + u'\n';
    }
    return all;
}

int FailEveryStatement(const QString &where, const std::function<void(Tdbhouse &)> &make,
                       const std::function<void(Tdbhouse &)> &operation) {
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
        if (said.isEmpty()) {
            if (ran >= n) qFatal("%s", qPrintable(at + QStringLiteral("the failure was swallowed")));
            return n - 1;
        }
        if (!said.contains(QLatin1String("injected failure")))
            qFatal("%s", qPrintable(at + QStringLiteral("another failure: ") + said));
        if (DatabaseText(db) != before)
            qFatal("%s", qPrintable(at + QStringLiteral("rows were left behind")));
        operation(db);
        if (DatabaseText(db) == before)
            qFatal("%s", qPrintable(at + QStringLiteral("the retry wrote nothing")));
    }
}

void Type(QLineEdit *box, const QString &text) {
    box->clear();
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
    p.start(QStringLiteral("pdftotext"), options + QStringList{file, QStringLiteral("-")});
    p.waitForFinished();
    return QString::fromUtf8(p.readAllStandardOutput());
}

int FileMode(const QString &path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

ScopedUmask::ScopedUmask(int mask) : previous_(int(::umask(mode_t(mask)))) {}

ScopedUmask::~ScopedUmask() {
    ::umask(mode_t(previous_));
}

QString Exact(double value) {
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QStringList VoucherBalances(const QString &text) {
    QStringList values;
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

int KeyPlayer::Count() const {
    return int(
        std::count_if(steps_.cbegin(), steps_.cend(), [](const Step &s) { return s.await.isEmpty(); }));
}

void KeyPlayer::Play(int intervalMs) {
    QTimer::singleShot(intervalMs, &timers_, [this, intervalMs] {
        if (Done()) return;
        QWidget *target = QApplication::focusWidget();
        if (!target) target = QApplication::activeModalWidget();
        if (!target) target = QApplication::activeWindow();
        if (!target) return Play(intervalMs);  // a window is still opening
        const Step &waiting = steps_[next_];
        if (!waiting.await.isEmpty()) {
            QWidget *modal = QApplication::activeModalWidget();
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
    name_ = QStringLiteral("injected_%1").arg(++injected);
    QString quoted = message;
    quoted.replace(u'\'', QStringLiteral("''"));
    db_.Exec(
        QStringLiteral("create trigger %1 %2 begin select raise(abort,'%3'); end").arg(name_, event, quoted));
}

InjectFailure::~InjectFailure() {
    // The test may have closed the database already; then the trigger went with it.
    try {
        Lift();
    } catch (const DbError &) {
    }
}

void InjectFailure::Lift() {
    if (name_.isEmpty() || !db_.IsOpen()) return;
    db_.Exec(QStringLiteral("drop trigger if exists ") + name_);
    name_.clear();
}
