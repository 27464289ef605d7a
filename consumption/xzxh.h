#pragma once
// Entry of a member purchase: priced lines in the work table fy_xhmxlsb, then the settlement.

#include <QDialog>
#include <QString>

#include "settlement/membercard.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class TFormjffs;
class TQuery;
class Tdbhouse;

// A consumption, or the reversal that takes items back with negative amounts.
enum class EntryMode { Consumption, Reversal };

// The member the lines are for, as the consumption screen shows it.
// A catalogue item is a service when its category is "服务类", a product otherwise.
bool IsService(const QString &sslb);
// The employee box of the counter windows: fy_ygb's names, nothing chosen.
void FillEmployees(Tdbhouse &db, QComboBox *box);
// Opens `q` on the catalogue items whose name or pinyin initials contain `text`, in iid order.
void OpenCatalogueSearch(TQuery &q, const QString &text);

// Adds a line for the catalogue item `spmc`, priced by the member's level, with the item's
// follow-up reminder date; returns the line's iid. Its serial is provisional: the settlement
// stamps its own. Throws DbError (also when the item does not exist).
int AddPurchaseLine(Tdbhouse &db, const Buyer &member, const QString &spmc, double quantity,
                    EntryMode mode = EntryMode::Consumption);
// A new quantity: the amount and the cost follow, the discounted price stays.
void ChangeLineQuantity(Tdbhouse &db, int iid, double quantity, EntryMode mode = EntryMode::Consumption);
// A new unit price: the discounted price and the amount follow.
void ChangeLinePrice(Tdbhouse &db, int iid, double price);
void DeleteLine(Tdbhouse &db, int iid);
// Every line gets the serving employee.
void SetServingEmployee(Tdbhouse &db, const QString &ygxm);
double LinesTotal(Tdbhouse &db);
// Opens `q` on the work table in iid order.
void OpenLines(TQuery &q);

// 商品信息 — catalogue items matching the entry window's search, with a quantity
class TFormdcxhspr : public QDialog {
    Q_OBJECT
  public:
    TFormdcxhspr(TQuery &items, QWidget *parent = nullptr);
    // The chosen row of the items query, or -1 after "返回".
    int ChosenRow() const { return chosen_; }
    QString Quantity() const;

    QTableView *DBGrid1 = nullptr;
    QLineEdit *edQuantity = nullptr;
    QPushButton *btnOk = nullptr, *btnBack = nullptr;

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    void Choose();
    int chosen_ = -1;
};

// 消费信息 — the lines of one member purchase before it is paid (冲正消费及打折 in reversal mode)
class TFormxzxh : public QDialog {
    Q_OBJECT
  public:
    TFormxzxh(const Buyer &member, EntryMode mode = EntryMode::Consumption, QWidget *parent = nullptr);
    ~TFormxzxh() override;

    EntryMode Mode() const { return mode_; }

    // 会员卡信息
    QLineEdit *edCard = nullptr, *edName = nullptr, *edLevel = nullptr, *edPoints = nullptr,
              *edProductDiscount = nullptr, *edServiceDiscount = nullptr, *edBalance = nullptr;
    // 添加详细消费项目
    QLineEdit *edSearch = nullptr, *edQuantity = nullptr, *edPrice = nullptr;
    QPushButton *btnSearch = nullptr, *btnDelete = nullptr, *btnSaveQuantity = nullptr,
                *btnSavePrice = nullptr;
    QTableView *DBGrid1 = nullptr;
    QLabel *lbTotal = nullptr;
    // 消费合计备注说明
    QLineEdit *edAmount = nullptr, *edRemark = nullptr;
    QComboBox *cbEmployee = nullptr;
    QPushButton *btnSettle = nullptr, *btnBack = nullptr;

  private:
    QGroupBox *BuildMember();
    QGroupBox *BuildLines();
    QGroupBox *BuildTotals();
    void ChainKeys();
    void LoadEmployees();
    void Search();
    void AddLine(const QString &spmc, const QString &quantity);
    void LineClicked();
    int SelectedLine() const;
    void Reselect(int iid);
    void SaveQuantity();
    void SavePrice();
    void DeleteSelected();
    void RefreshTotals();
    void Settle();
    // The settlement window on the stored-value tab with the amount to settle, shown modally.
    void RunSettlementWindow(TFormjffs &settlement, double due);

    Buyer member_;
    EntryMode mode_;
};
