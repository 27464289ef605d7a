#pragma once
// Card return: the balance is refunded and the card removed.

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class Tdbhouse;

struct CardReturnInput {
    QString fykh;
    QString password;  // as typed; always asked
};

// The member name and refund of a card that may be returned; refusals throw EntryError (fields
// "fykh", "fymm").
struct CardReturnCheck {
    QString fyxm;
    double tkje = 0;
};
CardReturnCheck CheckCardReturn(Tdbhouse &db, const CardReturnInput &in);
// The service counts a return forfeits ("洗车 3次、打蜡 2次"); empty when the card holds none.
QString ForfeitedCounts(Tdbhouse &db, const QString &fykh);

// 退卡, one transaction: the return record in fy_tkb (the balance as refund, today, operator),
// then the card's loss-status row, count balances and member row are deleted. History and
// expiry reminders stay under the card number. Refusals as CheckCardReturn; failures DbError.
CardReturnCheck ReturnCard(Tdbhouse &db, const CardReturnInput &in);

// 退卡管理 — return of a card with its balance refunded
class TFormtkgl : public QDialog {
    Q_OBJECT
  public:
    TFormtkgl(const QString &fykh, const QString &fyxm, double kxhje, QWidget *parent = nullptr);

    QLabel *lbForfeited = nullptr;  // the counts the return forfeits
    QLineEdit *edCard = nullptr, *edPassword = nullptr, *edName = nullptr, *edRefund = nullptr;
    QPushButton *btnOk = nullptr, *btnBack = nullptr;

  private:
    void LookUp(bool withRefund);
    void Confirm();
};
