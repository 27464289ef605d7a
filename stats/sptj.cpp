/*
 * A window with two tabs on product sales: totals per product and price, and the individual sale
 * lines. Both tabs are built by BuildPage into the member Pages `summary` and `lines`. Each tab's
 * grid is bound to its own query kept in `dbhouse` (qspzh or qspmx), and the destructor closes
 * both queries. Query reads a tab's criteria into a ProductFilter and calls OpenProductSummary or
 * OpenProductLines. Each of these builds one shared where clause with Where, opens the list, and
 * sums the same rows on `db.qsum`. The two sums go into status panels 1 and 3.
 */
#include "stats/sptj.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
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
// Rows per page for the lines tab.
constexpr int kLinePage = 500;

// The product text matches spmc or pyzjh by prefix; an empty text gives just '%'. The date and
// category conditions are added only when set, and each appends its parameter, so the clause and
// `params` always match. The clause begins with " where ", so callers append only " and ..." or "
// group by ...".
QString Where(const ProductFilter &f, Params &params) {
    QString where = QStringLiteral(" where (spmc like :spmc escape '\\' or pyzjh like :pyzjh escape '\\' ) ");
    params << std::pair<QString, QVariant>{QStringLiteral("spmc"),
                                           LikeLiteral(f.product) + QStringLiteral("%")}
           << std::pair<QString, QVariant>{QStringLiteral("pyzjh"),
                                           LikeLiteral(f.product) + QStringLiteral("%")};
    // Days are stored as dates: bound as dates, the first and last day are included.
    if (f.from.isValid()) {
        where += QStringLiteral(" and drq>= :rq0 ");
        params.append({QStringLiteral("rq0"), f.from});
    }
    if (f.to.isValid()) {
        where += QStringLiteral(" and drq<= :rq1 ");
        params.append({QStringLiteral("rq1"), f.to});
    }
    if (!f.category.isEmpty()) {
        where += QStringLiteral(" and sslb= :sslb ");
        params.append({QStringLiteral("sslb"), f.category});
    }
    return where;
}

// The first sum is money, or a quantity kept to three decimals as stock is; the second is money.
ProductSums Sums(Tdbhouse &db, const QString &sql, const Params &params, int firstDecimals) {
    // Uses the shared `qsum` query and closes it before returning.
    TQuery &q = db.qsum;
    q.Open(sql, params);
    // `firstDecimals` is 2 for the summary's amount and 3 for the lines' quantity. The second sum
    // is always rounded to cents.
    const ProductSums sums{RoundTo(firstDecimals, q.Value(0, 0).toDouble()), Cents(q.Value(0, 1).toDouble())};
    q.Close();
    return sums;
}
}  // namespace

// The list and the sums share the same where clause and parameters, so the panels total exactly
// the rows the grid groups.
ProductSums OpenProductSummary(Tdbhouse &db, TQuery &list, const ProductFilter &f) {
    Params params;
    const QString where = Where(f, params);
    // Rows are grouped by spmc, dj and sslb, so the same product sold at two prices gives two
    // rows.
    list.Open(QStringLiteral(
                  "select spmc,dj,sslb,sum(sl) as sl,sum(hjje) as hjje,sum(cbje) as cbje from fy_xhmxb") +
                  where + QStringLiteral(" group by spmc,dj,sslb order by spmc,dj "),
              params);
    return Sums(db, QStringLiteral("select sum(hjje) as hjje,sum(cbje) as cbje from fy_xhmxb") + where,
                params, 2);
}

// Only the list is paged. The :after and :limit placeholders are left to OpenPaged, which is given
// iid as the key and kLinePage rows.
ProductSums OpenProductLines(Tdbhouse &db, TQuery &list, const ProductFilter &f) {
    Params params;
    const QString where = Where(f, params);
    // A year of lines is millions of rows: the grid reads them a page at a time, in entry order
    // (the order of the days they were sold).
    list.OpenPaged(QStringLiteral("select * from fy_xhmxb") + where +
                       QStringLiteral(" and iid > :after order by iid limit :limit"),
                   params, QStringLiteral("iid"), kLinePage, PageOrder::Ascending);
    // The sums cover every matching line, not only the pages the grid has read.
    return Sums(db, QStringLiteral("select sum(sl) as expr1001,sum(hjje) as expr1002 from fy_xhmxb") + where,
                params, 3);
}

// WA_DeleteOnClose: the 返回 button closes the window, and closing deletes it, which runs the
// destructor that closes the queries.
TFormsptj::TFormsptj(QWidget *parent) : QWidget(parent) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("商品查询统计"));
    auto *layout = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    PageControl1->addTab(BuildPage(summary, true), QStringLiteral("商品汇总统计"));
    PageControl1->addTab(BuildPage(lines, false), QStringLiteral("商品消费明细"));
    layout->addWidget(PageControl1);
    connect(PageControl1, &QTabWidget::currentChanged, this,
            [this](int page) { (page == 0 ? summary : lines).range->edFrom->setFocus(); });
    summary.range->edFrom->setFocus();
    resize(1000, 640);
}

// Without `dbhouse` there are no queries to close.
TFormsptj::~TFormsptj() {
    if (!dbhouse) return;
    dbhouse->qspzh.Close();
    dbhouse->qspmx.Close();
}

// `p` is one of the two member Pages, so the lambdas that capture it by reference stay valid as
// long as the window. `q` refers to a query inside `dbhouse`.
QWidget *TFormsptj::BuildPage(Page &p, bool summaryPage) {
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    p.range = new DateRangeBox(QStringLiteral("统计日期从"), QStringLiteral("到"));
    p.cbCategory = ChoiceBox(QStringLiteral("select lbmc from fy_splbszb order by iid "), page);
    p.edProduct = new QLineEdit(page);
    p.edProduct->setMaxLength(kSearchTextLength);
    p.edProduct->setMaximumWidth(140);
    p.btnQuery = DialogButton(QStringLiteral("查询"), page);
    p.btnExport = DialogButton(QStringLiteral("导出Excel"), page);
    QPushButton *back = DialogButton(QStringLiteral("返回"), page);
    layout->addWidget(CriteriaFrame(
        {{p.range},
         {new QLabel(QStringLiteral("所属类别")), p.cbCategory, new QLabel(QStringLiteral("商品名称/拼音")),
          p.edProduct, p.btnQuery, p.btnExport, back}},
        page));
    p.grid = new QTableView(page);
    // The same choice of query as in Query: the grid shows what Query opens.
    TQuery &q = summaryPage ? dbhouse->qspzh : dbhouse->qspmx;
    if (summaryPage)
        BindGrid(p.grid, q,
                 {{"spmc", QStringLiteral("商品名称"), 160},
                  {"dj", QStringLiteral("单价"), 80},
                  {"sl", QStringLiteral("消费数量"), 90},
                  {"hjje", QStringLiteral("消费金额"), 100},
                  {"cbje", QStringLiteral("成本金额"), 100},
                  {"sslb", QStringLiteral("所属类别"), 100}});
    else
        BindGrid(p.grid, q,
                 {{"drq", QStringLiteral("消费日期"), 90},
                  {"sslb", QStringLiteral("所属类别"), 90},
                  {"spmc", QStringLiteral("商品名称"), 160},
                  {"dj", QStringLiteral("单价"), 70},
                  {"zzl", QStringLiteral("折扣"), 60},
                  {"zhdj", QStringLiteral("折后单价"), 80},
                  {"sl", QStringLiteral("消费数量"), 80},
                  {"hjje", QStringLiteral("消费金额"), 90},
                  {"czy", QStringLiteral("操作员"), 70}});
    layout->addWidget(p.grid, 1);
    auto *status = new QHBoxLayout;
    // Panels 0 and 2 hold captions. Panels 1 and 3 start blank and receive the sums in Query.
    const QString captions[4] = {
        summaryPage ? QStringLiteral("消费金额合计：") : QStringLiteral("消费数量合计："),
        {},
        summaryPage ? QStringLiteral("成本金额合计：") : QStringLiteral("消费金额合计："),
        {}};
    for (int i = 0; i < 4; ++i) status->addWidget(p.panels[i] = StatusPanel(captions[i], page));
    status->addStretch();
    layout->addLayout(status);
    OnClick(p.btnQuery, [this, &p, summaryPage] { Query(p, summaryPage); });
    // Export does nothing until the query is open and has rows.
    OnClick(p.btnExport, [&p, &q] {
        if (q.Active() && !q.IsEmpty()) ExportGridToExcel(p.grid);
    });
    connect(back, &QPushButton::clicked, this, &QWidget::close);
    // ChainEnter gets the criteria in their order and Query as its action.
    ChainEnter({p.range->edFrom, p.range->edTo, p.cbCategory, p.edProduct},
               [this, &p, summaryPage] { Query(p, summaryPage); });
    DownIntoGrid(p.edProduct, p.grid);
    return page;
}

// BlankDate::Open: a blank date box reads as no bound, which the filter treats as no criterion.
void TFormsptj::Query(Page &p, bool summaryPage) {
    const Period period = p.range->Read(BlankDate::Open);
    const ProductFilter f{p.edProduct->text().trimmed(), Criterion(p.cbCategory), period.from, period.to};
    TQuery &q = summaryPage ? dbhouse->qspzh : dbhouse->qspmx;
    const ProductSums sums =
        summaryPage ? OpenProductSummary(*dbhouse, q, f) : OpenProductLines(*dbhouse, q, f);
    // On the summary tab the first sum is money. On the lines tab it is a quantity, shown in
    // general form.
    p.panels[1]->setText(summaryPage ? FormatMoney(sums.first) : FormatGeneral(sums.first));
    p.panels[3]->setText(FormatMoney(sums.second));
    if (q.IsEmpty())
        ShowMessage(summaryPage ? QStringLiteral("没有查询到您需要的数据！")
                                : QStringLiteral("没有您需要查询的数据！"));
}
