#pragma once

#include <functional>

#include <QList>
#include <QStringList>
#include <QWidget>

#include "reminders/smssend.h"

class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class Tdbhouse;
class TQuery;

// Searches of the member list. "查询" matches the text anywhere in card number, name or plate
// (and the birthday exactly when given); Enter matches card number and name by prefix.
struct MemberSearch {
    QString text;
    QString birthday;  // "MM-DD" or empty
    bool enterKey = false;
};
void OpenAllMembers(TQuery &q);
void OpenMemberSearch(TQuery &q, const MemberSearch &search);

enum class MemberExport { All, WithPhone, PointsAtLeast, NoPoints, BirthdayToday };
// Opens the rows an export writes, in card-number order.
void OpenMemberExport(TQuery &q, MemberExport kind, double points = 0);

// Why "会员续费" / "计次卡续费" refuse a card; empty when they may go on.
QString StoredValueTopUpRefusal(Tdbhouse &db, const QString &fykh);
QString CountTopUpRefusal(Tdbhouse &db, const QString &fykh);

// 会员卡管理 — member list, the hub of every card operation
class TFormfykgl : public QWidget {
    Q_OBJECT
  public:
    explicit TFormfykgl(QWidget *parent = nullptr);
    ~TFormfykgl() override;

    // Reopens the list with all members and makes the last one current (after an issue).
    void ReloadToLast();

    QLineEdit *edSearch = nullptr, *edBirthday = nullptr;
    QPushButton *btnSearch = nullptr, *btnAdd = nullptr, *btnEdit = nullptr, *btnTopUp = nullptr,
                *btnCountTopUp = nullptr, *btnOther = nullptr, *btnSms = nullptr, *btnBatchSms = nullptr,
                *btnBack = nullptr;
    QTableView *DBGrid1 = nullptr;
    QLabel *lbCount = nullptr;
    SmsFailurePanel *pnFailures = nullptr;
    QMenu *PopupMenu1 = nullptr;

    // Pop-up menu entries (by caption) so tests and the menu share one path.
    void RunMenuEntry(const QString &caption);

  private:
    void BuildTop();
    void BuildMenu();
    void ShowCount();
    bool HasCurrent() const;
    QVariant Current(const QString &field) const;
    void MakeCurrentByIid(const QVariant &iid);
    void Search();
    void SearchByEnter();
    void AddMember();
    void EditMember();
    // Runs a card dialog on the current member (or none), then reloads the list.
    void RunCardDialog(const std::function<void(const QString &fykh, const QString &fyxm)> &dialog);
    void Reload(const QVariant &iid);
    void ReturnCard();
    void TopUp();
    void CountTopUp();
    void ShowInformation();
    void Export(MemberExport kind);
    void SendOne();
    void SendBatch();
};
