#pragma once
// Count consumption and its reversal: uses of prepaid services held in the work table fy_xhmxlsb
// until the confirmation writes them.

#include <functional>

#include <QDialog>
#include <QList>
#include <QString>

#include "settlement/membercard.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QTableView;
class TQuery;
class Tdbhouse;

// The consumption takes counts; the reversal gives them back.
enum class CountMode { Consumption, Reversal };

// One service of the card as the window lists it: the stored count less what the work rows hold.
struct CountService {
    QString fwmc;
    double kycs = 0;
};
QList<CountService> CountsShown(Tdbhouse &db, const QString &fykh);
// Opens `q` on the same list (fwmc, kycs) in iid order.
void OpenCountsShown(TQuery &q, const QString &fykh);

// The quantity typed for a service showing `shown` counts: a whole number of at least 1, and in the
// consumption no more than what is shown. Returns the message to show, empty when `*quantity` is set.
QString CountQuantityRefusal(const QString &text, double shown, CountMode mode, double *quantity);

// Holds `quantity` uses of `fwmc` in the work table (negated in the reversal); a second add of the
// same service merges into its line.
void AddCountLine(Tdbhouse &db, const Buyer &m, const QString &fwmc, double quantity, CountMode mode,
                  const QString &ygxm);
// Every work line of the service goes; the counts it held are shown again.
void DeleteCountLines(Tdbhouse &db, const QString &spmc);

struct CountResult {
    QString pzhm;      // empty: the work table held nothing and nothing was written
    double total = 0;  // Σ xhcs, negative for a reversal
};
// One transaction: the lines under the summary's serial, the summary (method "次数", amounts 0),
// the card's per-service counts and its total count (not for the walk-in card), the work table
// emptied. Throws DbError with nothing written.
CountResult ConfirmCounts(Tdbhouse &db, const Buyer &m, const QString &bzsm);

struct CountVoucher;
// The voucher of a committed count consumption: its serial, the uses and the card's counts now.
CountVoucher CountVoucherOf(Tdbhouse &db, const Buyer &m, const CountResult &r);
// The voucher the held lines would print now ("打印次数消费"): the serial the confirmation will get
// and the counts left after the holds.
CountVoucher PendingCountVoucher(Tdbhouse &db, const Buyer &m);

// 次数消费 / 次数消费冲正 — the card's services on the left, the uses held on the right
class TFormcsxh : public QDialog {
    Q_OBJECT
  public:
    TFormcsxh(const Buyer &member, CountMode mode, QWidget *parent = nullptr);
    ~TFormcsxh() override;
    // True once a confirmation has been committed.
    bool Confirmed() const { return confirmed_; }
    // Prints the count voucher when the operator asks for it after the commit (consumption only).
    void SetVoucherPrinter(std::function<void(const CountVoucher &)> print) {
        printVoucher_ = std::move(print);
    }

    QLineEdit *edQuantity = nullptr, *edCard = nullptr, *edName = nullptr, *edPlate = nullptr,
              *edRemark = nullptr;
    QComboBox *cbEmployee = nullptr;
    QTableView *gridServices = nullptr, *gridLines = nullptr;
    QPushButton *btnAdd = nullptr, *btnDelete = nullptr, *btnOk = nullptr, *btnCancel = nullptr;
    QPushButton *btnPrint = nullptr;  // consumption only

  public slots:
    // Closing without a confirmation lets go of every use held.
    void reject() override;

  private:
    void Reload();
    void Add();
    void Delete();
    void Confirm();

    Buyer member_;
    CountMode mode_;
    TQuery *services_ = nullptr, *lines_ = nullptr;
    bool confirmed_ = false;
    std::function<void(const CountVoucher &)> printVoucher_;
};
