#pragma once
// Re-issue of a lost card under a new number.

#include <QDialog>
#include <QString>

#include "cards/fygs.h"

class QLineEdit;
class QPushButton;
class Tdbhouse;

struct ReissueInput {
    CardClaim old;  // the lost card
    QString newCard;
    QString newFymm;  // the new password as stored (HashMemberPassword), made before the write lock
};

// 补办卡, one transaction: the re-issue record (old number, name, the balances at the time, today)
// in fy_hkb; the member row, its count balances and expiry reminders move to the new number, the
// member takes the new password; the old loss-status row gives way to a new one ("否", today).
// History rows keep the old number. Refusals throw EntryError (fields "fykh", "fymm", "xfykh"),
// failures DbError.
void ReissueCard(Tdbhouse &db, const ReissueInput &in);

// 会员补办卡 — re-issue of a lost card
class TFormgsbb : public QDialog {
    Q_OBJECT
  public:
    TFormgsbb(const QString &fykh, const QString &fyxm, QWidget *parent = nullptr);

    QLineEdit *edOldCard = nullptr, *edOldPassword = nullptr, *edName = nullptr, *edNewCard = nullptr,
              *edNewPassword = nullptr, *edConfirm = nullptr;
    QPushButton *btnOk = nullptr, *btnBack = nullptr;

  private:
    CardClaim Claim() const;
    void LookUpName();
    void Confirm();

    QString listCard_;
};
