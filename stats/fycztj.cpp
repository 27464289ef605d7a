/*
 * One window class serves two screens: the top-ups in fy_czb with the sums paid and credited, and
 * the payments in fy_sffsb marked 充值 with their total. Kind is fixed at construction. It picks the
 * list through List() and decides the grid columns, the status panels, whether the report button
 * shows, and which export call runs. Both lists are filtered by the shared Where builder: card and
 * name match as prefixes, and an optional span of days applies to a column the caller names. Query
 * runs the matching Open function and writes its sums into the panels.
 */
#include "stats/fycztj.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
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
// Grid columns for top-ups. In the report list below, only the two amounts carry the last flag,
// for the sums the report adds up.
const QList<ListField> kTopUpGrid = {
    {"fykh", "会员卡号", 90, false, false},   {"fyxm", "会员姓名", 80, false, false},
    {"cphm", "车牌号码", 85, false, false},   {"yhfs", "优惠方式", 90, false, false},
    {"fydj", "会员等级", 80, false, false},   {"jfsj", "交费日期", 140, false, false},
    {"yye", "充值前余额", 80, true, false},   {"ckje", "交费金额", 80, true, false},
    {"kxhje", "可消费金额", 80, true, false}, {"xye", "充值后余额", 80, true, false},
    {"czy", "操作员", 60, false, false},      {"bzsm", "备注说明", 160, false, false},
};
const QList<ListField> kTopUpReport = {
    {"fykh", "会员卡号", 0, false, false},   {"fyxm", "会员姓名", 0, false, false},
    {"cphm", "车牌号码", 0, false, false},   {"yhfs", "优惠方式", 0, false, false},
    {"fydj", "会员卡等级", 0, false, false}, {"jfrq", "交费日期", 0, false, false},
    {"ckje", "交费金额", 0, true, true},     {"kxhje", "可消费金额", 0, true, true},
    {"czy", "操作员", 0, false, false},      {"bzsm", "备注", 0, false, false},
};
const QList<ListField> kPaymentGrid = {
    {"czy", "操作员", 70, false, false},        {"fykh", "会员卡号", 90, false, false},
    {"fyxm", "姓名", 80, false, false},         {"sffs", "付款方式", 80, false, false},
    {"sfje", "小计金额", 80, true, false},      {"sj", "交费时间", 140, false, false},
    {"xsje", "现金金额", 80, true, false},      {"czkxhje", "储值卡金额", 80, true, false},
    {"xykxhje", "信用卡金额", 80, true, false}, {"djjxhje", "代金卷", 80, true, false},
};

// Where appends to params as it builds the clause, so each placeholder it adds has its binding.
// day is spliced in as text because a column name cannot be bound as a parameter. Callers pass
// jfrq for top-ups and drq for payments.
QString Where(const TopUpFilter &f, const char *day, Params &params) {
    QString where = QStringLiteral(" where fykh like :fykh escape '\\' ");
    // The card binding is always present. Typing 80 binds a pattern ending in %, so 801 and 8025
    // both match. Name is added only when typed.
    params.append({QStringLiteral("fykh"), LikeLiteral(f.fykh) + QStringLiteral("%")});
    if (!f.fyxm.isEmpty()) {
        where += QStringLiteral(" and fyxm like :fyxm escape '\\' ");
        params.append({QStringLiteral("fyxm"), LikeLiteral(f.fyxm) + QStringLiteral("%")});
    }
    // Days are stored as dates: bound as dates, the first and last day are included.
    if (f.from.isValid()) {
        where += QStringLiteral(" and %1>= :rq0 ").arg(QLatin1String(day));
        params.append({QStringLiteral("rq0"), f.from});
    }
    if (f.to.isValid()) {
        where += QStringLiteral(" and %1<= :rq1 ").arg(QLatin1String(day));
        params.append({QStringLiteral("rq1"), f.to});
    }
    return where;
}
}  // namespace

// The list and the sum query share one clause and one binding set, so the sums always match the
// listed rows. qsum is closed after the two values are read, so the shared query is free again.
TopUpListSums OpenTopUpStatistics(Tdbhouse &db, TQuery &list, const TopUpFilter &f) {
    Params params;
    const QString where = Where(f, "jfrq", params);
    list.Open(QStringLiteral("select * from fy_czb") + where + QStringLiteral(" order by fykh,iid "), params);
    TQuery &q = db.qsum;
    q.Open(QStringLiteral("select sum(ckje) as expr1001,sum(kxhje) as expr1002 from fy_czb") + where, params);
    const TopUpListSums sums{Cents(q.AsFloat(QStringLiteral("expr1001"))),
                             Cents(q.AsFloat(QStringLiteral("expr1002")))};
    q.Close();
    return sums;
}

ListReport TopUpReport(const TQuery &list) {
    return ReportOf(QStringLiteral("会员充值统计报表"), kTopUpReport, list);
}

double OpenTopUpPayments(Tdbhouse &db, TQuery &list, const TopUpFilter &f) {
    Params params;
    // The bz condition goes after the shared clause and its binding after the shared bindings.
    // This keeps only payments marked 充值.
    const QString where = Where(f, "drq", params) + QStringLiteral(" and bz= :bz ");
    params.append({QStringLiteral("bz"), QStringLiteral("充值")});
    // Payments have no iid: rowid is their entry order.
    list.Open(QStringLiteral("select * from fy_sffsb") + where + QStringLiteral(" order by fykh,rowid "),
              params);
    // The total reuses the list's clause and bindings, this time through Scalar rather than qsum.
    return Cents(
        db.Scalar(QStringLiteral("select sum(sfje) as expr1001 from fy_sffsb") + where, params).toDouble());
}

TFormfycztj::TFormfycztj(Kind kind, QWidget *parent) : QWidget(parent), kind_(kind) {
    const bool topUps = kind == Kind::TopUps;
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(topUps ? QStringLiteral("会员充值查询统计") : QStringLiteral("充值明细查询"));
    auto *layout = new QVBoxLayout(this);
    edCard = new QLineEdit(this);
    edName = new QLineEdit(this);
    for (QLineEdit *e : {edCard, edName}) {
        e->setMaxLength(kSearchTextLength);
        e->setMaximumWidth(120);
    }
    range = new DateRangeBox(QStringLiteral("登记日期从"), QStringLiteral("到"));
    btnQuery = DialogButton(QStringLiteral("查询"), this);
    btnReport = DialogButton(QStringLiteral("报表"), this);
    btnExport = DialogButton(QStringLiteral("导出Excel"), this);
    auto *back = DialogButton(QStringLiteral("返回"), this);
    // For payments the report button stays hidden. Its handler reads List(), which for that kind
    // is the payment list.
    btnReport->setVisible(topUps);
    layout->addWidget(CriteriaFrame({{new QLabel(QStringLiteral("会员卡号")), edCard,
                                      new QLabel(QStringLiteral("会员姓名")), edName, range},
                                     {btnQuery, btnReport, btnExport, back}},
                                    this));
    DBGrid1 = new QTableView(this);
    BindGrid(DBGrid1, List(), GridColumnsOf(topUps ? kTopUpGrid : kPaymentGrid), topUps);
    layout->addWidget(DBGrid1, 1);
    auto *status = new QHBoxLayout;
    const QString captions[4] = {topUps ? QStringLiteral("交费金额合计：") : QStringLiteral("合计金额"),
                                 {},
                                 topUps ? QStringLiteral("可消费金额合计：") : QString(),
                                 {}};
    // Payments get only the first two panels, so panels[2] and panels[3] stay null. That is why
    // Query writes panels[3] only in the top-up branch.
    for (int i = 0; i < (topUps ? 4 : 2); ++i) status->addWidget(panels[i] = StatusPanel(captions[i], this));
    status->addStretch();
    layout->addLayout(status);
    OnClick(btnQuery, [this] { Query(); });
    OnClick(btnReport, [this] {
        if (List().Active() && !List().IsEmpty()) PreviewListReport(TopUpReport(List()));
    });
    OnClick(btnExport, [this] {
        if (!List().Active() || List().IsEmpty()) return;
        // Top-ups export through ExportGridToExcel, while payments use ExportGridToExcelAll.
        kind_ == Kind::TopUps ? ExportGridToExcel(DBGrid1) : ExportGridToExcelAll(DBGrid1);
    });
    connect(back, &QPushButton::clicked, this, &QWidget::close);
    ChainEnter({edCard, edName, range->edFrom, range->edTo}, [this] { Query(); });
    DownIntoGrid(range->edTo, DBGrid1);
    edCard->setFocus();
    resize(1000, 600);
}

// Closes only the list that this kind uses; the other kind's query is left as it is.
TFormfycztj::~TFormfycztj() {
    if (dbhouse) List().Close();
}

// dbhouse is read on every call, so the returned reference is valid only while the database object
// exists. The destructor checks for that before calling here.
TQuery &TFormfycztj::List() const {
    return kind_ == Kind::TopUps ? dbhouse->qfycz : dbhouse->qczmx;
}

void TFormfycztj::Query() {
    const Period p = range->Read(BlankDate::Open);
    // Card and name are trimmed, so stray spaces around the typed text do not change the prefix
    // match.
    const TopUpFilter f{edCard->text().trimmed(), edName->text().trimmed(), p.from, p.to};
    if (kind_ == Kind::TopUps) {
        const TopUpListSums sums = OpenTopUpStatistics(*dbhouse, List(), f);
        panels[1]->setText(FormatGeneral(sums.paid));
        panels[3]->setText(FormatGeneral(sums.credited));
    } else {
        panels[1]->setText(FormatGeneral(OpenTopUpPayments(*dbhouse, List(), f)));
    }
    // The emptiness check follows the panel update, so an empty result still replaces the old
    // totals before the message shows.
    if (List().IsEmpty()) ShowMessage(QStringLiteral("没有您需要查询的记录！"));
}
