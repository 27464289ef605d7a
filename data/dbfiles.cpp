#include "data/dbfiles.h"

#include <filesystem>
#include <system_error>

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <QFile>
#include <QFileInfo>

#include "data/dbware.h"
#include "data/serverdump.h"

namespace {
const QString kOperation = QStringLiteral("备份数据库");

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
    std::filesystem::rename(std::filesystem::path(from.toStdU16String()),
                            std::filesystem::path(to.toStdU16String()), error);
    if (error) throw DbError(kOperation, to, QString::fromStdString(error.message()));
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
        QFile from(live), to(partial);
        if (!from.open(QIODevice::ReadOnly) || !to.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw DbError(kOperation, partial, from.errorString() + ' ' + to.errorString());
        // The kernel copies without passing the bytes through the program. The copy is not
        // forced to disk (that alone took seconds at exit); the live file is, and the copy
        // replaces an older one only by rename.
        const qint64 size = from.size();
        for (qint64 done = 0; done < size;) {
            const ssize_t n =
                ::copy_file_range(from.handle(), nullptr, to.handle(), nullptr, size_t(size - done), 0);
            if (n <= 0) throw DbError(kOperation, partial, QString::fromLocal8Bit(std::strerror(errno)));
            done += n;
        }
        return true;  // the guard rolls back: nothing was written
    } catch (const DbError &) {
        return false;
    }
}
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

void RestrictDatabaseFilesToOwner(const QString &databasePath) {
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        if (QFile::exists(databasePath + suffix))
            QFile::setPermissions(databasePath + suffix, QFile::ReadOwner | QFile::WriteOwner);
}
