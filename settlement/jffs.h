#pragma once
// The settlement window every payment goes through, and the payment row it writes.
//
// How a caller takes a payment (card issue, top-ups, consumption, reversal):
//
//   TFormjffs2 w(this);                       // the variant of the operation
//   w.SetMember(fykh, fyxm);                  // who pays (fy_sffsb.fykh/fyxm)
//   w.SetDueAll(charged);                     // top-ups: the due field of every tab
//   // or w.SetAmountToSettle(due);           // issue/consumption/reversal: refilled on every tab change
//   w.SetReceiptSource({credited, amount, countsBought, countsBefore});  // top-ups: "打印小票"
//   w.SetOperation([&](Tdbhouse &db, const Payment &p) {
//       // the caller's own writes; p.jylsh is this settlement's serial, p.sffs the method text,
//       // p.sfje the amount due. They run in the same transaction as the payment row: a throw
//       // (EntryError to refuse, DbError on a failed statement) undoes everything.
//   });
//   w.exec();
//   if (w.Confirmed()) { ... w.LastPayment() ... }   // true only after the commit
//
// On "确定" the window checks the method and the amounts (a text that is not a number is refused
// before anything is written), runs the caller's check, asks the question, then in ONE
// transaction computes the serial, writes the payment row and runs the operation. A database
// error rolls all of it back, is shown with ShowError and leaves the window open.

#include <functional>
#include <optional>

#include <QDialog>
#include <QList>
#include <QString>

#include "data/serials.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class Tdbhouse;

// The tabs in their order on the page control.
enum class PayMethod { Cash, StoredValue, CreditCard, Voucher, Combined, Mobile };

// Which operation opened the window.
enum class SettlementKind { CardIssue, StoredValueTopUp, CountTopUp, Consumption, Reversal };

// One row of fy_sffsb, its amounts written in cents. Amount columns the method does not name stay
// empty (NULL).
struct Payment {
    QString jylsh;  // set inside the settlement's transaction
    QString fykh, fyxm;
    PayMethod method = PayMethod::Cash;
    QString sffs;  // "现金", "储值卡", "信用卡", "代金卷", "联合结帐", or "微信"/"支付宝"
    double sfje = 0;  // amount due of the current tab
    std::optional<double> xsje, czkxhje, xykxhje, djjxhje;
    QString bz;  // "消费" or "充值"
};

// Inserts the payment row; drq is today, sj now, czy the current operator.
void WritePaymentRow(Tdbhouse &db, const Payment &p);

// What the window's fields hold at confirmation.
struct SettlementEntry {
    PayMethod method = PayMethod::Cash;
    QString due;                                            // due field of the current tab, as typed
    QString cashPart, storedPart, creditPart, voucherPart;  // combined tab; empty means 0
    QString mobileMethod;                                   // "微信" or "支付宝"
};

// The payment an entry makes in a window of `kind` (fykh, fyxm and jylsh left empty).
// Returns false with `error` set when an amount is not a number or reaches a billion.
bool PaymentFromEntry(SettlementKind kind, const SettlementEntry &entry, Payment *out, QString *error);

// The caller's writes of one settlement.
using SettlementOperation = std::function<void(Tdbhouse &db, const Payment &payment)>;

// Serial series of a window's payments.
SerialKind SerialOf(SettlementKind kind);

// One transaction: payment.jylsh := next serial of the kind, the payment row, then `operation`.
// Whatever the operation throws (DbError from a statement) passes on after everything is rolled back.
void RunSettlement(Tdbhouse &db, SettlementKind kind, Payment &payment, const SettlementOperation &operation);

// What the top-up windows' "打印小票" needs besides the window's own fields.
// The voucher's balances are the card's balance when it is printed and that balance plus `credited`.
struct TopUpReceiptSource {
    double credited = 0;      // what the top-up adds to the spendable balance (0 for counts)
    QString topUpAmount;      // stored-value top-up: the amount charged; empty: the cash received
    double countsBought = 0;  // count-card top-up: counts sold (0: no count lines)
    double countsBefore = 0;  // count-card top-up: the card's counts before the sale
};

// The window shared by the five variants below.
class TFormjffs : public QDialog {
    Q_OBJECT
  public:
    TFormjffs(SettlementKind kind, QWidget *parent = nullptr);

    void SetMember(const QString &fykh, const QString &fyxm);
    // Amount that every tab coming into view shows as due (issue, consumption, reversal).
    void SetAmountToSettle(double amount);
    // Fills the due field of every tab (top-ups).
    void SetDueAll(double amount);
    // Shows the tab of `method` (the current method is always that of the tab in view).
    void SelectMethod(PayMethod method);
    void SetOperation(SettlementOperation operation) { operation_ = std::move(operation); }
    // Runs before the question; refuses (EntryError) a payment the caller cannot take.
    void SetCheck(std::function<void(const Payment &)> check) { check_ = std::move(check); }
    // Runs after the commit, before the window closes.
    void SetAfterCommit(std::function<void(const Payment &)> after) { afterCommit_ = std::move(after); }
    void SetReceiptSource(const TopUpReceiptSource &source) { receipt_ = source; }

    SettlementKind Kind() const { return kind_; }
    PayMethod Method() const { return method_; }
    // True once a confirmation has been committed.
    bool Confirmed() const { return confirmed_; }
    const Payment &LastPayment() const { return payment_; }
    // The confirmation question for the current fields.
    QString Question(const SettlementEntry &entry) const;
    SettlementEntry Entry() const;

    // The fields of one tab (received and change are null on the combined tab).
    struct TabFields {
        QWidget *page = nullptr;
        QLabel *dueLabel = nullptr, *receivedLabel = nullptr;
        QLineEdit *due = nullptr, *received = nullptr, *change = nullptr;
    };
    const TabFields &Fields(PayMethod m) const { return tabs_[int(m)]; }

    QTabWidget *PageControl1 = nullptr;
    QLineEdit *cashPart = nullptr, *storedPart = nullptr, *creditPart = nullptr, *voucherPart = nullptr;
    QComboBox *zffs = nullptr;  // 支付方式
    QPushButton *btnReceipt = nullptr, *btnOk = nullptr, *btnBack = nullptr;

  protected:
    // Opens with the focus in the amount received of the tab in view.
    void showEvent(QShowEvent *e) override;

  private:
    void BuildTabs();
    // The boxes Enter walks on a tab (the last one confirms) and the box the focus starts in.
    QList<QWidget *> TabBoxes(PayMethod m) const;
    QWidget *EntryBox(PayMethod m) const;
    void BuildButtons();
    void OnTabChanged(int index);
    // The next tab the clerk may use, `step` tabs on (Ctrl+Tab, Ctrl+Shift+Tab).
    void NextTab(int step);
    void RefreshTab(PayMethod m);
    void UpdateChange(PayMethod m);
    void OnConfirm();
    void FillEmptyReceived();
    void OnReceipt();
    bool IsCardSide() const;

  protected:
    // After the commit, before the window closes: the caller's after-commit step.
    virtual void AfterCommit(const Payment &payment);

  private:
    SettlementKind kind_;
    PayMethod method_ = PayMethod::Cash;
    QString fykh_, fyxm_, amountToSettle_;
    TabFields tabs_[6];
    SettlementOperation operation_;
    std::function<void(const Payment &)> check_;
    std::function<void(const Payment &)> afterCommit_;
    TopUpReceiptSource receipt_;
    Payment payment_;
    bool confirmed_ = false;
};
