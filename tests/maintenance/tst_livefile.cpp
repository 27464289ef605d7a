// The running program copies, restores and reads files beside its open database without taking
// SQLite's locks from it: another process that opens and closes the database afterwards (a
// scheduled backup, the statistics command, another writer) must not lose the program's later
// commits, nor the program that process's rows.

#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include <QDir>
#include <QProcess>
#include <QtTest>

#include "data/database.h"
#include "data/dbfiles.h"
#include "data/dbware.h"
#include "data/paths.h"
#include "maintenance/dyzl.h"
#include "maintenance/xtbf.h"
#include "support/testenv.h"
#include "ui/entry.h"

namespace {
using Step = std::function<void(Tdbhouse &)>;

void AddOperator(Tdbhouse &db, const QString &code) {
    db.Exec("insert into userk(dm,loginuser,pd,userid) values(:dm,:dm,'',:dm)", {{"dm", code}});
}

// The program in a process of its own, on the database at `path`: it runs one step each time the
// test says so. It ends as a killed program would (its connection never closed) unless a step
// closes it.
class ProgramProcess {
  public:
    ProgramProcess(const QString &path, QList<Step> steps) : steps_(std::move(steps)) {
        int down[2], up[2];
        if (pipe(down) != 0 || pipe(up) != 0) qFatal("pipe");
        pid_ = fork();
        if (pid_ == 0) {
            close(down[1]);
            close(up[0]);
            Run(path, down[0], up[1]);
        }
        close(down[0]);
        close(up[1]);
        go_ = down[1];
        done_ = up[0];
    }
    ~ProgramProcess() {
        close(go_);
        close(done_);
        if (pid_ > 0) waitpid(pid_, nullptr, 0);
    }
    // Runs the next step; false when the program failed in it.
    bool Step() {
        char c = 'g';
        return write(go_, &c, 1) == 1 && read(done_, &c, 1) == 1;
    }
    // Waits for the program's end; its exit status.
    int End() {
        close(go_);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

  private:
    [[noreturn]] void Run(const QString &path, int go, int done) {
        Tdbhouse db(QStringLiteral("program"));
        if (!OpenDatabase(db, path)) _exit(3);
        char c;
        for (const ::Step &step : steps_) {
            if (read(go, &c, 1) != 1) _exit(4);
            try {
                step(db);
            } catch (const std::exception &e) {
                fprintf(stderr, "program step: %s\n", e.what());
                _exit(5);
            }
            if (write(done, "d", 1) != 1) _exit(6);
        }
        while (read(go, &c, 1) == 1) {
        }
        _exit(0);
    }
    QList<::Step> steps_;
    pid_t pid_ = -1;
    int go_ = -1, done_ = -1;
};

QStringList Operators(const QString &path) {
    Tdbhouse db(QStringLiteral("check"));
    if (!OpenDatabase(db, path)) return {QStringLiteral("(cannot open)")};
    QStringList codes;
    TQuery q(db, QStringLiteral("codes"));
    for (q.Open(QStringLiteral("select dm from userk order by dm")); !q.Eof(); q.Next())
        codes << q.AsString("dm");
    const QString integrity = db.Scalar(QStringLiteral("PRAGMA integrity_check")).toString();
    if (integrity != QLatin1String("ok")) codes << integrity;
    return codes;
}

// What a scheduled statistics run does to the file: open, read, close.
bool RunStatisticsCommand(const QString &home) {
    QProcess p;
    p.start(TESSALY_BINARY, {"--home", home, "--statistics", "2026-01-01", "2026-12-31"});
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}
}  // namespace

class TestLiveFile : public QObject {
    Q_OBJECT
  private slots:
    void laterCommitsSurviveAnotherProcessAfterEachAction_data() {
        QTest::addColumn<QString>("action");
        QTest::newRow("数据备份") << "backup";
        QTest::newRow("自动备份") << "automatic";
        QTest::newRow("数据恢复") << "restore";
        QTest::newRow("导入时选了数据库文件") << "import";
    }
    // The program acts, the statistics command opens and closes the database, the program sells,
    // then dies without closing: the sale is in the file.
    void laterCommitsSurviveAnotherProcessAfterEachAction() {
        SQLITE_FILE_ONLY();
        QFETCH(QString, action);
        TestHome home;
        const QString live = DatabasePath();
        const QString backup = home.File("old.db");
        WriteDatabaseCopy(home.db(), backup);
        home.db().Close();  // the program's connection is the child's alone
        const Step act = [&](Tdbhouse &db) {
            AddOperator(db, "before");
            if (action == "backup") BackupTo(db, home.Path());
            if (action == "automatic" &&
                !AutomaticBackup(db, home.File("auto"), QDateTime::currentDateTime()))
                throw std::runtime_error("no automatic backup");
            if (action == "restore") RestoreDatabase(db, backup, home.File("safety"));
            if (action == "import") try {
                    ImportMembers(db, live, MemberImport::Append);
                    throw std::runtime_error("the live database was imported");
                } catch (const EntryError &) {
                }
        };
        ProgramProcess program(live, {act, [](Tdbhouse &db) { AddOperator(db, "after"); }});
        QVERIFY(program.Step());
        QVERIFY(RunStatisticsCommand(home.Path()));
        QVERIFY(program.Step());
        QCOMPARE(program.End(), 0);
        const QStringList codes = Operators(live);
        QVERIFY2(codes.contains("after"), qPrintable(codes.join(',')));
        QCOMPARE(codes.contains("before"), action != "restore");
    }

    // After the program's backup a scheduled run opens and closes the database, the program sells,
    // another process writes and closes, then the program closes: neither overwrites the other.
    void anotherWritersRowsAndTheProgramsBothSurvive() {
        SQLITE_FILE_ONLY();
        TestHome home;
        const QString live = DatabasePath();
        home.db().Close();
        ProgramProcess program(
            live, {[&](Tdbhouse &db) {
                       AddOperator(db, "before");
                       BackupTo(db, home.Path());
                   },
                   [](Tdbhouse &db) { AddOperator(db, "after"); }, [](Tdbhouse &db) { db.Close(); }});
        QVERIFY(program.Step());
        QVERIFY(RunStatisticsCommand(home.Path()));
        QVERIFY(program.Step());
        {
            Tdbhouse other(QStringLiteral("other"));
            QVERIFY(OpenDatabase(other, live));
            AddOperator(other, "other");
        }
        QVERIFY(program.Step());
        QCOMPARE(program.End(), 0);
        const QStringList codes = Operators(live);
        for (const char *code : {"before", "other", "after"})
            QVERIFY2(codes.contains(code), qPrintable(codes.join(',')));
        QCOMPARE(Operators(home.File("devuzov.db")).contains("before"), true);
    }

    // A file chosen by the user that is the live database by another name is refused before it is
    // opened.
    void liveDatabaseByAnotherNameIsRefused() {
        SQLITE_FILE_ONLY();
        TestHome home;
        const QString live = DatabasePath();
        const QString link = home.File("link.xls"), hard = home.File("hard.db");
        QVERIFY(QFile::link(live, link));
        QVERIFY(::link(QFile::encodeName(live).constData(), QFile::encodeName(hard).constData()) == 0);
        for (const QString &path : {live, link, hard, live + "-wal", live + "-shm"}) {
            QVERIFY2(IsDatabaseFile(live, path), qPrintable(path));
            QVERIFY_THROWS_EXCEPTION(EntryError, RestoreDatabase(home.db(), path, home.File("safety")));
        }
        QVERIFY(!IsDatabaseFile(live, home.File("other.db")));
        QVERIFY(!QDir(home.File("safety")).exists());
    }
};

QTEST_GUILESS_MAIN(TestLiveFile)
#include "tst_livefile.moc"
