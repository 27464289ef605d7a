#pragma once

#include <QDateTime>
#include <QString>

class Tdbhouse;

// Name of the automatic copy for `moment`: year, month, day and hour, then the file name.
QString AutomaticBackupName(const QDateTime &moment);
// Copies the open database into `folder` (created one level deep when missing) under the
// automatic name, replacing that hour's copy. Errors are ignored; returns whether it worked.
bool AutomaticBackup(Tdbhouse &db, const QString &folder, const QDateTime &moment);
