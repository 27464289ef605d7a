/*
 * A window with four tabs on member consumption: voucher summaries with the lines of the selected
 * voucher, consumption lines, a member ranking with a chart and SMS sending, and service totals
 * per employee. Free functions build the SQL from a ConsumptionFilter through Conditions and open
 * queries that live in `dbhouse`. The form's Query methods only read their tab's widgets and call
 * these functions. The ranking takes two steps: RankMembers rewrites fy_phb in a transaction, then
 * OpenRanking and RankingBars read it in the chosen order. A change of order only reads fy_phb
 * again.
 */
#include "stats/xhtj.h"

#include <QButtonGroup>
#include <QChartView>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include "core/clock.h"
#include "core/convert.h"
#include "data/dbware.h"
#include "settlement/membercard.h"
#include "stats/criteria.h"
#include "ui/daterange.h"
#include "ui/entry.h"
#include "ui/excelexport.h"
#include "ui/grid.h"
#include "ui/messages.h"

namespace {
const QString kNoRows = QStringLiteral("没有您需要查询的数据！");

// The conditions of the criteria that hold text, in the order the statements list them.
QString Conditions(const ConsumptionFilter &f, Params &params) {
    QString where;
    const auto add = [&](bool on, const char *sql, const char *name, const QVariant &value) {
        if (!on) return;
        where += QString::fromLatin1(sql);
        params.append({QString::fromLatin1(name), value});
    };
    add(!f.level.isEmpty(), " and fydj= :dydj ", "dydj", f.level);
    // Days are stored as dates: bound as dates, the first and last day are included.
    add(f.from.isValid(), " and drq>= :rq0 ", "rq0", f.from);
    add(f.to.isValid(), " and drq<= :rq1 ", "rq1", f.to);
    add(!f.fykh.isEmpty(), " and fykh= :fykh ", "fykh", f.fykh);
    add(!f.ppxh.isEmpty(), " and ppxh= :ppxh ", "ppxh", f.ppxh);
    add(!f.employee.isEmpty(), " and ygxm= :ygxm ", "ygxm", f.employee);
    return where;
}

// Only the day bounds; the other criteria of the filter stay empty and add nothing.
QString DayConditions(const QDate &from, const QDate &to, Params &params) {
    return Conditions({.from = from, .to = to}, params);
}

// The column a ranking is ordered and charted by. Amount, and any value the switch does not return
// for, gives zhjje.
const char *RankField(RankOrder order) {
    switch (order) {
        case RankOrder::Count:
            return "zxhcs";
        case RankOrder::Quantity:
            return "zsl";
        case RankOrder::Amount:
            break;
    }
    return "zhjje";
}
}  // namespace

// A year of summaries or lines is too many rows to read at once: the grids read them a page at a
// time, in card order.
constexpr int kPage = 500;

// Summaries ignore the product and employee criteria. "where 1<>0" lets the conditions start with
// " and " even when none is set.
VoucherTotals OpenVoucherSummaries(Tdbhouse &db, TQuery &list, const ConsumptionFilter &f) {
    Params params;
    const QString where =
        Conditions({.level = f.level, .fykh = f.fykh, .ppxh = f.ppxh, .from = f.from, .to = f.to}, params);
    // Paging is keyed on the pair (fykh, iid), the same as the order by, so pages continue card by
    // card. fykh is passed to OpenPaged as the leading column, for :lead.
    list.OpenPaged(QStringLiteral("select * from fy_xhhzb where 1<>0 ") + where +
                       QStringLiteral(" and (fykh,iid) > (:lead,:after) order by fykh,iid limit :limit"),
                   params, QStringLiteral("iid"), kPage, PageOrder::Ascending, QStringLiteral("fykh"));
    TQuery &q = db.qsum;
    q.Open(QStringLiteral("select sum(xhcs) as expr1001,sum(ssje) as expr1002 from fy_xhhzb where 1<>0 ") +
               where,
           params);
    // The count is left unrounded; the amount is rounded to cents.
    const VoucherTotals totals{q.AsFloat(QStringLiteral("expr1001")),
                               Cents(q.AsFloat(QStringLiteral("expr1002")))};
    q.Close();
    return totals;
}

// All lines of one voucher, in entry order.
void OpenVoucherLines(TQuery &lines, const QString &pzhm) {
    lines.Open(QStringLiteral("select * from fy_xhmxb where pzhm= :pzhm order by iid "), {{"pzhm", pzhm}});
}

// The product text matches spmc or pyzjh by prefix, and the other criteria come from Conditions.
// Paging is the same as the summaries, on (fykh, iid). No sums are read for this tab.
void OpenConsumptionLines(TQuery &list, const ConsumptionFilter &f) {
    Params params{{"spmc", LikeLiteral(f.product) + QStringLiteral("%")},
                  {"pyzjh", LikeLiteral(f.product) + QStringLiteral("%")}};
    list.OpenPaged(
        QStringLiteral(
            "select * from fy_xhmxb where (spmc like :spmc escape '\\' or pyzjh like :pyzjh escape '\\' ) ") +
            Conditions({.level = f.level,
                        .fykh = f.fykh,
                        .ppxh = f.ppxh,
                        .employee = f.employee,
                        .from = f.from,
                        .to = f.to},
                       params) +
            QStringLiteral(" and (fykh,iid) > (:lead,:after) order by fykh,iid limit :limit"),
        params, QStringLiteral("iid"), kPage, PageOrder::Ascending, QStringLiteral("fykh"));
}

// Replaces the whole contents of fy_phb inside one transaction: the delete and the insert commit
// together. The level is matched as a prefix, so an empty level ranks every level. The result is
// what Exec gives for the insert.
int RankMembers(Tdbhouse &db, const ConsumptionFilter &f) {
    // The walk-in card stands for every customer without a card: no member to rank or text.
    Params params{{"fydj", LikeLiteral(f.level) + QStringLiteral("%")}, {"walkin", kWalkInCard}};
    const QString days = DayConditions(f.from, f.to, params);
    Transaction t(db, QStringLiteral("会员消费排行"));
    db.Exec(QStringLiteral("delete from fy_phb "));
    // One row per card, summed from the ranking index alone; name, plate, scheme and level as the
    // member has them now (as last written on the lines when the card is no longer on file).
    const QString onLines = QStringLiteral("(select max(l.%1) from fy_xhmxb l where l.fykh=g.fykh)");
    QStringList details;
    // For example, the name becomes coalesce(k.fyxm, (select max(l.fyxm) from fy_xhmxb l where
    // l.fykh=g.fykh)).
    for (const char *c : {"fyxm", "cphm", "yhfs", "fydj"})
        details << QStringLiteral("coalesce(k.%1,%2)").arg(QLatin1String(c), onLines.arg(QLatin1String(c)));
    // Cards are summed first in the subquery g, then joined to fy_khkhb with a left join, so cards
    // no longer on file are still ranked.
    const int ranked = db.Exec(
        QStringLiteral("insert into fy_phb(fykh,fyxm,cphm,yhfs,fydj,zsl,zxhcs,zhjje) select g.fykh,") +
            details.join(u',') +
            QStringLiteral(
                ",g.zsl,g.zxhcs,g.zhjje from (select fykh,sum(sl) as zsl,sum(xhcs) as zxhcs,"
                "sum(hjje) as zhjje from fy_xhmxb where fydj like :fydj escape '\\' and fykh<> :walkin ") +
            days + QStringLiteral(" group by fykh) g left join fy_khkhb k on k.fykh=g.fykh"),
        params);
    t.commit();
    return ranked;
}

// fykh breaks ties, so equal figures keep a steady order. lxdh comes from fy_khkhb for SMS and is
// null when the card is not on file.
void OpenRanking(TQuery &list, RankOrder order) {
    list.Open(QStringLiteral("select p.*,k.lxdh from fy_phb p left join fy_khkhb k on k.fykh=p.fykh "
                             "order by p.%1 desc,p.fykh")
                  .arg(QString::fromLatin1(RankField(order))));
}

// The chart caption is picked by the enum's integer value. The bars are the first `top` rows in
// the ranking's current order, each labelled "name(card)".
std::pair<QStringList, ChartSeries> RankingBars(const TQuery &ranking, RankOrder order, int top) {
    static const char *const kCaptions[] = {"消费金额", "消费次数", "消费数量"};
    std::pair<QStringList, ChartSeries> bars{{}, {QString::fromUtf8(kCaptions[int(order)]), {}}};
    const QString field = QString::fromLatin1(RankField(order));
    for (int i = 0; i < ranking.RecordCount() && i < top; ++i) {
        bars.first << ranking.Value(i, QStringLiteral("fyxm")).toString() + QStringLiteral("(") +
                          ranking.Value(i, QStringLiteral("fykh")).toString() + QStringLiteral(")");
        bars.second.values << ranking.Value(i, field).toDouble();
    }
    return bars;
}

void OpenStaffService(TQuery &list, const QString &employee, const QDate &from, const QDate &to) {
    // :t0 is bound to an empty text, so rows with an empty ygxm are left out. The employee text
    // matches as a prefix.
    Params params{{"ygxm", LikeLiteral(employee) + QStringLiteral("%")}, {"t0", QStringLiteral("")}};
    list.Open(QStringLiteral("select ygxm,sum(hjje) as expr1001,sum(xhcs) as expr1002 from fy_xhmxb "
                             "where ygxm like :ygxm escape '\\' ") +
                  DayConditions(from, to, params) +
                  QStringLiteral(" and ygxm <> :t0 group by ygxm order by ygxm "),
              params);
}

// WA_DeleteOnClose: closing, including through any 返回 button, deletes the window and runs the
// destructor that closes the queries.
TFormxhtj::TFormxhtj(QWidget *parent) : QWidget(parent) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("消费统计"));
    auto *layout = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    PageControl1->addTab(BuildVoucherPage(), QStringLiteral("会员消费汇总"));
    PageControl1->addTab(BuildLinePage(), QStringLiteral("会员消费明细"));
    PageControl1->addTab(BuildRankingPage(), QStringLiteral("会员消费排行"));
    PageControl1->addTab(BuildStaffPage(), QStringLiteral("员工服务统计"));
    layout->addWidget(PageControl1);
    // Each tab opens with the focus on its first criterion.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int page) {
        // One entry per tab, in the order the tabs were added.
        QWidget *first[] = {cbVoucherLevel, edProduct, cbRankLevel, cbStaff};
        first[page]->setFocus();
    });
    cbVoucherLevel->setFocus();
    resize(1000, 640);
}

// Closes every query the grids of this window were bound to.
TFormxhtj::~TFormxhtj() {
    if (!dbhouse) return;
    for (TQuery *q : {&dbhouse->qtjhz, &dbhouse->qtjhzmx, &dbhouse->qtjmx, &dbhouse->qphb, &dbhouse->qygfw})
        q->Close();
}

// Each tab gets its own 返回 button, each one closing the window.
QPushButton *TFormxhtj::BackButton(QWidget *page) {
    QPushButton *back = DialogButton(QStringLiteral("返回"), page);
    connect(back, &QPushButton::clicked, this, &QWidget::close);
    return back;
}

namespace {
QComboBox *LevelBox(QWidget *page) {
    return ChoiceBox(QStringLiteral("select jbmc from fy_zzszb order by jbmc "), page);
}
QComboBox *EmployeeBox(QWidget *page) {
    return ChoiceBox(QStringLiteral("select ygxm from fy_ygb order by ygxm "), page);
}
QLineEdit *TextBox(QWidget *page) {
    auto *box = new QLineEdit(page);
    box->setMaxLength(kSearchTextLength);
    box->setMaximumWidth(120);
    return box;
}
QLabel *Caption(const char *text) {
    return new QLabel(QString::fromUtf8(text));
}
// Nothing is exported until the query is open and has rows. `allColumns` picks
// ExportGridToExcelAll instead, as the staff tab does.
void ExportIfRows(QTableView *grid, TQuery &q, bool allColumns = false) {
    if (!q.Active() || q.IsEmpty()) return;
    allColumns ? ExportGridToExcelAll(grid) : ExportGridToExcel(grid);
}
}  // namespace

// The summaries grid sits above the voucher lines, split 3 to 2. The status panels under the lines
// show the sums from OpenVoucherSummaries in panels 1 and 3.
QWidget *TFormxhtj::BuildVoucherPage() {
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    cbVoucherLevel = LevelBox(page);
    rangeVouchers = new DateRangeBox(QStringLiteral("统计日期从"), QStringLiteral("到"));
    edVoucherCard = TextBox(page);
    edVoucherBrand = TextBox(page);
    btnVoucherQuery = DialogButton(QStringLiteral("查询"), page);
    btnVoucherExport = DialogButton(QStringLiteral("导出Excel"), page);
    layout->addWidget(CriteriaFrame({{Caption("会员等级"), cbVoucherLevel, rangeVouchers},
                                     {Caption("会员卡号"), edVoucherCard, Caption("品牌型号"), edVoucherBrand,
                                      btnVoucherQuery, btnVoucherExport, BackButton(page)}},
                                    page));
    gridVouchers = new QTableView(page);
    BindGrid(gridVouchers, dbhouse->qtjhz,
             {{"fykh", QStringLiteral("会员卡号"), 80},
              {"fyxm", QStringLiteral("会员姓名"), 70},
              {"cphm", QStringLiteral("车牌号码"), 80},
              {"yhfs", QStringLiteral("优惠方式"), 80},
              {"ppxh", QStringLiteral("品牌型号"), 80},
              {"fydj", QStringLiteral("会员等级"), 70},
              {"sj", QStringLiteral("消费日期"), 135},
              {"fkfs", QStringLiteral("付款方式"), 70},
              {"ssje", QStringLiteral("总消费金额"), 80},
              {"xsje", QStringLiteral("现金收款"), 70},
              {"yye", QStringLiteral("会员消费前余额"), 100},
              {"ckje", QStringLiteral("会员卡消费"), 80},
              {"xye", QStringLiteral("会员消费后余额"), 100},
              {"xykje", QStringLiteral("信用卡消费"), 80},
              {"djjfkje", QStringLiteral("代金卷消费"), 80},
              {"xhcs", QStringLiteral("消费次数"), 70},
              {"sdjf", QStringLiteral("所得积分"), 70},
              {"czy", QStringLiteral("操作员"), 60},
              {"bzsm", QStringLiteral("备注说明"), 160}});
    auto *lines = new QGroupBox(QStringLiteral("会员消费明细"), page);
    auto *linesLayout = new QVBoxLayout(lines);
    gridVoucherLines = new QTableView(lines);
    BindGrid(gridVoucherLines, dbhouse->qtjhzmx,
             {{"spmc", QStringLiteral("商品名称"), 160},
              {"dj", QStringLiteral("销售单价"), 80},
              {"zzl", QStringLiteral("折扣"), 60},
              {"sl", QStringLiteral("数量"), 60},
              {"zhdj", QStringLiteral("折后单价"), 80},
              {"hjje", QStringLiteral("消费金额"), 80}});
    linesLayout->addWidget(gridVoucherLines);
    auto *status = new QHBoxLayout;
    const QString captions[4] = {QStringLiteral("消费次数合计："), {}, QStringLiteral("消费金额合计："), {}};
    for (int i = 0; i < 4; ++i) status->addWidget(voucherPanels[i] = StatusPanel(captions[i], lines));
    status->addStretch();
    linesLayout->addLayout(status);
    auto *split = new QSplitter(Qt::Vertical, page);
    split->addWidget(gridVouchers);
    split->addWidget(lines);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    layout->addWidget(split, 1);
    OnClick(btnVoucherQuery, [this] { QueryVouchers(); });
    OnClick(btnVoucherExport, [this] { ExportIfRows(gridVouchers, dbhouse->qtjhz); });
    // Moving to another voucher row opens that voucher's lines, run through RunEntry.
    connect(gridVouchers->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { RunEntry([this] { ShowVoucherLines(); }); });
    ChainEnter({cbVoucherLevel, rangeVouchers->edFrom, rangeVouchers->edTo, edVoucherCard, edVoucherBrand},
               [this] { QueryVouchers(); });
    DownIntoGrid(edVoucherBrand, gridVouchers);
    return page;
}

QWidget *TFormxhtj::BuildLinePage() {
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    edProduct = TextBox(page);
    cbLineLevel = LevelBox(page);
    rangeLines = new DateRangeBox(QStringLiteral("统计日期从"), QStringLiteral("到"));
    edLineCard = TextBox(page);
    edLineBrand = TextBox(page);
    cbLineEmployee = EmployeeBox(page);
    CompleteByInitials(cbLineEmployee);
    btnLineQuery = DialogButton(QStringLiteral("查询"), page);
    btnLineExport = DialogButton(QStringLiteral("导出Excel"), page);
    layout->addWidget(
        CriteriaFrame({{ProductCaption(page), edProduct, Caption("会员等级"), cbLineLevel, rangeLines},
                       {Caption("会员卡号"), edLineCard, Caption("品牌型号"), edLineBrand,
                        Caption("服务员工"), cbLineEmployee, btnLineQuery, btnLineExport, BackButton(page)}},
                      page));
    gridLines = new QTableView(page);
    BindGrid(gridLines, dbhouse->qtjmx,
             {{"drq", QStringLiteral("消费日期"), 85},
              {"fykh", QStringLiteral("会员卡号"), 80},
              {"fyxm", QStringLiteral("会员姓名"), 70},
              {"cphm", QStringLiteral("车牌号码"), 80},
              {"yhfs", QStringLiteral("优惠方式"), 80},
              {"spmc", QStringLiteral("商品名称"), 120},
              {"dj", QStringLiteral("单价"), 60},
              {"zzl", QStringLiteral("折扣"), 50},
              {"sl", QStringLiteral("消费数量"), 70},
              {"zhdj", QStringLiteral("折后单价"), 70},
              {"hjje", QStringLiteral("消费金额"), 70},
              {"xhcs", QStringLiteral("消费次数"), 70},
              {"ygxm", QStringLiteral("服务员工"), 70},
              {"czy", QStringLiteral("操作员"), 60}});
    layout->addWidget(gridLines, 1);
    OnClick(btnLineQuery, [this] { QueryLines(); });
    OnClick(btnLineExport, [this] { ExportIfRows(gridLines, dbhouse->qtjmx); });
    ChainEnter({edProduct, cbLineLevel, rangeLines->edFrom, rangeLines->edTo, edLineCard, edLineBrand,
                cbLineEmployee},
               [this] { QueryLines(); });
    DownIntoGrid(cbLineEmployee, gridLines);
    return page;
}

// The ranking grid sits beside its top-ten chart, with the SMS failure panel below.
QWidget *TFormxhtj::BuildRankingPage() {
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    cbRankLevel = LevelBox(page);
    rangeRanking = new DateRangeBox(QStringLiteral("统计日期从"), QStringLiteral("到"));
    rbByAmount = new QRadioButton(QStringLiteral("按消费金额排序"), page);
    rbByCount = new QRadioButton(QStringLiteral("按消费次数排序"), page);
    rbByQuantity = new QRadioButton(QStringLiteral("按消费数量排序"), page);
    rbByAmount->setChecked(true);
    auto *order = new QButtonGroup(page);
    for (QRadioButton *b : {rbByAmount, rbByCount, rbByQuantity}) order->addButton(b);
    btnRankQuery = DialogButton(QStringLiteral("查询"), page);
    btnRankExport = DialogButton(QStringLiteral("导出Excel"), page);
    btnSmsOne = DialogButton(QStringLiteral("单个发短信"), page);
    btnSmsBatch = DialogButton(QStringLiteral("批量发短信"), page);
    layout->addWidget(
        CriteriaFrame({{Caption("会员等级"), cbRankLevel, rangeRanking},
                       {rbByAmount, rbByCount, rbByQuantity, btnRankQuery, btnRankExport, BackButton(page)},
                       {btnSmsOne, btnSmsBatch}},
                      page));
    gridRanking = new QTableView(page);
    BindGrid(gridRanking, dbhouse->qphb,
             {{"fykh", QStringLiteral("会员卡号"), 80},
              {"fyxm", QStringLiteral("会员姓名"), 70},
              {"cphm", QStringLiteral("车牌号码"), 80},
              {"yhfs", QStringLiteral("优惠方式"), 80},
              {"fydj", QStringLiteral("会员等级"), 70},
              {"zsl", QStringLiteral("消费数量"), 70},
              {"zhjje", QStringLiteral("消费金额"), 80},
              {"zxhcs", QStringLiteral("消费次数"), 70}});
    chart = NewChartView(page);
    auto *split = new QSplitter(Qt::Horizontal, page);
    split->addWidget(gridRanking);
    split->addWidget(chart);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    layout->addWidget(split, 1);
    pnFailures = new SmsFailurePanel(page);
    layout->addWidget(pnFailures);
    OnClick(btnRankQuery, [this] { QueryRanking(); });
    OnClick(btnRankExport, [this] { ExportIfRows(gridRanking, dbhouse->qphb); });
    // A change of order re-sorts only a ranking already read; before any query it does nothing.
    connect(order, &QButtonGroup::buttonClicked, this, [this] {
        if (dbhouse->qphb.Active()) RunEntry([this] { ShowRanking(); });
    });
    OnClick(btnSmsOne, [this] {
        const int row = CurrentRow(gridRanking);
        // The recipient is taken by the grid's current row. QList::value gives a
        // default-constructed recipient for a row outside the list.
        if (row >= 0) SendSmsToOne(this, Recipients().value(row), pnFailures);
    });
    OnClick(btnSmsBatch, [this] {
        if (!dbhouse->qphb.Active() || dbhouse->qphb.IsEmpty()) return;
        // The recipients are handed over as a function, and the first row is selected when
        // SendSmsToList returns true.
        if (SendSmsToList(
                this, [this] { return Recipients(); }, pnFailures))
            gridRanking->selectRow(0);
    });
    ChainEnter({cbRankLevel, rangeRanking->edFrom, rangeRanking->edTo}, [this] { QueryRanking(); });
    DownIntoGrid(rangeRanking->edTo, gridRanking);
    return page;
}

// The hint above the grid asks for 查询 first: the grid stays empty until QueryStaff runs.
QWidget *TFormxhtj::BuildStaffPage() {
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    cbStaff = EmployeeBox(page);
    CompleteByInitials(cbStaff);
    rangeStaff = new DateRangeBox(QStringLiteral("    日期从"), QStringLiteral("到"));
    btnStaffQuery = DialogButton(QStringLiteral("查询"), page);
    btnStaffExport = DialogButton(QStringLiteral("导出Excel"), page);
    auto *hint = new QLabel(QStringLiteral("提示：请先点击“查询”按钮！"), page);
    hint->setStyleSheet(QStringLiteral("color: #b00000;"));
    layout->addWidget(CriteriaFrame(
        {{Caption("服务员工"), cbStaff, rangeStaff}, {btnStaffQuery, btnStaffExport, BackButton(page), hint}},
        page));
    gridStaff = new QTableView(page);
    BindGrid(gridStaff, dbhouse->qygfw,
             {{"ygxm", QStringLiteral("员工姓名"), 120},
              {"expr1001", QStringLiteral("总服务金额"), 120},
              {"expr1002", QStringLiteral("总服务次数"), 120}},
             false);
    layout->addWidget(gridStaff, 1);
    OnClick(btnStaffQuery, [this] { QueryStaff(); });
    OnClick(btnStaffExport, [this] { ExportIfRows(gridStaff, dbhouse->qygfw, true); });
    ChainEnter({cbStaff, rangeStaff->edFrom, rangeStaff->edTo}, [this] { QueryStaff(); });
    DownIntoGrid(rangeStaff->edTo, gridStaff);
    return page;
}

// When neither other button is checked, the order is by amount, the button checked at start.
RankOrder TFormxhtj::Order() const {
    if (rbByCount->isChecked()) return RankOrder::Count;
    if (rbByQuantity->isChecked()) return RankOrder::Quantity;
    return RankOrder::Amount;
}

void TFormxhtj::QueryVouchers() {
    const Period p = rangeVouchers->Read(BlankDate::Open);
    // The voucher lines are closed first, so the lines of an earlier voucher never stay under new
    // summaries.
    dbhouse->qtjhzmx.Close();
    const VoucherTotals totals = OpenVoucherSummaries(*dbhouse, dbhouse->qtjhz,
                                                      {.level = Criterion(cbVoucherLevel),
                                                       .fykh = edVoucherCard->text().trimmed(),
                                                       .ppxh = edVoucherBrand->text().trimmed(),
                                                       .from = p.from,
                                                       .to = p.to});
    voucherPanels[1]->setText(FormatGeneral(totals.counts));
    voucherPanels[3]->setText(FormatGeneral(totals.amount));
    if (dbhouse->qtjhz.IsEmpty()) ShowMessage(kNoRows);
    // Opens the lines of whichever summary row is current after the new query, or leaves them
    // closed.
    ShowVoucherLines();
}

void TFormxhtj::ShowVoucherLines() {
    // When CurrentValue gives null, the lines are closed instead of opened.
    const QVariant pzhm = CurrentValue(gridVouchers, QStringLiteral("pzhm"));
    if (pzhm.isNull())
        dbhouse->qtjhzmx.Close();
    else
        OpenVoucherLines(dbhouse->qtjhzmx, pzhm.toString());
}

void TFormxhtj::QueryLines() {
    const Period p = rangeLines->Read(BlankDate::Open);
    // Only this tab passes the product and employee criteria.
    OpenConsumptionLines(dbhouse->qtjmx, {.level = Criterion(cbLineLevel),
                                          .fykh = edLineCard->text().trimmed(),
                                          .ppxh = edLineBrand->text().trimmed(),
                                          .product = edProduct->text().trimmed(),
                                          .employee = ChosenName(cbLineEmployee),
                                          .from = p.from,
                                          .to = p.to});
    if (dbhouse->qtjmx.IsEmpty()) ShowMessage(kNoRows);
}

void TFormxhtj::QueryRanking() {
    const Period p = rangeRanking->Read(BlankDate::Open);
    // Rewrites fy_phb for the level and days; the result of RankMembers is not used.
    RankMembers(*dbhouse, {.level = Criterion(cbRankLevel), .from = p.from, .to = p.to});
    // Shown even when empty: the grid never lists the members of an earlier query.
    ShowRanking();
    if (dbhouse->qphb.IsEmpty()) ShowMessage(kNoRows);
}

// Order is read again here, so the list and the chart follow the radio button checked now.
void TFormxhtj::ShowRanking() {
    OpenRanking(dbhouse->qphb, Order());
    const auto [names, values] = RankingBars(dbhouse->qphb, Order(), 10);
    // The chart title carries the caption of the series, so it names the figure ranked.
    ShowBars(chart, QStringLiteral("前十名会员（") + values.name + QStringLiteral("）"), names, values);
}

void TFormxhtj::QueryStaff() {
    const Period p = rangeStaff->Read(BlankDate::Open);
    // The typed text filters as a prefix: "王" lists every 王; the completer only suggests.
    OpenStaffService(dbhouse->qygfw, cbStaff->currentText().trimmed(), p.from, p.to);
}

// One recipient per row of qphb, in the order of that query, the one the ranking grid is bound to.
// This order is what lets a grid row pick its member.
QList<SmsRecipient> TFormxhtj::Recipients() const {
    const TQuery &q = dbhouse->qphb;
    QList<SmsRecipient> rows;
    for (int i = 0; i < q.RecordCount(); ++i)
        rows << SmsRecipient{q.Value(i, QStringLiteral("fykh")).toString(),
                             q.Value(i, QStringLiteral("fyxm")).toString(),
                             q.Value(i, QStringLiteral("lxdh")).toString()};
    return rows;
}
