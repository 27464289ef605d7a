/*
 * Shows two tabs over the product data. The first gives the stock on hand from fy_spmcszb, valued
 * inside the query. The second gives the purchase journal from fy_jhb, where negative quantities
 * are returns. Each tab has its own boxes, buttons, grid and shared query (qkctj and qjhtj). Both
 * filter products through ProductCondition, which matches the typed text against the name or the
 * pinyin code, plus a category when one is chosen. Only the purchase tab has a span of days.
 * Switching tabs moves the focus to that tab's product box, and the destructor closes both
 * queries.
 */
#include "stats/kctj.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include "core/convert.h"
#include "data/dbware.h"
#include "stats/criteria.h"
#include "ui/daterange.h"
#include "ui/entry.h"
#include "ui/excelexport.h"
#include "ui/grid.h"
#include "ui/messages.h"

namespace {
// The stock grid and the stock report use these columns. kcje is not stored in the table;
// OpenStock computes it in its select.
const QList<ListField> kStockFields = {
    {"spmc", "商品名称", 140, false, false}, {"spdw", "单位", 60, false, false},
    {"xsdj", "预售单价", 80, true, false},   {"jhdj", "进货单价", 80, true, false},
    {"spsl", "进货数量", 80, true, true},    {"kcje", "库存金额", 90, true, true},
    {"sslb", "所属类别", 90, false, false},
};
// Report columns for purchases. jhsl and jhje carry the last flag, so the report's sums include
// negative return rows and come out net of returns.
const QList<ListField> kPurchaseFields = {
    {"spmc", "商品名称", 140, false, false}, {"dw", "单位", 60, false, false},
    {"xsdj", "预售单价", 80, true, false},   {"jhdj", "进货单价", 80, true, false},
    {"jhsl", "进货数量", 80, true, true},    {"jhje", "进货金额", 90, true, true},
    {"czy", "操作员", 70, false, false},     {"jhrq", "进货日期", 90, false, false},
    {"sslb", "所属类别", 90, false, false},
};
// The grid calls the amount "金额" and shows the category before the operator; the report keeps its
// own titles and order.
const QList<ListField> kPurchaseGridFields = {
    {"spmc", "商品名称", 140, false, false}, {"dw", "单位", 60, false, false},
    {"xsdj", "预售单价", 80, true, false},   {"jhdj", "进货单价", 80, true, false},
    {"jhsl", "进货数量", 80, true, true},    {"jhje", "金额", 90, true, true},
    {"sslb", "所属类别", 90, false, false},  {"czy", "操作员", 70, false, false},
    {"bz", "备注", 160, false, false},       {"jhrq", "进货日期", 90, false, false},
};

// The one typed text is bound twice, under spmc and pyzjh, one binding per placeholder. A product
// then matches when either its name or its pinyin code begins with the text: typing ab matches a
// name or a code starting with ab. The category is an exact match, added only when one is chosen.
QString ProductCondition(const QString &product, const QString &category, Params &params) {
    params << std::pair<QString, QVariant>{QStringLiteral("spmc"), LikeLiteral(product) + QStringLiteral("%")}
           << std::pair<QString, QVariant>{QStringLiteral("pyzjh"),
                                           LikeLiteral(product) + QStringLiteral("%")};
    QString where = QStringLiteral(" where (spmc like :spmc escape '\\' or pyzjh like :pyzjh escape '\\' ) ");
    if (!category.isEmpty()) {
        where += QStringLiteral(" and sslb= :sslb ");
        params.append({QStringLiteral("sslb"), category});
    }
    return where;
}

// Product boxes are 140 wide, against 120 for the text boxes of the other statistics windows, and
// share their length limit.
QLineEdit *ProductBox(QWidget *page) {
    auto *box = new QLineEdit(page);
    box->setMaxLength(kSearchTextLength);
    box->setMaximumWidth(140);
    return box;
}

// "商品名称" over "或拼音": the product box's caption in two lines.
}  // namespace

void OpenStock(TQuery &list, const QString &product, const QString &category) {
    Params params;
    // Rows come ordered by category, then entry order. Worked example: jhdj 12.5 and spsl 4 give
    // kcje 50.
    const QString where = ProductCondition(product, category, params);
    // The value follows the current purchase price: a new price revalues the stock at once.
    list.Open(QStringLiteral("select *,jhdj*spsl as kcje from fy_spmcszb") + where +
                  QStringLiteral(" order by sslb,iid "),
              params);
}

// Filters like OpenStock and adds the span of days on jhrq, where a null date bounds nothing. Rows
// are ordered by product name and then rowid, so each product's purchases and returns stay
// together in entry order.
void OpenPurchases(TQuery &list, const QString &product, const QString &category, const QDate &from,
                   const QDate &to) {
    Params params;
    QString where = ProductCondition(product, category, params);
    if (from.isValid()) {
        where += QStringLiteral(" and jhrq>= :rq0");
        params.append({QStringLiteral("rq0"), from});
    }
    if (to.isValid()) {
        where += QStringLiteral(" and jhrq<= :rq1");
        params.append({QStringLiteral("rq1"), to});
    }
    list.Open(QStringLiteral("select * from fy_jhb") + where + QStringLiteral(" order by spmc,rowid "),
              params);
}

ListReport StockReport(const TQuery &stock) {
    return ReportOf(QStringLiteral("库存统计报表"), kStockFields, stock);
}

ListReport PurchaseReport(const TQuery &purchases) {
    return ReportOf(QStringLiteral("进货统计报表"), kPurchaseFields, purchases);
}

// Both pages are built before the focus calls below, because edStockProduct and edPurchaseProduct
// exist only once their pages have been built.
TFormkctj::TFormkctj(QWidget *parent) : QWidget(parent) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("库存查询统计"));
    auto *layout = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    PageControl1->addTab(BuildStockPage(), QStringLiteral("商品库存情况"));
    PageControl1->addTab(BuildPurchasePage(), QStringLiteral("商品时退货情况"));
    layout->addWidget(PageControl1);
    // Index 0 is the stock tab; any other index is the purchase tab.
    connect(PageControl1, &QTabWidget::currentChanged, this,
            [this](int page) { (page == 0 ? edStockProduct : edPurchaseProduct)->setFocus(); });
    edStockProduct->setFocus();
    resize(1000, 640);
}

// Both shared queries are closed, whichever tab was used. The early return covers a database
// object that is already gone.
TFormkctj::~TFormkctj() {
    if (!dbhouse) return;
    dbhouse->qkctj.Close();
    dbhouse->qjhtj.Close();
}

QWidget *TFormkctj::BuildStockPage() {
    // The page has no parent until addTab takes it. Its widgets are parented to the page, so they
    // go with it.
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    edStockProduct = ProductBox(page);
    cbStockCategory = ChoiceBox(QStringLiteral("select lbmc from fy_splbszb order by iid "), page);
    btnStockQuery = DialogButton(QStringLiteral("查询"), page);
    btnStockReport = DialogButton(QStringLiteral("报表"), page);
    btnStockExport = DialogButton(QStringLiteral("导出Excel"), page);
    auto *back = DialogButton(QStringLiteral("返回"), page);
    layout->addWidget(
        CriteriaFrame({{ProductCaption(page), edStockProduct, new QLabel(QStringLiteral("所属类别")),
                        cbStockCategory, btnStockQuery, btnStockReport, btnStockExport, back}},
                      page));
    gridStock = new QTableView(page);
    BindGrid(gridStock, dbhouse->qkctj, GridColumnsOf(kStockFields));
    layout->addWidget(gridStock, 1);
    OnClick(btnStockQuery, [this] { QueryStock(); });
    OnClick(btnStockReport, [] {
        if (dbhouse->qkctj.Active() && !dbhouse->qkctj.IsEmpty())
            PreviewListReport(StockReport(dbhouse->qkctj));
    });
    OnClick(btnStockExport, [this] {
        if (dbhouse->qkctj.Active() && !dbhouse->qkctj.IsEmpty()) ExportGridToExcel(gridStock);
    });
    connect(back, &QPushButton::clicked, this, &QWidget::close);
    ChainEnter({edStockProduct, cbStockCategory}, [this] { QueryStock(); });
    DownIntoGrid(cbStockCategory, gridStock);
    return page;
}

QWidget *TFormkctj::BuildPurchasePage() {
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    edPurchaseProduct = ProductBox(page);
    cbPurchaseCategory = ChoiceBox(QStringLiteral("select lbmc from fy_splbszb order by iid "), page);
    // range belongs to the purchase page alone; the stock query takes no dates.
    range = new DateRangeBox(QStringLiteral("统计日期从"), QStringLiteral("到"));
    btnPurchaseQuery = DialogButton(QStringLiteral("查询"), page);
    btnPurchaseReport = DialogButton(QStringLiteral("报表"), page);
    btnPurchaseExport = DialogButton(QStringLiteral("导出Excel"), page);
    auto *back = DialogButton(QStringLiteral("返回"), page);
    // Returns are entered as negative quantities, and this hint tells the user so on the purchase
    // page.
    auto *hint = new QLabel(QStringLiteral("提示：负数表示退货！"), page);
    hint->setStyleSheet(QStringLiteral("color: #b00000;"));
    layout->addWidget(CriteriaFrame({{ProductCaption(page), edPurchaseProduct,
                                      new QLabel(QStringLiteral("所属类别")), cbPurchaseCategory, range},
                                     {btnPurchaseQuery, btnPurchaseReport, btnPurchaseExport, back, hint}},
                                    page));
    gridPurchases = new QTableView(page);
    BindGrid(gridPurchases, dbhouse->qjhtj, GridColumnsOf(kPurchaseGridFields));
    layout->addWidget(gridPurchases, 1);
    OnClick(btnPurchaseQuery, [this] { QueryPurchases(); });
    OnClick(btnPurchaseReport, [] {
        if (dbhouse->qjhtj.Active() && !dbhouse->qjhtj.IsEmpty())
            PreviewListReport(PurchaseReport(dbhouse->qjhtj));
    });
    OnClick(btnPurchaseExport, [this] {
        if (dbhouse->qjhtj.Active() && !dbhouse->qjhtj.IsEmpty()) ExportGridToExcel(gridPurchases);
    });
    connect(back, &QPushButton::clicked, this, &QWidget::close);
    ChainEnter({edPurchaseProduct, cbPurchaseCategory, range->edFrom, range->edTo},
               [this] { QueryPurchases(); });
    DownIntoGrid(range->edTo, gridPurchases);
    return page;
}

void TFormkctj::QueryStock() {
    // Stock has no dates, so only the product text and the category filter it.
    OpenStock(dbhouse->qkctj, edStockProduct->text().trimmed(), Criterion(cbStockCategory));
    if (dbhouse->qkctj.IsEmpty()) ShowMessage(QStringLiteral("没有查询到您需要的数据！"));
}

void TFormkctj::QueryPurchases() {
    // An empty date box reads as an invalid date, and OpenPurchases leaves that side unbounded.
    const Period p = range->Read(BlankDate::Open);
    OpenPurchases(dbhouse->qjhtj, edPurchaseProduct->text().trimmed(), Criterion(cbPurchaseCategory), p.from,
                  p.to);
    if (dbhouse->qjhtj.IsEmpty()) ShowMessage(QStringLiteral("没有您需要查询的数据！"));
}
