#pragma once
// Loss and recovery of a card.

#include <optional>

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class Tdbhouse;

// The card an operator names in the loss, recovery and re-issue dialogs. A card still the one
// chosen in the member list needs no password (it stands for the member at the counter); a card
// typed by hand needs its member password.
struct CardClaim {
    QString fykh;
    QString password;  // as typed
    bool chosenInList = false;
};

// The member's name when the claim holds (card exists, password matches or is waived).
std::optional<QString> ClaimedMemberName(Tdbhouse &db, const CardClaim &claim);

// 挂失: fy_gsb.gsbz "是", gsrq today; a member without a loss-status row gets one. One
// transaction; refusals throw EntryError, failures DbError.
void ReportCardLost(Tdbhouse &db, const CardClaim &claim);
// 解挂失: gsbz "否", gsrq empty. Always asks for the password.
void LiftCardLoss(Tdbhouse &db, const CardClaim &claim);

enum class LossStep { Report, Lift };

// 会员挂失 / 会员解挂失 — report a card lost, or lift the loss when it turns up again
class TFormfygs : public QDialog {
    Q_OBJECT
  public:
    // `fykh`, `fyxm`: the member current in the list (pre-filled), may be empty.
    TFormfygs(LossStep step, const QString &fykh, const QString &fyxm, QWidget *parent = nullptr);

    QLineEdit *edCard = nullptr, *edPassword = nullptr, *edName = nullptr;
    QPushButton *btnQuery = nullptr, *btnAction = nullptr, *btnBack = nullptr;

  private:
    CardClaim Claim() const;
    bool LookUpName();
    void Query();
    void Act();

    LossStep step_;
    QString listCard_;
};
