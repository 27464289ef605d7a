#pragma once

#include <functional>

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QWidget>

class Tdbhouse;

// Name of the automatic copy for `moment`: year, month, day and hour, then the file name.
QString AutomaticBackupName(const QDateTime &moment);
// Copies the open database into `folder` (created one level deep when missing) under the
// automatic name, replacing that hour's copy, then prunes the folder. Errors are ignored;
// returns whether it worked.
bool AutomaticBackup(Tdbhouse &db, const QString &folder, const QDateTime &moment, int keep = 10);
// Deletes automatic copies beyond the newest `keep` and the newest of each of the last twelve
// months before `moment`; other files are left alone. Returns the names deleted.
QStringList PruneAutomaticBackups(const QString &folder, const QDateTime &moment, int keep);

// A copy of the open database before `purpose` ("restore", "init", "import") deletes or replaces
// data, into `folder` (created when missing), named for the moment; kept. Refuses (EntryError, on
// "file") with `refusal` and the reason when it cannot be written. Returns its path.
QString SafetyCopy(Tdbhouse &db, const QString &folder, const QString &purpose, const QString &refusal);
// The folder of the automatic and safety copies: the setting, or backup/ in the program folder.
QString AutomaticBackupFolder();

// 数据备份: a consistent copy of the open database into `folder`, as devuzov.db, replacing the
// copy there only once the new one is complete. Refusals (EntryError): "路径不存在，不能备份！", the
// live database's own folder "备份路径不对，不能备份！", a failed copy
// "数据备份出错，请确定退出了所有应用程序！". Returns the copy's path.
QString BackupTo(Tdbhouse &db, const QString &folder);

// 数据恢复: replaces the live database with the backup `file`. A copy of the file is checked first
// (a Tessaly database, a schema this program can upgrade, intact, with operators); only then is a
// safety copy of the live database written into `safetyFolder`, the file's content written into
// the live database through SQLite in one transaction and the database reopened, or the safety
// copy put back when it does not open. A refused
// file leaves the live file untouched (EntryError). Returns the safety copy's path.
// An older file whose figures its history cannot explain has them taken as openings by the upgrade:
// `accept` is told how many cards and how much (a text for the owner) and may decline (EntryError).
using AcceptOpenings = std::function<bool(const QString &openings)>;
QString RestoreDatabase(Tdbhouse &db, const QString &file, const QString &safetyFolder,
                        const AcceptOpenings &accept = {});

// 数据恢复 when the live database cannot be opened (damaged or missing): the chosen file is checked
// as above, the damaged file (with its -wal and -shm) moved into `safetyFolder` as
// yyyyMMddHHmmssdevuzov-damaged.db, and the checked copy put in its place. Returns where the damaged
// file went (empty when there was none). Nothing may have the live database open.
QString RestoreOverDamagedDatabase(const QString &file, const QString &live, const QString &safetyFolder,
                                   const AcceptOpenings &accept = {});
// The newest automatic copy in `folder`, or empty.
QString NewestAutomaticBackup(const QString &folder);

// What the program does once a restore has put another database in place (the main window
// checks that the operator logged in still exists, and its rights).
void SetAfterRestore(std::function<void()> hook);

class QLineEdit;
class QPushButton;
class QRadioButton;

// 数据备份与恢复
class TFormxtbf : public QWidget {
    Q_OBJECT
  public:
    explicit TFormxtbf(QWidget *parent = nullptr);
    ~TFormxtbf() override;

    QRadioButton *rbDefault = nullptr, *rbChosen = nullptr, *rbRestore = nullptr;
    QLineEdit *edFolder = nullptr, *edFile = nullptr, *edAuto = nullptr;
    QPushButton *btnFolder = nullptr, *btnFile = nullptr, *btnAuto = nullptr;
    QPushButton *btnBackup = nullptr, *btnRestore = nullptr, *btnBack = nullptr;

  private:
    void Choose();
    void Backup();
    void Restore();
};
