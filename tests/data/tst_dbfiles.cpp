/*
 * Tests WriteDatabaseCopy, which writes a copy of the open database to a file. On SQLite the tests
 * check several things: the live file, its -wal and -shm companions and each copy get mode 0600
 * even under a permissive umask; rows another connection left in the write-ahead log reach the
 * copy; replacing a copy never deletes it; and a failed copy keeps the previous one. DeletedWhile
 * watches a folder with inotify while an action runs, to catch any deletion of the copy. On a
 * server the copy must be an owner-only archive that ServerArchiveRefusal accepts, with no ".part"
 * file left behind.
 */
#include <sys/inotify.h>
#include <unistd.h>

#include <functional>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

#include "data/database.h"
#include "data/dbfiles.h"
#include "data/dbware.h"
#include "data/paths.h"
#include "data/schema.h"
#include "data/serverdump.h"
#include "support/testenv.h"

namespace {
// Inserts `count` userk rows with codes prefix0, prefix1, and so on, and user ids from 100 upward.
// dm and loginuser both take the :dm value.
void AddOperators(Tdbhouse &db, const QString &prefix, int count) {
    for (int i = 0; i < count; ++i)
        db.Exec("insert into userk(dm,loginuser,pd,userid) values(:dm,:dm,'',:id)",
                {{"dm", prefix + QString::number(i)}, {"id", QString::number(100 + i)}});
}

// Opens `file` on a separate connection and counts its userk rows, or returns -1 if it cannot be
// opened. A fresh TestHome already holds one operator, so the counts below are the added rows plus
// one.
int OperatorsIn(const QString &file) {
    Tdbhouse copy("copy");
    if (!OpenDatabase(copy, file)) return -1;
    return copy.Scalar("select count(*) from userk").toInt();
}

// Names of the files deleted from `folder` while `action` runs.
QStringList DeletedWhile(const QString &folder, const std::function<void()> &action) {
    // The descriptor is non-blocking, so the read loop stops with -1 once the queued events are
    // consumed instead of waiting for more.
    const int fd = inotify_init1(IN_NONBLOCK);
    inotify_add_watch(fd, QFile::encodeName(folder).constData(), IN_DELETE);
    action();
    QStringList names;
    // alignas keeps the first event header aligned for the reinterpret_cast below.
    alignas(inotify_event) char buffer[4096];
    // Each event is an inotify_event header followed by `len` bytes of name, so the pointer
    // advances by both to reach the next event.
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
        for (char *p = buffer; p < buffer + n;
             p += sizeof(inotify_event) + reinterpret_cast<inotify_event *>(p)->len)
            names << QString::fromUtf8(reinterpret_cast<inotify_event *>(p)->name);
    close(fd);
    return names;
}
}  // namespace

class TestDbFiles : public QObject {
    Q_OBJECT
  private slots:
    void databaseAndItsCopiesAreReadableByTheirOwnerOnly() {
        SQLITE_FILE_ONLY();
        ScopedUmask umask(022);
        TestHome home;
        AddOperators(home.db(), "zs", 1);
        const QString live = DatabasePath();
        // A umask of 022 would still let group and others read, so 0600 shows the files are made
        // owner-only whatever the umask allows.
        for (const QString &file : {live, live + "-wal", live + "-shm"}) QCOMPARE(FileMode(file), 0600);
        const QString copy = home.File("copy.db");
        WriteDatabaseCopy(home.db(), copy);
        QCOMPARE(FileMode(copy), 0600);
    }

    // Another connection's rows still in the write-ahead log belong in the copy.
    void copyHoldsRowsStillInTheWriteAheadLog() {
        SQLITE_FILE_ONLY();
        TestHome home;
        Tdbhouse other("other");
        QVERIFY(OpenDatabase(other, DatabasePath()));
        AddOperators(other, "w", 20);
        // A non-empty -wal file shows the other connection's 20 rows went through the write-ahead
        // log.
        QVERIFY(QFileInfo(DatabasePath() + "-wal").size() > 0);
        const QString copy = home.File("copy.db");
        WriteDatabaseCopy(home.db(), copy);
        // 20 rows from the other connection plus the one operator already present.
        QCOMPARE(OperatorsIn(copy), 21);
    }

    // A kill at any moment must leave the previous copy or the new one, never neither.
    void replacingACopyNeverDeletesIt() {
        SQLITE_FILE_ONLY();
        TestHome home;
        const QString folder = home.File("backup");
        QVERIFY(QDir().mkdir(folder));
        const QString copy = folder + "/copy.db";
        WriteDatabaseCopy(home.db(), copy);
        AddOperators(home.db(), "n", 1);
        // The second write replaces an existing copy.db, and the watch records any file deleted
        // from the folder meanwhile.
        const QStringList deleted = DeletedWhile(folder, [&] { WriteDatabaseCopy(home.db(), copy); });
        QVERIFY2(!deleted.contains("copy.db"), qPrintable(deleted.join(',')));
        // Only copy.db remains, so the replacement leaves no temporary file beside it.
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{"copy.db"});
        // 2 is the original operator plus the one added after the first copy, so the replacement
        // holds the newer rows.
        QCOMPARE(OperatorsIn(copy), 2);
    }

    // A server's database is copied by its dump tool into an owner-only archive, under the same
    // replace-in-one-step rule.
    void serverDatabaseIsCopiedAsAnArchive() {
        if (!TestsRunOnServer()) QSKIP("a server's database");
        ScopedUmask umask(022);
        TestHome home;
        const QString copy = home.File("copy.db");
        WriteDatabaseCopy(home.db(), copy);
        QCOMPARE(FileMode(copy), 0600);
        QVERIFY(!QFileInfo::exists(copy + ".part"));
        QCOMPARE(ServerArchiveRefusal(copy), QString());
        // A copy that cannot be written is an error, and leaves nothing behind.
        const QString nowhere = home.File("missing/copy.db");
        QVERIFY_THROWS_EXCEPTION(DbError, WriteDatabaseCopy(home.db(), nowhere));
        QVERIFY(!QFileInfo::exists(nowhere + ".part"));
    }

    void failedCopyKeepsThePreviousOneAndLeavesNoPart() {
        SQLITE_FILE_ONLY();
        TestHome home;
        const QString folder = home.File("backup");
        QVERIFY(QDir().mkdir(folder));
        const QString copy = folder + "/copy.db";
        WriteDatabaseCopy(home.db(), copy);
        {
            Transaction tx(home.db(), "open transaction");  // the engine refuses to copy inside one
            AddOperators(home.db(), "n", 1);
            // The copy must fail while the transaction is open, and the added row must not reach
            // the file.
            QVERIFY_THROWS_EXCEPTION(DbError, WriteDatabaseCopy(home.db(), copy));
        }
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{"copy.db"});
        // The earlier copy survives with only the original operator.
        QCOMPARE(OperatorsIn(copy), 1);
    }
};

QTEST_GUILESS_MAIN(TestDbFiles)
#include "tst_dbfiles.moc"
