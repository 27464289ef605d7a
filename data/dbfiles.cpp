#include "data/dbfiles.h"

#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <QFile>
#include <QFileInfo>

#include "data/dbware.h"
#include "data/serverdump.h"

// The live database file is never opened in this process except by SQLite: POSIX drops every
// lock a process holds on a file when it closes *any* descriptor of it, so SQLite's own connection
// would lose its locks, and the next process to close the database would remove the write-ahead
// log from under it, taking later commits with it. Copies are made by a child process or by
// SQLite itself.

namespace {
const QString kOperation = QStringLiteral("备份数据库");

std::filesystem::path FsPath(const QString &path) {
    return std::filesystem::path(path.toStdU16String());
}

// An empty owner-only file: VACUUM INTO and the dump tool fill an existing file and keep its mode.
void CreateEmptyOwnerOnlyFile(const QString &path) {
    QFile::remove(path);  // left by a run that was killed while copying
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFile::ReadOwner | QFile::WriteOwner))
        throw DbError(kOperation, path, f.errorString());
}

// Renames over an existing file in one step (QFile::rename refuses to replace one).
void ReplaceFile(const QString &from, const QString &to) {
    std::error_code error;
    std::filesystem::rename(FsPath(from), FsPath(to), error);
    if (error) throw DbError(kOperation, to, QString::fromStdString(error.message()));
}

// In the child: copies `in` to `out` in the kernel; the error number, or 0.
int CopyDescriptor(int in, int out) {
    struct stat st {};
    if (::fstat(in, &st) != 0) return errno;
    bool sameKind = true;  // copy_file_range refuses some pairs of file systems
    for (off_t done = 0; done < st.st_size;) {
        const size_t left = size_t(st.st_size - done);
        ssize_t n = sameKind ? ::copy_file_range(in, nullptr, out, nullptr, left, 0) : -1;
        if (n < 0 && sameKind &&
            (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) {
            sameKind = false;
            continue;
        }
        if (!sameKind) n = ::sendfile(out, in, nullptr, left);
        if (n < 0) return errno;
        if (n == 0) return EIO;
        done += n;
    }
    return 0;
}

// Copies the file `from` into the existing file `to` in a child process, whose descriptors and
// locks are its own. Between fork and _exit the child makes system calls only: the program may
// have other threads.
void CopyFileInChild(const QString &from, const QString &to) {
    const QByteArray source = QFile::encodeName(from), target = QFile::encodeName(to);
    const pid_t child = ::fork();
    if (child < 0) throw DbError(kOperation, to, QString::fromLocal8Bit(std::strerror(errno)));
    if (child == 0) {
        const int in = ::open(source.constData(), O_RDONLY | O_CLOEXEC);
        if (in < 0) ::_exit(errno);
        const int out = ::open(target.constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (out < 0) ::_exit(errno);
        ::_exit(CopyDescriptor(in, out));
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0)
        if (errno != EINTR) throw DbError(kOperation, to, QString::fromLocal8Bit(std::strerror(errno)));
    if (!WIFEXITED(status)) throw DbError(kOperation, to, QStringLiteral("copy ended by a signal"));
    if (WEXITSTATUS(status) != 0)
        throw DbError(kOperation, to, QString::fromLocal8Bit(std::strerror(WEXITSTATUS(status))));
}

// Copies the database file itself once every committed page has been folded into it: a plain
// file copy (a 1.2 GB shop in well under a second, where VACUUM INTO takes many), consistent
// because the write lock is held while it runs and the log is empty. False, with nothing
// copied, when the log could not be emptied (another connection was reading) or refilled.
bool CopyFoldedFile(Tdbhouse &db, const QString &partial) {
    const QString live = db.Path();
    if (db.InTransaction()) return false;  // its own uncommitted rows could not be in the copy
    try {
        TQuery q(db, QStringLiteral("checkpoint"));
        q.Open(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        const bool folded = !q.IsEmpty() && q.Value(0, 0).toInt() == 0;
        q.Close();
        if (!folded) return false;
        Transaction writeLock(db, kOperation);
        if (QFileInfo(live + QStringLiteral("-wal")).size() > 0) return false;
        // The copy is not forced to disk (that alone took seconds at exit); the live file is, and
        // the copy replaces an older one only by rename.
        CopyFileInChild(live, partial);
        return true;  // the guard rolls back: nothing was written
    } catch (const DbError &) {
        return false;
    }
}

// A connection of SQLite's own library, for the backup API.
class RawConnection {
  public:
    RawConnection(const QString &path, int flags) {
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db_, flags, nullptr) != SQLITE_OK)
            Fail(path);
        sqlite3_busy_timeout(db_, 5000);
    }
    ~RawConnection() { sqlite3_close_v2(db_); }
    RawConnection(const RawConnection &) = delete;
    RawConnection &operator=(const RawConnection &) = delete;
    sqlite3 *get() const { return db_; }
    [[noreturn]] void Fail(const QString &what) const {
        throw DbError(QStringLiteral("数据恢复"), what,
                      db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QStringLiteral("out of memory"));
    }

  private:
    sqlite3 *db_ = nullptr;
};
}  // namespace

void WriteDatabaseCopy(Tdbhouse &db, const QString &target) {
    const QString partial = target + QStringLiteral(".part");
    CreateEmptyOwnerOnlyFile(partial);
    try {
        if (db.IsServer()) {
            // A server's database is no file: its dump tool writes an archive of it.
            DumpServerDatabase(db, partial);
        } else {
            if (!CopyFoldedFile(db, partial)) {
                CreateEmptyOwnerOnlyFile(partial);
                db.Exec(QStringLiteral("VACUUM INTO :target"), {{"target", partial}});
            }
        }
        ReplaceFile(partial, target);
    } catch (const DbError &) {
        QFile::remove(partial);
        throw;
    }
}

void CopyIntoDatabase(const QString &source, const QString &databasePath) {
    RawConnection from(source, SQLITE_OPEN_READWRITE);  // a scratch or safety copy: may need its -shm
    RawConnection to(databasePath, SQLITE_OPEN_READWRITE);
    sqlite3_backup *backup = sqlite3_backup_init(to.get(), "main", from.get(), "main");
    if (!backup) to.Fail(databasePath);
    // One step: the whole file in one transaction of the database, or nothing of it. Another
    // counter's write is waited for as long as the busy timeout allows.
    const int rc = sqlite3_backup_step(backup, -1);
    if (sqlite3_backup_finish(backup) != SQLITE_OK || rc != SQLITE_DONE) to.Fail(databasePath);
}

bool IsDatabaseFile(const QString &databasePath, const QString &path) {
    if (databasePath.isEmpty() || path.trimmed().isEmpty()) return false;
    for (const char *suffix : {"", "-wal", "-shm", "-journal"}) {
        std::error_code error;
        if (std::filesystem::equivalent(FsPath(databasePath + QLatin1String(suffix)), FsPath(path), error))
            return true;
    }
    return false;
}

void RestrictDatabaseFilesToOwner(const QString &databasePath) {
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        if (QFile::exists(databasePath + suffix))
            QFile::setPermissions(databasePath + suffix, QFile::ReadOwner | QFile::WriteOwner);
}
