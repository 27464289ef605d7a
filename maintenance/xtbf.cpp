#include "maintenance/xtbf.h"

#include <QButtonGroup>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSet>
#include <QVBoxLayout>

#include "core/Global.h"
#include "core/clock.h"
#include "core/convert.h"
#include "data/database.h"
#include "data/dbfiles.h"
#include "data/dbware.h"
#include "data/ledger.h"
#include "data/paths.h"
#include "data/schema.h"
#include "data/schemacheck.h"
#include "data/serverdump.h"
#include "data/upgrades.h"
#include "maintenance/qtcs.h"
#include "ui/entry.h"
#include "ui/messages.h"
#include "ui/rightcheck.h"
#include "ui/ts.h"

QString AutomaticBackupName(const QDateTime &moment) {
    return moment.toString(QStringLiteral("yyyyMMddHH")) + QStringLiteral("devuzov.db");
}

bool AutomaticBackup(Tdbhouse &db, const QString &folder, const QDateTime &moment, int keep) {
    if (folder.isEmpty() || !db.IsOpen()) return false;
    QDir dir(folder);
    if (!dir.exists() && !QDir().mkdir(folder)) return false;
    try {
        WriteDatabaseCopy(db, dir.filePath(AutomaticBackupName(moment)));
    } catch (const DbError &) {
        return false;
    }
    // Only once the new copy is complete do old ones go.
    PruneAutomaticBackups(folder, moment, keep);
    return true;
}

namespace {
// The automatic copies in `folder`, newest first: the name begins with its hour.
QStringList AutomaticCopies(const QString &folder) {
    static const QRegularExpression name(QStringLiteral("^(\\d{10})devuzov\\.db$"));
    QStringList copies;
    for (const QString &file : QDir(folder).entryList(QDir::Files, QDir::Name | QDir::Reversed))
        if (name.match(file).hasMatch()) copies << file;
    return copies;
}
}  // namespace

QStringList PruneAutomaticBackups(const QString &folder, const QDateTime &moment, int keep) {
    const QStringList copies = AutomaticCopies(folder);
    const QString yearAgo = moment.addYears(-1).toString(QStringLiteral("yyyyMM"));
    QSet<QString> monthsKept;
    QStringList removed;
    for (int i = 0; i < copies.size(); ++i) {
        const QString month = copies[i].left(6);
        const bool newest = i < std::max(keep, 1);
        const bool monthly = month > yearAgo && !monthsKept.contains(month);
        if (monthly) monthsKept.insert(month);
        if (newest || monthly) continue;
        if (QFile::remove(QDir(folder).filePath(copies[i]))) removed << copies[i];
    }
    return removed;
}

QString SafetyCopy(Tdbhouse &db, const QString &folder, const QString &purpose, const QString &refusal) {
    const QString copy = QDir(folder).filePath(Now().toString(QStringLiteral("yyyyMMddHHmmss")) +
                                               QStringLiteral("devuzov-before-%1.db").arg(purpose));
    try {
        if (!QDir().mkpath(folder)) throw DbError(refusal, QString(), folder);
        WriteDatabaseCopy(db, copy);
    } catch (const DbError &e) {
        throw EntryError(refusal + e.UserText(), QStringLiteral("file"));
    }
    return copy;
}

QString AutomaticBackupFolder() {
    return Global && !Global->strautopath.isEmpty() ? Global->strautopath
                                                    : QDir(ProgramDir()).filePath(QStringLiteral("backup"));
}

namespace {

void RemoveDatabaseFiles(const QString &path) {
    for (const char *suffix : {"", "-wal", "-shm", "-journal"}) QFile::remove(path + QLatin1String(suffix));
}

// Why the database at `path` may not be put in place, or empty. Opening it also brings an older
// schema up to date, in the copy, and gives it the live database's page size.
// What the upgrade of an older file took as the audit's opening: figures its history does not
// explain, which a tampered file would hide there. Empty when none.
QString OpeningsTaken(Tdbhouse &db, const QDateTime &since) {
    QStringList parts;
    for (const LedgerOpeningTotal &t : LedgerOpenings(db, since))
        if (t.reason == QStringLiteral("核对期初"))
            parts << t.kind + ' ' + FormatGeneral(RoundTo(2, t.total));
    if (parts.isEmpty()) return {};
    const int cards =
        db.Scalar(QStringLiteral("select count(distinct fykh) from fy_bdjlb where lb='核对期初' "
                                 "and lx<>'' and jylsh='' and sj>= :since"),
                  {{"since", since}})
            .toInt();
    return QStringLiteral(
               "此备份由旧版程序建立，其中%1张卡的数字无法由以前的记录说明，恢复后作为核对期初记下"
               "（%2），账目核对不再把它们列为差异。")
        .arg(cards)
        .arg(parts.join(QStringLiteral("，")));
}

int VersionOf(const QString &path) {
    Tdbhouse peek(QStringLiteral("restore_peek"));
    try {
        return peek.Connect(path) ? StoredVersion(peek) : 0;
    } catch (const DbError &) {
        return 0;
    }
}

QString RestoreRefusal(const QString &path, int pageSize, QString *openings) {
    // Nothing of the file may run (its upgrade writes) before it is known to be ours.
    if (const QString code = CodeInSchema(path); !code.isEmpty()) return code;
    const bool older = VersionOf(path) < SchemaVersion();
    const QDateTime upgraded = Now();
    Tdbhouse check(QStringLiteral("restore_check"));
    QString why;
    if (!OpenDatabase(check, path, &why)) return why;
    try {
        const QString integrity = check.Scalar(QStringLiteral("PRAGMA integrity_check")).toString();
        if (integrity != QLatin1String("ok"))
            return QStringLiteral("文件已损坏（%1）").arg(integrity.left(80));
        if (const QString difference = SchemaDifference(check); !difference.isEmpty()) return difference;
        if (check.Scalar(QStringLiteral("select count(*) from userk")).toInt() == 0)
            return QStringLiteral("文件中没有操作员，恢复后无法登录");
        if (older) *openings = OpeningsTaken(check, upgraded);
        // One file again, without a write-ahead log beside it.
        check.Scalar(QStringLiteral("PRAGMA journal_mode=DELETE"));
        // The content is copied into the live file page by page.
        if (pageSize > 0 && check.Scalar(QStringLiteral("PRAGMA page_size")).toInt() != pageSize) {
            check.Exec(QStringLiteral("PRAGMA page_size=%1").arg(pageSize));
            check.Exec(QStringLiteral("VACUUM"));
        }
    } catch (const DbError &e) {
        return e.engineMessage;
    }
    check.Close();
    return {};
}

// A checked, owner-only scratch copy of the chosen file beside the live database; the chosen file
// is never written. Refuses (EntryError) a file that is no good backup, leaving nothing behind, and
// one whose openings `accept` declines.
QString CheckedCandidate(const QString &file, const QString &live, int pageSize,
                         const AcceptOpenings &accept) {
    const QString candidate = live + QStringLiteral(".restore");
    RemoveDatabaseFiles(candidate);
    if (!QFile::copy(file, candidate))
        throw EntryError(QStringLiteral("以前备份的路径或文件找不到,不能恢复！"), QStringLiteral("file"));
    QFile::setPermissions(candidate, QFile::ReadOwner | QFile::WriteOwner);
    QString openings;
    const QString refusal = RestoreRefusal(candidate, pageSize, &openings);
    if (!refusal.isEmpty()) {
        RemoveDatabaseFiles(candidate);
        throw EntryError(QStringLiteral("所选文件不是本程序可用的备份，不能恢复：") + refusal,
                         QStringLiteral("file"));
    }
    if (!openings.isEmpty() && accept && !accept(openings)) {
        RemoveDatabaseFiles(candidate);
        throw EntryError(QStringLiteral("没有恢复，原有数据未改变。"), QStringLiteral("file"));
    }
    return candidate;
}

// On a server the archive is checked, then restored in one transaction of the server: a failure
// leaves the live database as it was.
QString RestoreOnServer(Tdbhouse &db, const QString &file, const QString &safetyFolder) {
    const QString refusal = ServerArchiveRefusal(file);
    if (!refusal.isEmpty())
        throw EntryError(QStringLiteral("所选文件不是本程序可用的备份，不能恢复：") + refusal,
                         QStringLiteral("file"));
    // Before the safety copy, so that a refused restore leaves no file behind.
    const QString busy = OtherConnectionsRefusal(db);
    if (!busy.isEmpty())
        throw EntryError(QStringLiteral("数据未能恢复，原有数据未改变：") + busy, QStringLiteral("file"));
    const QString safety = SafetyCopy(db, safetyFolder, QStringLiteral("restore"),
                                      QStringLiteral("恢复前的安全备份未能写入，没有恢复："));
    const QString live = db.Path();
    QString failure, why;
    try {
        RestoreServerArchive(db, file);
    } catch (const DbError &e) {
        failure = e.engineMessage;
    }
    const bool open = db.IsOpen() || OpenDatabase(db, live, &why);
    if (failure.isEmpty() && open) return safety;
    throw EntryError(
        failure.isEmpty()
            ? QStringLiteral("数据已恢复，但数据库未能打开：%1\n恢复前的数据已备份到：%2").arg(why, safety)
            : QStringLiteral("数据未能恢复，原有数据未改变：") + failure,
        QStringLiteral("file"));
}
}  // namespace

QString BackupTo(Tdbhouse &db, const QString &folder) {
    const QFileInfo dir(folder.trimmed());
    if (folder.trimmed().isEmpty() || !dir.isDir())
        throw EntryError(QStringLiteral("路径不存在，不能备份！"), QStringLiteral("folder"));
    if (dir.canonicalFilePath() == QFileInfo(QFileInfo(db.Path()).absolutePath()).canonicalFilePath())
        throw EntryError(QStringLiteral("备份路径不对，不能备份！"), QStringLiteral("folder"));
    const QString target = QDir(dir.absoluteFilePath()).filePath(QStringLiteral("devuzov.db"));
    try {
        WriteDatabaseCopy(db, target);
    } catch (const DbError &e) {
        throw EntryError(QStringLiteral("数据备份出错，请确定退出了所有应用程序！\n") + e.engineMessage,
                         QStringLiteral("folder"));
    }
    return target;
}

QString RestoreDatabase(Tdbhouse &db, const QString &file, const QString &safetyFolder,
                        const AcceptOpenings &accept) {
    const QString live = db.Path();
    if (file.trimmed().isEmpty() || !QFileInfo(file).isFile())
        throw EntryError(QStringLiteral("以前备份的路径或文件找不到,不能恢复！"), QStringLiteral("file"));
    if (db.IsServer()) return RestoreOnServer(db, file, safetyFolder);
    if (IsDatabaseFile(live, file))
        throw EntryError(QStringLiteral("以前备份的路径或文件不对，不能恢复！"), QStringLiteral("file"));
    const QString candidate =
        CheckedCandidate(file, live, db.Scalar(QStringLiteral("PRAGMA page_size")).toInt(), accept);
    QString safety;
    try {
        safety = SafetyCopy(db, safetyFolder, QStringLiteral("restore"),
                            QStringLiteral("恢复前的安全备份未能写入，没有恢复："));
    } catch (const EntryError &) {
        RemoveDatabaseFiles(candidate);
        throw;
    }
    // The content goes into the live file through SQLite (never by replacing the file under a
    // connection): all of it in one transaction, or none.
    db.Close();
    QString why;
    try {
        CopyIntoDatabase(candidate, live);
    } catch (const DbError &e) {
        RemoveDatabaseFiles(candidate);
        const bool reopened = OpenDatabase(db, live, &why);
        throw EntryError(reopened
                             ? QStringLiteral("数据未能恢复，原有数据未改变：") + e.engineMessage
                             : QStringLiteral("数据未能恢复，数据库未能打开：%1\n恢复前的数据已备份到：%2")
                                   .arg(why, safety),
                         QStringLiteral("file"));
    }
    RemoveDatabaseFiles(candidate);
    if (OpenDatabase(db, live, &why)) return safety;
    // What was live goes back.
    bool returned = false;
    try {
        CopyIntoDatabase(safety, live);
        returned = OpenDatabase(db, live);
    } catch (const DbError &) {
    }
    throw EntryError(
        returned ? QStringLiteral("数据未能恢复，原有数据已还原：") + why
                 : QStringLiteral("出错!系统恢复数据时,应关闭所有数据表,建议您先退出本系统,再登录进行恢复!"),
        QStringLiteral("file"));
}

QString RestoreOverDamagedDatabase(const QString &file, const QString &live, const QString &safetyFolder,
                                   const AcceptOpenings &accept) {
    if (file.trimmed().isEmpty() || !QFileInfo(file).isFile())
        throw EntryError(QStringLiteral("以前备份的路径或文件找不到,不能恢复！"), QStringLiteral("file"));
    if (IsDatabaseFile(live, file))
        throw EntryError(QStringLiteral("以前备份的路径或文件不对，不能恢复！"), QStringLiteral("file"));
    const QString candidate = CheckedCandidate(file, live, 0, accept);
    // The file nobody can open is kept as it was, with its log, beside the other copies.
    const QString kept = QDir(safetyFolder)
                             .filePath(Now().toString(QStringLiteral("yyyyMMddHHmmss")) +
                                       QStringLiteral("devuzov-damaged.db"));
    QString moved;
    if (QFileInfo::exists(live)) {
        if (!QDir().mkpath(safetyFolder)) {
            RemoveDatabaseFiles(candidate);
            throw EntryError(QStringLiteral("无法建立备份目录，没有恢复：") + safetyFolder,
                             QStringLiteral("file"));
        }
        for (const char *suffix : {"", "-wal", "-shm", "-journal"}) {
            const QString from = live + QLatin1String(suffix);
            if (QFileInfo::exists(from) && !QFile::rename(from, kept + QLatin1String(suffix))) {
                RemoveDatabaseFiles(candidate);
                throw EntryError(QStringLiteral("无法移走损坏的数据库文件，没有恢复：") + from,
                                 QStringLiteral("file"));
            }
        }
        moved = kept;
    }
    if (!QFile::rename(candidate, live)) {
        RemoveDatabaseFiles(candidate);
        throw EntryError(QStringLiteral("数据未能恢复：无法写入 ") + live, QStringLiteral("file"));
    }
    return moved;
}

QString NewestAutomaticBackup(const QString &folder) {
    const QStringList copies = AutomaticCopies(folder);
    return copies.isEmpty() ? QString() : QDir(folder).filePath(copies.first());
}

// ---------------------------------------------------------------------------------------------

namespace {
std::function<void()> &AfterRestore() {
    static std::function<void()> hook;
    return hook;
}

QString DefaultBackupFolder() {
    return QDir(ProgramDir()).filePath(QStringLiteral("backup"));
}
}  // namespace

void SetAfterRestore(std::function<void()> hook) {
    AfterRestore() = std::move(hook);
}

TFormxtbf::TFormxtbf(QWidget *parent) : QWidget(parent) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("数据备份与恢复"));
    auto *layout = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    rbDefault = new QRadioButton(QStringLiteral("备份到系统默认路径"), this);
    rbChosen = new QRadioButton(QStringLiteral("备份到指定路径"), this);
    rbRestore = new QRadioButton(QStringLiteral("数据恢复时需选择的源数据路径"), this);
    edFolder = new QLineEdit(DefaultBackupFolder(), this);
    edFile = new QLineEdit(this);
    btnFolder = new QPushButton(QStringLiteral("..."), this);
    btnFile = new QPushButton(QStringLiteral("..."), this);
    for (QPushButton *b : {btnFolder, btnFile}) b->setMaximumWidth(40);
    grid->addWidget(rbDefault, 0, 0, 1, 3);
    grid->addWidget(rbChosen, 1, 0, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("路径:"), this), 2, 0);
    grid->addWidget(edFolder, 2, 1);
    grid->addWidget(btnFolder, 2, 2);
    grid->addWidget(rbRestore, 3, 0, 1, 3);
    grid->addWidget(edFile, 4, 1);
    grid->addWidget(btnFile, 4, 2);
    layout->addLayout(grid);
    auto *automatic =
        new QGroupBox(QStringLiteral("自动备份目录设置(退出软件时，会自动备份到指定的目录下)"), this);
    auto *autoRow = new QHBoxLayout(automatic);
    if (Global->strautopath.isEmpty()) Global->strautopath = DefaultBackupFolder();
    Global->Save();
    edAuto = new QLineEdit(Global->strautopath, automatic);
    edAuto->setReadOnly(true);
    btnAuto = new QPushButton(QStringLiteral("选择备份目录"), automatic);
    autoRow->addWidget(new QLabel(QStringLiteral("自动备份目录"), automatic));
    autoRow->addWidget(edAuto, 1);
    autoRow->addWidget(btnAuto);
    layout->addWidget(automatic);
    layout->addStretch(1);
    btnBackup = DialogButton(QStringLiteral("备份"), this);
    btnRestore = DialogButton(QStringLiteral("恢复"), this);
    btnBack = DialogButton(QStringLiteral("返回"), this);
    layout->addLayout(ButtonRow({btnBackup, btnRestore, btnBack}));

    auto *choice = new QButtonGroup(this);
    for (QRadioButton *r : {rbDefault, rbChosen, rbRestore}) choice->addButton(r);
    connect(choice, &QButtonGroup::buttonToggled, this, [this] { Choose(); });
    connect(btnFolder, &QPushButton::clicked, this, [this] {
        const QString folder =
            QFileDialog::getExistingDirectory(this, QStringLiteral("确定路径"), edFolder->text());
        if (!folder.isEmpty()) edFolder->setText(QDir::toNativeSeparators(folder));
        edFolder->setFocus();
    });
    connect(btnFile, &QPushButton::clicked, this, [this] {
        const QString file =
            QFileDialog::getOpenFileName(this, QStringLiteral("选择需恢复的备份文件"), edFile->text(),
                                         QStringLiteral("数据库文件 (*.db);;所有文件 (*)"));
        if (!file.isEmpty()) edFile->setText(QDir::toNativeSeparators(file));
        edFile->setFocus();
    });
    connect(btnAuto, &QPushButton::clicked, this, [this] {
        const QString folder =
            QFileDialog::getExistingDirectory(this, QStringLiteral("自动备份路径选择"), edAuto->text());
        if (folder.isEmpty()) return;
        edAuto->setText(QDir::toNativeSeparators(folder));
        Global->strautopath = edAuto->text();
        Global->Save();
    });
    OnClick(btnBackup, [this] { Backup(); });
    OnClick(btnRestore, [this] { Restore(); });
    connect(btnBack, &QPushButton::clicked, this, &QWidget::close);
    // Arrow keys choose among the three; Enter goes on to the choice's box and then acts.
    ChainEnter({rbDefault}, [this] { btnBackup->click(); });
    ChainEnter({rbChosen, edFolder}, [this] { btnBackup->click(); });
    ChainEnter({rbRestore, edFile}, [this] { btnRestore->click(); });
    rbDefault->setChecked(true);
    Choose();
    resize(640, 320);
    rbDefault->setFocus();
}

TFormxtbf::~TFormxtbf() {
    if (Global && !edAuto->text().isEmpty()) {
        Global->strautopath = edAuto->text();
        Global->Save();
    }
}

void TFormxtbf::Choose() {
    if (rbDefault->isChecked()) edFolder->setText(DefaultBackupFolder());
    edFolder->setEnabled(rbChosen->isChecked());
    btnFolder->setEnabled(rbChosen->isChecked());
    edFile->setEnabled(rbRestore->isChecked());
    btnFile->setEnabled(rbRestore->isChecked());
    if (rbChosen->isChecked()) edFolder->setFocus();
    if (rbRestore->isChecked()) edFile->setFocus();
}

void TFormxtbf::Backup() {
    if (rbRestore->isChecked()) Refuse(rbChosen, QStringLiteral("请您先选择备份路径！"));
    // The default folder is made on first use.
    if (rbDefault->isChecked()) QDir().mkpath(DefaultBackupFolder());
    RequireRightOf(this);
    QString copy;
    // What stops the copy or the restore itself is captioned "提示", like their results.
    const auto backup = [&] {
        WorkingNotice notice(QStringLiteral("系统正在进行数据备份,请稍候..."));
        copy = BackupTo(*dbhouse, edFolder->text());
    };
    if (!RunEntry(backup, {}, ShowHint)) return;
    ShowHint(QStringLiteral("数据备份完毕\n") + QDir::toNativeSeparators(copy));
    close();
}

void TFormxtbf::Restore() {
    if (!rbRestore->isChecked() || edFile->text().trimmed().isEmpty())
        Refuse(rbRestore, QStringLiteral("请您先选择需恢复的源数据路径！"));
    if (!AskDestructiveHint(
            QStringLiteral("您确定要恢复数据吗?数据如果被恢复,则原有的数据将被覆盖,且不可重新恢复!")))
        return;
    RequireRightOf(this);
    QString safety;
    const auto restore = [&] {
        WorkingNotice notice(QStringLiteral("系统正在进行数据恢复,请稍候..."));
        safety =
            RestoreDatabase(*dbhouse, QDir::fromNativeSeparators(edFile->text().trimmed()),
                            AutomaticBackupFolder(), [](const QString &openings) {
                                return AskDestructive(openings + QStringLiteral("\n您确定要恢复此备份吗？"));
                            });
    };
    if (!RunEntry(restore, {}, ShowHint)) return;
    LoadShopParams(*dbhouse);
    ShowHint(QStringLiteral("数据已经恢复!\n恢复前的数据已备份到：") + QDir::toNativeSeparators(safety));
    if (AfterRestore()) AfterRestore()();
    close();
}
