#include "data/serverdump.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryFile>
#include <QUrl>

#include "data/dbware.h"
#include "data/schema.h"
#include "data/upgrades.h"

namespace {
const QString kBackup = QStringLiteral("备份数据库");
const QString kRestore = QStringLiteral("数据恢复");

struct ToolRun {
    bool ran = false;  // the tool started and finished with exit code 0
    QByteArray out;
    QString error;  // what went wrong, for the user
};

// A value inside a libpq connection string, quoted so that no setting can add another keyword.
QString Quoted(QString value) {
    value.replace(u'\\', QStringLiteral("\\\\")).replace(u'\'', QStringLiteral("\\'"));
    return u'\'' + value + u'\'';
}

// The database `db` is connected to, as the dump tools' --dbname.
QString ConnectionString(const Tdbhouse &db) {
    const QUrl url(db.Path());
    QStringList words{QStringLiteral("host=") + Quoted(url.host()),
                      QStringLiteral("port=") + QString::number(url.port(5432)),
                      QStringLiteral("dbname=") + Quoted(url.path().mid(1))};
    if (!url.userName().isEmpty()) words << QStringLiteral("user=") + Quoted(url.userName());
    return words.join(u' ');
}

// A line of a password file: every field matches, the password with its separators escaped.
QByteArray PasswordLine(QString password) {
    password.replace(u'\\', QStringLiteral("\\\\")).replace(u':', QStringLiteral("\\:"));
    return QStringLiteral("*:*:*:*:%1\n").arg(password).toUtf8();
}

// Runs one of the server's client tools. The password goes through an owner-only password file,
// never the command line; without one, libpq reads the user's own .pgpass.
ToolRun RunTool(const QString &tool, const QStringList &arguments, const QString &password = {}) {
    ToolRun run;
    QTemporaryFile passwords;  // owner-only, removed when done
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PGCONNECT_TIMEOUT"), QStringLiteral("10"));
    if (!password.isEmpty()) {
        if (!passwords.open() || passwords.write(PasswordLine(password)) < 0 || !passwords.flush()) {
            run.error = passwords.errorString();
            return run;
        }
        environment.insert(QStringLiteral("PGPASSFILE"), passwords.fileName());
    }
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(tool, arguments);
    if (!process.waitForStarted()) {
        run.error = QStringLiteral("找不到%1，请安装PostgreSQL客户端（postgresql-client）").arg(tool);
        return run;
    }
    process.closeWriteChannel();
    process.waitForFinished(-1);
    run.out = process.readAllStandardOutput();
    const QString errors = QString::fromUtf8(process.readAllStandardError()).trimmed();
    run.ran = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (!run.ran)
        run.error = errors.isEmpty() ? QStringLiteral("%1 出错（%2）").arg(tool).arg(process.exitCode())
                                     : errors.section(u'\n', 0, 2);
    return run;
}

// The rows an archive holds for `table`, each as its tab-separated fields.
QList<QStringList> ArchiveRows(const QString &file, const QString &table) {
    const ToolRun run = RunTool(QStringLiteral("pg_restore"),
                                {QStringLiteral("--data-only"), QStringLiteral("--table=") + table,
                                 QStringLiteral("--file=-"), file});
    QList<QStringList> rows;
    bool inData = false;
    for (const QString &line : QString::fromUtf8(run.out).split(u'\n')) {
        if (inData && line == QLatin1String("\\.")) break;
        if (inData) rows << line.split(u'\t');
        if (line.startsWith(QLatin1String("COPY "))) inData = true;
    }
    return rows;
}
}  // namespace

void DumpServerDatabase(Tdbhouse &db, const QString &target) {
    const ToolRun run = RunTool(QStringLiteral("pg_dump"),
                                {QStringLiteral("--format=custom"), QStringLiteral("--file=") + target,
                                 QStringLiteral("--dbname=") + ConnectionString(db)},
                                db.ServerPassword());
    if (!run.ran) throw DbError(kBackup, target, run.error);
}

QString ServerArchiveRefusal(const QString &file) {
    const ToolRun list = RunTool(QStringLiteral("pg_restore"), {QStringLiteral("--list"), file});
    if (!list.ran) return QStringLiteral("不是服务器数据库的备份文件（%1）").arg(list.error);
    const QList<QStringList> schema = ArchiveRows(file, QStringLiteral("tessaly_schema"));
    if (schema.size() != 1 || schema[0].size() != 2 || schema[0][0].toInt() != kApplicationId)
        return QStringLiteral("备份中没有本程序的数据库");
    const int version = schema[0][1].toInt();
    if (version > SchemaVersion()) return NewerDatabaseText(version);
    if (ArchiveRows(file, QStringLiteral("userk")).isEmpty())
        return QStringLiteral("文件中没有操作员，恢复后无法登录");
    return {};
}

QString OtherConnectionsRefusal(Tdbhouse &db) {
    // The copies this program's own tools just made may still be ending: they are no counter.
    const int others =
        db.Scalar(QStringLiteral("select count(*) from pg_stat_activity where datname = current_database() "
                                 "and pid <> pg_backend_pid() and coalesce(application_name,'') not in "
                                 "('pg_dump','pg_restore')"))
            .toInt();
    if (others == 0) return {};
    return QStringLiteral("还有%1个连接在使用这个数据库（其他收银台），请先让它们退出本程序").arg(others);
}

void RestoreServerArchive(Tdbhouse &db, const QString &file) {
    // Checked again: a counter may have started since the caller asked.
    const QString busy = OtherConnectionsRefusal(db);
    if (!busy.isEmpty()) throw DbError(kRestore, QString(), busy);
    const QString connection = ConnectionString(db), password = db.ServerPassword();
    // This connection's own work tables would hold the tables' types in use.
    db.Close();
    const ToolRun run = RunTool(
        QStringLiteral("pg_restore"),
        {QStringLiteral("--clean"), QStringLiteral("--if-exists"), QStringLiteral("--single-transaction"),
         QStringLiteral("--exit-on-error"), QStringLiteral("--no-owner"), QStringLiteral("--no-privileges"),
         QStringLiteral("--dbname=") + connection, file},
        password);
    if (!run.ran) throw DbError(kRestore, file, run.error);
}
