#pragma once
// 系统初始化 — empties chosen groups of tables so that a shop can start afresh or drop old
// consumption history; a safety copy of the database is taken first.

#include <QDate>
#include <QString>
#include <QWidget>

class QCheckBox;
class QLineEdit;
class QPushButton;
class Tdbhouse;

struct Initialization {
    bool members = false, topUps = false, consumption = false, categories = false, products = false,
         returns = false, purchases = false, countItems = false, followUpIntervals = false;
    QDate consumptionUpTo;  // consumption history of this day and before goes
};

// Deletes every member but the walk-in card, with their count balances, loss rows and due
// events, inside the caller's transaction.
void ClearMembers(Tdbhouse &db);

// Refusals before anything is asked (EntryError): nothing chosen "请至少钩选一项进行初始化！", no
// valid date for the consumption history (field "date").
void CheckInitialization(const Initialization &what);
// Copies the database into `backupFolder` (created when missing), then runs every delete of the
// chosen groups in one transaction. Refusals (EntryError): nothing chosen "请至少钩选一项进行初始化！",
// no valid date for the consumption history, a safety copy that cannot be written. Returns the
// safety copy's path.
QString InitializeData(Tdbhouse &db, const Initialization &what, const QString &backupFolder);

class TFormxtcsh : public QWidget {
    Q_OBJECT
  public:
    explicit TFormxtcsh(QWidget *parent = nullptr);

    QCheckBox *boxes[9] = {};
    QLineEdit *edDate = nullptr;
    QPushButton *btnInitialize = nullptr, *btnBack = nullptr;

  private:
    void Initialize();
};
