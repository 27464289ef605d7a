#pragma once
// 消费统计 — settled consumptions, their lines, the members who spend most, and what each
// employee served.

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "reminders/smssend.h"
#include "ui/charts.h"

class DateRangeBox;
class QChartView;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableView;
class Tdbhouse;
class TQuery;

// The criteria of the consumption tabs; a blank text or a null date is no criterion.
struct ConsumptionFilter {
    QString level{}, fykh{}, ppxh{}, product{}, employee{};
    QDate from{}, to{};  // compared with the day of the consumption
};

struct VoucherTotals {
    double counts = 0, amount = 0;
};
// 会员消费汇总: the settled consumptions (level, days, card, brand), in card order, and the sums
// of their use counts and amounts.
VoucherTotals OpenVoucherSummaries(Tdbhouse &db, TQuery &list, const ConsumptionFilter &f);
// The lines of one consumption in entry order.
void OpenVoucherLines(TQuery &lines, const QString &pzhm);
// 会员消费明细: lines whose product name or pinyin initials begin with the product text, with
// the other criteria, in card order.
void OpenConsumptionLines(TQuery &list, const ConsumptionFilter &f);

enum class RankOrder { Amount, Count, Quantity };
// 会员消费排行: refills the ranking table with one row per member (the level by prefix, the
// days; the walk-in card is no member), quantities, use counts and amounts summed, in one transaction; a
// member whose level or plate changed within the period is one row, shown with the member's details of today.
// Returns the number of members ranked.
int RankMembers(Tdbhouse &db, const ConsumptionFilter &f);
// Opens the ranking best first by the chosen figure (card number between equals), each row with
// the member's phone (lxdh).
void OpenRanking(TQuery &list, RankOrder order);
// The first `top` rows of an opened ranking as chart bars: "name (card)" and the figure ranked by.
std::pair<QStringList, ChartSeries> RankingBars(const TQuery &ranking, RankOrder order, int top);

// 员工服务统计: per employee (name by prefix) the amount and use count served within the days;
// lines without an employee are left out. Columns ygxm, expr1001 (amount), expr1002 (counts).
void OpenStaffService(TQuery &list, const QString &employee, const QDate &from, const QDate &to);

// 会员消费统计(员工服务统计)
class TFormxhtj : public QWidget {
    Q_OBJECT
  public:
    explicit TFormxhtj(QWidget *parent = nullptr);
    ~TFormxhtj() override;

    QTabWidget *PageControl1 = nullptr;
    // 会员消费汇总
    QComboBox *cbVoucherLevel = nullptr;
    DateRangeBox *rangeVouchers = nullptr;
    QLineEdit *edVoucherCard = nullptr, *edVoucherBrand = nullptr;
    QPushButton *btnVoucherQuery = nullptr, *btnVoucherExport = nullptr;
    QTableView *gridVouchers = nullptr, *gridVoucherLines = nullptr;
    QLabel *voucherPanels[4] = {};
    // 会员消费明细
    QLineEdit *edProduct = nullptr, *edLineCard = nullptr, *edLineBrand = nullptr;
    QComboBox *cbLineLevel = nullptr, *cbLineEmployee = nullptr;
    DateRangeBox *rangeLines = nullptr;
    QPushButton *btnLineQuery = nullptr, *btnLineExport = nullptr;
    QTableView *gridLines = nullptr;
    // 会员消费排行
    QComboBox *cbRankLevel = nullptr;
    DateRangeBox *rangeRanking = nullptr;
    QRadioButton *rbByAmount = nullptr, *rbByCount = nullptr, *rbByQuantity = nullptr;
    QPushButton *btnRankQuery = nullptr, *btnRankExport = nullptr, *btnSmsOne = nullptr,
                *btnSmsBatch = nullptr;
    QTableView *gridRanking = nullptr;
    QChartView *chart = nullptr;
    SmsFailurePanel *pnFailures = nullptr;
    // 员工服务统计
    QComboBox *cbStaff = nullptr;
    DateRangeBox *rangeStaff = nullptr;
    QPushButton *btnStaffQuery = nullptr, *btnStaffExport = nullptr;
    QTableView *gridStaff = nullptr;

  private:
    QWidget *BuildVoucherPage();
    QWidget *BuildLinePage();
    QWidget *BuildRankingPage();
    QWidget *BuildStaffPage();
    QPushButton *BackButton(QWidget *page);
    RankOrder Order() const;
    void QueryVouchers();
    void ShowVoucherLines();
    void QueryLines();
    void QueryRanking();
    void ShowRanking();
    void QueryStaff();
    QList<SmsRecipient> Recipients() const;
};
