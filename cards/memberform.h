#pragma once
// What the card issue window and the member editing window share.

#include <QDate>
#include <QDialog>
#include <QString>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class QVBoxLayout;
class Tdbhouse;

// A member's fields as both windows read them.
struct MemberDetails {
    QString fykh, fyxm, fydj, yhfs, bzsm;
    double fyzk = 0;
    QDate yxrq;  // null: the card never expires
    QString cphm, csrq, dwzy, lxdh, xslc, email, ppxh, clys, lxdz, qtxx;
};

// The description decides whether the member takes part in conversion, so it is the stored
// one of the scheme named, not what a window last showed; empty when there is no such scheme.
QString SchemeDescription(Tdbhouse &db, const QString &yhfs);
bool LevelExists(Tdbhouse &db, const QString &jbmc);

// The member boxes, the details tab, the expiry-reminder tab and the bottom buttons, with the
// level and scheme choice, the birthday check and Enter from box to box.
class TMemberForm : public QDialog {
    Q_OBJECT
  public:
    ~TMemberForm() override;

    QLineEdit *edCard = nullptr, *edName = nullptr, *edPassword = nullptr, *edConfirm = nullptr,
              *edDiscount = nullptr, *edDeposit = nullptr, *edSpendable = nullptr, *edPoints = nullptr,
              *edValidUntil = nullptr, *edRemark = nullptr, *edPlate = nullptr, *edBirthday = nullptr,
              *edEmployer = nullptr, *edPhone = nullptr, *edMileage = nullptr, *edEmail = nullptr,
              *edBrand = nullptr, *edAddress = nullptr, *edOther = nullptr, *edJoined = nullptr;
    QComboBox *cbLevel = nullptr, *cbScheme = nullptr, *cbColour = nullptr;
    QLabel *lbScheme = nullptr;
    QCheckBox *ckValidUntil = nullptr;
    QTabWidget *PageControl1 = nullptr;
    QTableView *gridReminders = nullptr;
    QPushButton *btnPrint = nullptr, *btnSave = nullptr, *btnBack = nullptr;
    QPushButton *btnReminderAdd = nullptr, *btnReminderEdit = nullptr, *btnReminderDelete = nullptr;

  protected:
    enum class Purpose { Issue, Edit };
    TMemberForm(Purpose purpose, QWidget *parent);
    // The note and the button row below the subclass's own tabs.
    void FinishLayout(const QString &note);
    virtual void Save() = 0;
    virtual void Print() = 0;
    // Called when a tab changes: the reminder list reloads.
    virtual void TabChanged();

    // Empties the level and scheme lists' choice and refills them.
    void FillLists();
    // Level given and the two password boxes equal; otherwise refused (EntryError on the box).
    void CheckLevelAndPassword();
    // The valid-until date when its box is checked (null otherwise); refused when it is no date.
    QDate ReadValidUntil();
    // Copies the boxes into `d` (an empty mileage reads as "0").
    void ReadDetails(MemberDetails *d) const;
    void ReloadReminders();
    // The card box holds a number; otherwise refused.
    void RequireCard();
    // A small list tab: buttons above a grid.
    QWidget *ListTab(const QStringList &captions, QPushButton **buttons, QTableView **grid);

    QVBoxLayout *layout_ = nullptr;

  private:
    QWidget *BuildMain(Purpose purpose);
    QWidget *BuildDetails(Purpose purpose);
    QWidget *BuildReminders();
    void ChainEnter();
    void LevelChosen();
    void SchemeChosen();
    void BirthdayLeft();
    void AddReminder();
    void EditReminder();
    void DeleteReminder();
};
