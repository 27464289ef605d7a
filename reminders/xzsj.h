#pragma once
// Member events: named due dates of a member card, and the dialog that adds or changes them.

#include <QDialog>
#include <QStringList>

class QComboBox;
class QLineEdit;
class QPushButton;
class QToolButton;
class TQuery;
class Tdbhouse;

// What the event dialog saves; `dqrq` is the due date as typed ("yyyy-mm-dd").
struct MemberEventInput {
    QString fykh;
    QString fyxm;
    QString sjmc;
    QString dqrq;
    QString bzsm;
};

// Saves the event of a card by its name: a new date and remark for an event the card already
// has (its confirmed flag stays), otherwise a new row; a new name joins the list in fy_tsb.
// True for a new row. A blank card, name or date, or a date that is none, is refused
// (EntryError on fykh, sjmc or dqrq). One transaction; throws DbError.
bool SaveMemberEvent(Tdbhouse &db, const MemberEventInput &in);
// The event names offered in the drop-down, in the order they were first used.
QStringList EventNames(Tdbhouse &db);
// Opens `q` on the events of a card, as the opening windows list them.
void OpenMemberEvents(TQuery &q, const QString &fykh);
// Asks, then deletes one event row; false when the operator says No.
bool DeleteMemberEvent(Tdbhouse &db, int iid, const QString &sjmc);

// The one design of the event dialog; the opening windows use the thin classes below.
class MemberEventDialog : public QDialog {
    Q_OBJECT
  public:
    MemberEventDialog(const QString &caption, QWidget *parent);

    // The member the event belongs to, from the opening window's fields.
    void SetMember(const QString &fykh, const QString &fyxm);
    // Modify mode: the selected event's name, due date and remark.
    void SetEvent(const QString &sjmc, const QDate &dqrq, const QString &bzsm);

    QComboBox *ComboBox1 = nullptr;  // 事件名称
    QLineEdit *Edit1 = nullptr;      // 到期时间
    QToolButton *btnPick = nullptr;  // ">>>" beside the due date while it has the focus
    QLineEdit *Edit2 = nullptr;      // 备注说明
    QPushButton *btnOk = nullptr;
    QPushButton *btnBack = nullptr;

    void Save();
    void PickDueDate();

  protected:
    bool eventFilter(QObject *o, QEvent *e) override;

  private:
    void LoadNames();
    QString fykh_;
    QString fyxm_;
};

// 事件新增 — member event, opened from card issuance
class TFormxzsj : public MemberEventDialog {
    Q_OBJECT
  public:
    explicit TFormxzsj(QWidget *parent = nullptr);
};

// 新增事件 — member event, opened from member editing
class TFormxzsj2 : public MemberEventDialog {
    Q_OBJECT
  public:
    explicit TFormxzsj2(QWidget *parent = nullptr);
};

// 新增事件 — member event, opened from the consumption screen
class TFormxzsjxh : public MemberEventDialog {
    Q_OBJECT
  public:
    explicit TFormxzsjxh(QWidget *parent = nullptr);
};
