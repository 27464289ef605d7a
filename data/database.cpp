#include "data/database.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>

#include "data/dbware.h"
#include "data/schema.h"
#include "data/upgrades.h"

namespace {
const QString kForeign = QStringLiteral("不是本程序的数据库文件");
const QString kDamaged = QStringLiteral("数据库文件已损坏，或不是数据库文件");

// False (with a reason for the user) for a file that is not ours or comes from a newer program.
bool IsTessalyDatabase(Tdbhouse &db, QString *why) {
    try {
        if (StoredApplicationId(db) != kApplicationId) {
            *why = kForeign;
            return false;
        }
        const int version = StoredVersion(db);
        if (version > SchemaVersion()) {
            *why = NewerDatabaseText(version);
            return false;
        }
    } catch (const DbError &e) {
        // The engine's own words ("file is not a database") mean nothing to a clerk.
        *why = db.IsServer() ? e.engineMessage : kDamaged;
        return false;
    }
    return true;
}

void ConfigureConnection(Tdbhouse &db) {
    if (db.IsServer()) {
        // As long as SQLite waits for another counter's write before it gives up.
        db.Exec(QStringLiteral("set lock_timeout = '5s'"));
        return;
    }
    db.Scalar(QStringLiteral("PRAGMA journal_mode=WAL"));
    db.Exec(QStringLiteral("PRAGMA synchronous=FULL"));
}

// Builds the schema in an empty database on a server; one that holds tables is refused.
QString CreateServerDatabase(const QString &location) {
    Tdbhouse db(QStringLiteral("tessaly_build"));
    QString why;
    if (!db.Connect(location, &why)) return why;
    try {
        if (ServerHoldsTables(db))
            return QStringLiteral("数据库 %1 不是空的，只能在空数据库中建立").arg(location);
        Transaction tx(db, QStringLiteral("创建数据库"));
        StampDatabase(db, SchemaVersion());
        BuildSchema(db);
        InsertBuiltInRows(db);
        tx.commit();
    } catch (const DbError &e) {
        return e.engineMessage + QStringLiteral(" [") + e.statement + ']';
    }
    return {};
}

// Each counter keeps its own work rows (the basket being entered, the counts being sold, the
// redemption being chosen) in tables of its connection, which its statements find before the shared
// ones: one counter's settlement never takes or empties another's basket.
void OwnWorkTables(Tdbhouse &db) {
    for (const QString &table : WorkTables()) CreateTable(db, Table(table), true);
}

}  // namespace

bool DatabaseExists(const QString &path) {
    if (!IsServerLocation(path)) return QFileInfo::exists(path);
    Tdbhouse db(QStringLiteral("tessaly_exists"));
    try {
        return db.Connect(path) && StoredApplicationId(db) != 0;
    } catch (const DbError &) {
        return false;
    }
}

bool OpenDatabase(Tdbhouse &db, const QString &path, QString *why) {
    QString reason;
    const auto fail = [&](const QString &text) {
        if (why) *why = text;
        db.Close();
        return false;
    };
    if (!db.Connect(path, &reason)) return fail(reason);
    if (!IsTessalyDatabase(db, &reason)) return fail(reason);
    try {
        ConfigureConnection(db);
    } catch (const DbError &e) {
        return fail(e.engineMessage);
    }
    if (!UpgradeDatabase(db, &reason)) return fail(reason);
    try {
        OwnWorkTables(db);
    } catch (const DbError &e) {
        return fail(e.engineMessage);
    }
    return true;
}

bool IsUnreadableDatabaseText(const QString &why) {
    return why == kForeign || why == kDamaged;
}

QString CreateDatabase(const QString &path) {
    if (IsServerLocation(path)) return CreateServerDatabase(path);
    if (QFileInfo::exists(path)) return QStringLiteral("file exists: %1").arg(path);
    // Owner-only from the start, whatever the umask: SQLite gives its -wal and -shm files the
    // database file's mode, and fills an empty file as a new database.
    QFile empty(path);
    if (!empty.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFile::ReadOwner | QFile::WriteOwner))
        return QStringLiteral("cannot create %1").arg(path);
    empty.close();

    // Stamp the file first so the data module accepts it (with nothing to upgrade), then fill it in
    // one transaction.
    {
        QSqlDatabase stamp =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("tessaly_stamp"));
        stamp.setDatabaseName(path);
        stamp.open();
        QSqlQuery(stamp).exec(QStringLiteral("PRAGMA application_id=%1").arg(kApplicationId));
        QSqlQuery(stamp).exec(QStringLiteral("PRAGMA user_version=%1").arg(SchemaVersion()));
        stamp.close();
        stamp = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("tessaly_stamp"));
    }
    Tdbhouse db(QStringLiteral("tessaly_build"));
    QString why;
    if (!OpenDatabase(db, path, &why)) return why;
    try {
        Transaction tx(db, QStringLiteral("创建数据库"));
        BuildSchema(db);
        InsertBuiltInRows(db);
        tx.commit();
    } catch (const DbError &e) {
        db.Close();
        QFile::remove(path);
        return e.engineMessage + QStringLiteral(" [") + e.statement + ']';
    }
    return {};
}
