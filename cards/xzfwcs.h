#pragma once
// The basket of service counts being sold (fy_csxhxmb) and the dialog that fills it.

#include <QDialog>
#include <QString>

class QLineEdit;
class QPushButton;
class QToolButton;
class Tdbhouse;

// A card issue keeps each service's category in the basket; a count-card top-up does not.
enum class BasketKind { Issue, TopUp };

// One service as typed into the dialog.
struct ServiceEntry {
    QString fykh, fyxm, fwmc, kycs, bcjf, sslb;
};
// The refusal of an entry ("会员卡号不能为空！", "可用次数必须是数字！", "本次交费不能为负数"…), or empty.
QString CheckServiceEntry(const ServiceEntry &entry);

enum class BasketChange { Added, Replaced };
// Puts one service into the basket; a service already there gets the new counts and fee.
// The basket belongs to one sale, so every row takes the card number and name given last.
BasketChange AddServiceToBasket(Tdbhouse &db, BasketKind kind, const ServiceEntry &entry);
// Adds every service of a package (counts and fees add to a service already in the basket).
// False, writing nothing, when no package has that name.
bool AddPackageToBasket(Tdbhouse &db, BasketKind kind, const QString &fykh, const QString &fyxm,
                        const QString &tcmc);

struct BasketTotals {
    double fee = 0, counts = 0;
};
// Totals of the card's basket rows, or of the whole basket when `fykh` is empty (the fee in cents).
BasketTotals SumBasket(Tdbhouse &db, const QString &fykh = QString());
void EmptyBasket(Tdbhouse &db);

// 次数续费 — one service or one package into the basket of a card issue or count-card top-up
class TFormxzfwcs : public QDialog {
    Q_OBJECT
  public:
    TFormxzfwcs(BasketKind kind, const QString &fykh, const QString &fyxm, QWidget *parent = nullptr);
    // "修改": the basket row's service (not editable), counts and fee.
    void SetEditing(const QString &fwmc, const QString &kycs, const QString &bcjf);

    QLineEdit *edService = nullptr, *edCounts = nullptr, *edFee = nullptr, *edPackage = nullptr;
    QToolButton *btnPickService = nullptr, *btnPickPackage = nullptr;
    QPushButton *btnServiceOk = nullptr, *btnServiceBack = nullptr, *btnPackageOk = nullptr,
                *btnPackageBack = nullptr;

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    QWidget *BuildServiceGroup();
    QWidget *BuildPackageGroup();
    void PickService();
    void PickPackage();
    void ConfirmService();
    void ConfirmPackage();

    BasketKind kind_;
    QString fykh_, fyxm_, sslb_;
};
