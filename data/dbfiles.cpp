#include "data/dbfiles.h"

#include <filesystem>
#include <system_error>

#include <QFile>

#include "data/dbware.h"

namespace {
const QString kOperation = QStringLiteral("备份数据库");

// An empty owner-only file: VACUUM INTO fills an empty file and keeps its mode.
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
}  // namespace

void WriteDatabaseCopy(Tdbhouse &db, const QString &target) {
    const QString partial = target + QStringLiteral(".part");
    CreateEmptyOwnerOnlyFile(partial);
    try {
        db.Exec(QStringLiteral("VACUUM INTO :target"), {{"target", partial}});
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
