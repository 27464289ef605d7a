#pragma once
// Points redemption: goods of the redemption catalogue held in the work table fy_jfdhlsb until
// the save writes the points, the stock and the stored rows.

#include <QDialog>
#include <QString>

#include "settlement/membercard.h"
#include "settlement/scpz.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class TQuery;
class Tdbhouse;

// The member's points less what the card's work rows hold.
double PointsLeft(Tdbhouse &db, const QString &fykh);
// Opens `q` on the catalogue (spmc, kcsl less the units held, dhjf) whose name or initials start
// with `text`, in iid order.
void OpenRedemptionGoods(TQuery &q, const QString &text);

// Holds one unit of `spmc` for the card (a second unit merges into its row). Returns the refusal to
// show when the points left do not cover it, empty when held.
QString SelectRedemption(Tdbhouse &db, const QString &fykh, const QString &fyxm, const QString &spmc);
// The card's work rows of `spmc` go.
void RemoveRedemption(Tdbhouse &db, const QString &fykh, const QString &spmc);
// Every work row of the card goes (cancel).
void ReleaseRedemptions(Tdbhouse &db, const QString &fykh);
// One transaction: the points checked again, the member's points and the catalogue stock reduced
// (stock may go below zero), the rows stored, the work rows emptied. Throws DbError, or
// EntryError with the refusal to show; false when nothing was held.
bool SaveRedemption(Tdbhouse &db, const QString &fykh);
// The voucher of what the card holds now, as it will read once saved: the goods held, the points
// they take and the points then left.
RedemptionVoucher PendingRedemptionVoucher(Tdbhouse &db, const QString &fykh, const QString &fyxm);
// One transaction: the stored row `iid` of the card `fykh` (or of a number the card replaced)
// deleted, its points given back to the card and its stock to the catalogue. A row of another
// card is refused (EntryError).
void UndoRedemption(Tdbhouse &db, const QString &fykh, int iid);

// 商品兑换 — goods for the member's points, one unit per selection
class TFormdhsp : public QDialog {
    Q_OBJECT
  public:
    explicit TFormdhsp(const Buyer &buyer, QWidget *parent = nullptr);
    ~TFormdhsp() override;
    bool Saved() const { return saved_; }

    QLineEdit *edSearch = nullptr;
    QTableView *gridGoods = nullptr, *gridChosen = nullptr;
    QPushButton *btnChoose = nullptr, *btnRemove = nullptr, *btnSave = nullptr, *btnCancel = nullptr;
    QLabel *lbPointsLeft = nullptr;  // the member's points less the goods chosen

  public slots:
    // Leaving without a save lets go of every unit held.
    void reject() override;

  private:
    void Reload();
    void Choose();
    void Remove();
    void Save();

    QString fykh_, fyxm_;
    TQuery *goods_ = nullptr, *chosen_ = nullptr;
    bool saved_ = false;
};
