#pragma once
// 系统提醒信息 — what needs the shop's attention today: follow-ups of earlier purchases, due member
// events, birthdays and low balances.

#include <QDate>
#include <QList>
#include <QWidget>

class QPushButton;
class QTableView;
class Tdbhouse;
class TQuery;

// The four lists in card order.
void OpenFollowUps(TQuery &list, const QDate &today);
void OpenDueEvents(TQuery &list, const QDate &today);
void OpenBirthdays(TQuery &list, const QDate &today);
// Balances below `below`; the walk-in card never.
void OpenLowBalances(TQuery &list, double below);
// Whether any of the four lists has a row (asked in that order, one row at most each).
bool RemindersDue(Tdbhouse &db, const QDate &today, double below);
// Marks follow-ups or events as handled, all of them or none.
void ConfirmFollowUps(Tdbhouse &db, const QList<qint64> &iids);
void ConfirmEvents(Tdbhouse &db, const QList<qint64> &iids);

class TFormxtts : public QWidget {
    Q_OBJECT
  public:
    explicit TFormxtts(QWidget *parent = nullptr);
    ~TFormxtts() override;

    QTableView *gridFollowUps = nullptr, *gridEvents = nullptr, *gridBirthdays = nullptr,
               *gridBalances = nullptr;
    QPushButton *btnConfirmFollowUp = nullptr, *btnAllFollowUps = nullptr, *btnConfirmEvent = nullptr,
                *btnAllEvents = nullptr, *btnClose = nullptr;

  protected:
    void keyPressEvent(QKeyEvent *e) override;

  private:
    void Reload();
};
