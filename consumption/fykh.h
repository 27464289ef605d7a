#pragma once
// The counter: find the member, see the card and its history, start the member's transactions.

#include <QDialog>
#include <QHash>
#include <QVariant>
#include <QWidget>

#include "settlement/membercard.h"

enum class EntryMode;

class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QTabWidget;
class QTableView;
class TQuery;
class Tdbhouse;

// The card whose number is exactly `text`; empty when there is none.
QString ExactCard(Tdbhouse &db, const QString &text);
// Opens `q` on the members whose card number or phone begins with `text` or whose pinyin
// initials or plate contain it, in card order; only the columns the member picker lists, so
// that a short text matching every member stays light. An empty text matches every member.
// Texts of three characters and more are looked up in the trigram index of initials and plates.
void OpenMemberLookup(TQuery &q, const QString &text);
// Whether OpenMemberLookup serves `text` from the trigram index rather than by reading every member.
bool UsesContainsIndex(Tdbhouse &db, const QString &text);
// Why the card cannot be served: lost, or past its valid-until date; empty when it can.
QString ServingRefusal(Tdbhouse &db, const QString &fykh);
// Whether starting a transaction for the card asks for the member's password.
bool AsksMemberPassword(Tdbhouse &db, const QString &fykh);
// A card's consumption summaries, newest first, read a page of kConsumptionPage rows at a time;
// the lines of one of them; its redemptions.
constexpr int kConsumptionPage = 200;
void OpenConsumptions(TQuery &q, const QString &fykh);
void OpenConsumptionLines(TQuery &q, const QString &pzhm);
void OpenRedemptions(TQuery &q, const QString &fykh);
// The sums of ssje, xhcs and sdjf over a card's summaries; null when it has none.
struct ConsumptionTotals {
    QVariant ssje, xhcs, sdjf;
};
ConsumptionTotals ReadConsumptionTotals(Tdbhouse &db, const QString &fykh);
// Prints the voucher of a stored consumption (or count consumption) again; false when the printer
// could not start.
bool ReprintVoucher(Tdbhouse &db, const QString &pzhm);
// The service counts left on a card (fy_csxhxmb_bak).
double CountsLeft(Tdbhouse &db, const QString &fykh);

// 会员密码输入 — the member's password before a transaction
class TFormxhmm : public QDialog {
    Q_OBJECT
  public:
    TFormxhmm(const QString &fykh, QWidget *parent = nullptr);
    QLineEdit *edPassword = nullptr;
    QPushButton *btnOk = nullptr, *btnCancel = nullptr;

  private:
    void Confirm();
    QString fykh_;
};

// 会员消费 — member consumption counter
class TFormfykh : public QWidget {
    Q_OBJECT
  public:
    explicit TFormfykh(QWidget *parent = nullptr);
    ~TFormfykh() override;

    // The read-only member field filled from the column `column` of fy_khkhb.
    QLineEdit *Field(const QString &column) const { return fields_.value(column); }
    // Status bar panel `index` (0–5) of the consumption list.
    QLabel *Panel(int index) const { return panels_[index]; }
    void Clear();

    QLineEdit *edLookup = nullptr;
    QPushButton *btnSearch = nullptr, *btnBrowse = nullptr, *btnAddMember = nullptr, *btnClear = nullptr;
    QTabWidget *PageControl1 = nullptr;
    QTableView *gridConsumptions = nullptr, *gridReminders = nullptr, *gridRedemptions = nullptr,
               *gridLines = nullptr;
    QPushButton *btnNewConsumption = nullptr, *btnCountConsumption = nullptr, *btnCountReversal = nullptr,
                *btnAmountReversal = nullptr, *btnReprint = nullptr;
    QPushButton *btnReminderAdd = nullptr, *btnReminderEdit = nullptr, *btnReminderDelete = nullptr;
    QPushButton *btnRedeem = nullptr, *btnUndoRedemption = nullptr;

  private:
    QWidget *BuildMember();
    void AddFunctionKeys();
    QWidget *BuildHistory();
    QWidget *BuildConsumptionTab();
    QWidget *BuildRemindersTab();
    QWidget *BuildRedemptionsTab();
    QWidget *BuildLines();
    QString Card() const;
    bool RequireCard();
    void Lookup();
    void Browse();
    QString PickMember(TQuery &members);
    void ShowChosen(const QString &fykh);
    void ShowMember(const QString &fykh);
    bool Checked();
    void LoadLists();
    void LoadLines();
    void RefreshTotals();
    void ReloadTabLists();
    bool PasswordPasses();
    // The entry window of a consumption or a reversal, after the member password.
    void NewConsumption(EntryMode mode);
    void CountConsumption(bool reversal);
    void Redeem();
    void UndoRedemption();
    void AddMember();
    void AddReminder();
    void EditReminder();
    void DeleteReminder();

    QHash<QString, QLineEdit *> fields_;
    Buyer buyer_;  // the member shown, as loaded, handed on to the member's transactions
    QStatusBar *status_ = nullptr;
    QLabel *panels_[6] = {};
};
