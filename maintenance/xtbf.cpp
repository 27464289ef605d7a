#include "maintenance/xtbf.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

QString AutomaticBackupName(const QDateTime &moment)
{
    return moment.toString(QStringLiteral("yyyyMMddHH")) + QStringLiteral("devuzov.db");
}

bool AutomaticBackup(const QString &liveFile, const QString &folder, const QDateTime &moment)
{
    if (folder.isEmpty() || !QFileInfo::exists(liveFile)) return false;
    QDir dir(folder);
    if (!dir.exists() && !QDir().mkdir(folder)) return false;
    const QString target = dir.filePath(AutomaticBackupName(moment));
    const QString partial = target + QStringLiteral(".part");
    QFile::remove(partial);
    if (!QFile::copy(liveFile, partial)) return false;
    QFile::remove(target);
    return QFile::rename(partial, target);
}
