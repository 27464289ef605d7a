#include "data/paths.h"

#include <QDir>

#include "core/Global.h"

QString DataDir() {
    return QDir(ProgramDir()).filePath(QStringLiteral("dat"));
}

QString DatabasePath() {
    return QDir(DataDir()).filePath(QStringLiteral("devuzov.db"));
}
