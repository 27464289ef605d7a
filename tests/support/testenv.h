#pragma once
// Test seams: a fresh program folder with its own database, a pinned clock, scripted messages.

#include <functional>
#include <memory>

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QTemporaryDir>

#include "core/Global.h"
#include "data/dbware.h"
#include "ui/messages.h"

class QLineEdit;
class QPushButton;
class QWidget;

// Records every message shown and answers the questions. Scripted answers are taken in order,
// each by the question it names (a part of its text); a question with none left gets the
// unscripted answer (Yes unless set). The test fails when an answer is taken by another
// question, or is still waiting when the script ends.
class MessageScript {
  public:
    MessageScript();
    ~MessageScript();
    void Answer(const QString &question, bool yes) { answers_.append({question, yes}); }
    void AnswerUnscripted(bool yes) { unscripted_ = yes; }
    QStringList texts;
    QList<MessageKind> kinds;
    QString Last() const { return texts.isEmpty() ? QString() : texts.last(); }
    void Clear() {
        texts.clear();
        kinds.clear();
    }

  private:
    struct Scripted {
        QString question;
        bool yes;
    };
    QList<Scripted> answers_;
    bool unscripted_ = true;
};

// Whether the suite runs against a PostgreSQL server (TESSALY_TEST_SERVER="host:port") rather than
// SQLite files.
bool TestsRunOnServer();
// Skips a test of what only a SQLite file has (its bytes, pragmas, file copies, older files).
#define SQLITE_FILE_ONLY()                                              \
    do {                                                                \
        if (TestsRunOnServer()) QSKIP("a SQLite file's own behaviour"); \
    } while (false)

// A program folder in a temporary directory with a fresh database, settings object and data
// module installed as the program's own; the clock is pinned to `now`.
class TestHome {
  public:
    explicit TestHome(const QDateTime &now = QDateTime(QDate(2026, 3, 15), QTime(10, 30, 0)),
                      bool createDatabase = true);
    ~TestHome();
    QString Path() const { return dir_.path(); }
    QString File(const QString &relative) const;
    Tdbhouse &db() { return *db_; }
    TGlobal &settings() { return *settings_; }
    MessageScript messages;
    QStringList openedDocuments;

  private:
    QTemporaryDir dir_;
    QString serverDatabase_;
    std::unique_ptr<TGlobal> settings_;
    std::unique_ptr<Tdbhouse> db_;
};

// Runs `action` on the next modal window once it is shown (polls the event loop).
void OnNextModal(std::function<void(QWidget *)> action, int timeoutMs = 5000);
// As OnNextModal, then closes the window if the action left it open, so that a check failing
// inside the action ends the test instead of hanging it.
void OnNextModalThenClose(std::function<void(QWidget *)> action);

// Plays keys as the clerk types them: each goes to the widget that has the focus when its turn
// comes, on into the modal windows the keys before it opened. Counts the keys played.
class KeyPlayer {
  public:
    KeyPlayer &Type(const QString &text);  // one key per character
    KeyPlayer &Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // Not a key: the next one waits until the window titled `title` is the modal one in front.
    KeyPlayer &Await(const QString &title);
    // Starts playing; Done() once every key went out.
    void Play(int intervalMs = 40);
    bool Done() const { return next_ >= steps_.size(); }
    int Count() const;

  private:
    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QChar text;
        QString await;
    };
    QList<Step> steps_;
    qsizetype next_ = 0;
    QObject timers_;  // owns the pending key, so a player given up on sends nothing more
};

// Text of a PDF file as pdftotext extracts it (printed vouchers and reports).
QString PdfText(const QString &file, const QStringList &options = {QStringLiteral("-layout")});
// "余额" and "原余额" of a top-up voucher's PdfText.
QStringList VoucherBalances(const QString &text);

// Number of rows a statement returns.
int CountRows(Tdbhouse &db, const QString &sql, const Params &params = {});

// Permission bits of a file (0644 and the like); -1 when it is missing.
int FileMode(const QString &path);

// Sets the process's umask while it lives.
class ScopedUmask {
  public:
    explicit ScopedUmask(int mask);
    ~ScopedUmask();
    ScopedUmask(const ScopedUmask &) = delete;
    ScopedUmask &operator=(const ScopedUmask &) = delete;

  private:
    int previous_;
};

// Every row of a table as one text, to show that a refused save wrote nothing.
QString TableText(Tdbhouse &db, const QString &table);
// Every row of every table (the search index aside), to show that nothing was left behind.
QString DatabaseText(Tdbhouse &db);

// Walks the statements of an operation: on a fresh shop built by `make` it runs `operation`
// with its first statement failing, then its second, and so on until it runs through. Each
// failure must surface as DbError with every table as it was, after which `operation` must go
// through on the same database and change it. Returns how many statements were made to fail;
// `where` names the operation in failure messages.
int FailEveryStatement(const QString &where, const std::function<void(Tdbhouse &)> &make,
                       const std::function<void(Tdbhouse &)> &operation);

// Types into a box; text the test keyboard cannot type (Chinese) is put in as an input method would.
void Type(QLineEdit *box, const QString &text);
void Click(QPushButton *b);

// Pastes `text` into a box through the clipboard, as the operator's Ctrl+V does.
void Paste(QLineEdit *box, const QString &text);

// A statement failing as a full disk or a broken engine makes it fail: every `event` of the
// database ("before insert on fy_czb", "before update on t when new.x='y'") aborts with `message`
// as the engine's text, until Lift() or the end of the scope.
class InjectFailure {
  public:
    InjectFailure(Tdbhouse &db, const QString &event,
                  const QString &message = QStringLiteral("injected failure"));
    ~InjectFailure();
    InjectFailure(const InjectFailure &) = delete;
    InjectFailure &operator=(const InjectFailure &) = delete;
    void Lift();

  private:
    Tdbhouse &db_;
    QString name_, table_;
};

// The refusal (EntryError) an operation throws: its text and field, both empty when it went
// through.
struct Refused {
    QString text, field;
};
Refused RefusalOf(const std::function<void()> &operation);
// Its text only.
QString Refusal(const std::function<void()> &operation);

// The shortest text that reads back as exactly this double: compares amounts without QCOMPARE's
// relative tolerance, which hides a drift below a cent.
QString Exact(double value);
