#include "maintenance/xtbf.h"

#include <QDir>

#include "data/dbfiles.h"
#include "data/dbware.h"

QString AutomaticBackupName(const QDateTime &moment) {
    return moment.toString(QStringLiteral("yyyyMMddHH")) + QStringLiteral("devuzov.db");
}

bool AutomaticBackup(Tdbhouse &db, const QString &folder, const QDateTime &moment) {
    if (folder.isEmpty() || !db.IsOpen()) return false;
    QDir dir(folder);
    if (!dir.exists() && !QDir().mkdir(folder)) return false;
    try {
        WriteDatabaseCopy(db, dir.filePath(AutomaticBackupName(moment)));
    } catch (const DbError &) {
        return false;
    }
    return true;
}
