/*
 * Lists the points redemptions for cards whose number starts with the typed text, within an
 * optional span of days, and shows the summed quantity and points under the grid.
 * OpenRedemptionStatistics opens the list into the shared qdhtj query and reads both sums through
 * the shared qsum query. Query also keeps the span as text, so Print can put it on the report.
 * Print and export do nothing until a query has opened a list with rows, and the destructor closes
 * qdhtj when the window goes.
 */
#include "stats/dhtj.h"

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
// The grid and the report use these same columns. Only dhsl and dhjf carry both flags, matching
// the quantities and points that the report sums.
const QList<ListField> kFields = {
    {"fykh", "会员卡号", 90, false, false},  {"fyxm", "会员姓名", 80, false, false},
    {"spmc", "商品名称", 140, false, false}, {"dhsl", "兑换数量", 80, true, true},
    {"dhjf", "兑换积分", 80, true, true},    {"xjf", "兑换后余积分", 100, true, false},
    {"drq", "兑换日期", 90, false, false},   {"czy", "操作员", 70, false, false},
};
}  // namespace

RedemptionTotals OpenRedemptionStatistics(Tdbhouse &db, TQuery &list, const QString &fykh, const QDate &from,
                                          const QDate &to) {
    // The list and the sums both use this clause and parameter set, so the totals always cover
    // exactly the listed rows. The card text becomes a prefix pattern: typing 80 matches 801 and
    // 8025.
    QString where = QStringLiteral(" where fykh like :fykh escape '\\' ");
    Params params{{"fykh", LikeLiteral(fykh) + QStringLiteral("%")}};
    // drq holds dates: bound as dates, the first and last day are included.
    if (from.isValid()) {
        where += QStringLiteral(" and drq>= :rq0 ");
        params.append({QStringLiteral("rq0"), from});
    }
    if (to.isValid()) {
        where += QStringLiteral(" and drq<= :rq1 ");
        params.append({QStringLiteral("rq1"), to});
    }
    list.Open(QStringLiteral("select * from fy_jfdhb") + where + QStringLiteral(" order by fykh,iid"),
              params);
    // qsum is shared through the database object, so it is closed as soon as the two sums are
    // read, leaving it free for its next user.
    TQuery &q = db.qsum;
    q.Open(QStringLiteral("select sum(dhsl) as expr1001,sum(dhjf) as expr1002 from fy_jfdhb") + where,
           params);
    const RedemptionTotals totals{q.AsFloat(QStringLiteral("expr1001")),
                                  q.AsFloat(QStringLiteral("expr1002"))};
    q.Close();
    return totals;
}

ListReport RedemptionReport(const TQuery &list, const QString &range) {
    ListReport report = ReportOf(QStringLiteral("商品兑换统计报表"), kFields, list);
    if (!range.isEmpty()) report.about << QStringLiteral("兑换日期：") + range;
    return report;
}

TFormdhtj::TFormdhtj(QWidget *parent) : QWidget(parent) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("兑换查询统计"));
    auto *layout = new QVBoxLayout(this);
    edCard = new QLineEdit(this);
    edCard->setMaxLength(kSearchTextLength);
    edCard->setMaximumWidth(120);
    range = new DateRangeBox(QStringLiteral("兑换日期从"), QStringLiteral("到"));
    btnQuery = DialogButton(QStringLiteral("查询"), this);
    btnPrint = DialogButton(QStringLiteral("打印报表"), this);
    btnExport = DialogButton(QStringLiteral("导出Excel"), this);
    btnBack = DialogButton(QStringLiteral("返回"), this);
    layout->addWidget(CriteriaFrame(
        {{new QLabel(QStringLiteral("会员卡号")), edCard, range, btnQuery, btnPrint, btnExport, btnBack}},
        this));
    DBGrid1 = new QTableView(this);
    BindGrid(DBGrid1, dbhouse->qdhtj, GridColumnsOf(kFields));
    layout->addWidget(DBGrid1, 1);
    auto *status = new QHBoxLayout;
    const QString captions[4] = {QStringLiteral("兑换数量合计："), {}, QStringLiteral("兑换积分合计："), {}};
    for (int i = 0; i < 4; ++i) status->addWidget(panels[i] = StatusPanel(captions[i], this));
    status->addStretch();
    layout->addLayout(status);
    // Each button handler reaches the list through dbhouse, so every one of them checks the list's
    // state before acting.
    OnClick(btnQuery, [this] { Query(); });
    OnClick(btnPrint, [this] { Print(); });
    OnClick(btnExport, [this] {
        if (dbhouse->qdhtj.Active() && !dbhouse->qdhtj.IsEmpty()) ExportGridToExcel(DBGrid1);
    });
    connect(btnBack, &QPushButton::clicked, this, &QWidget::close);
    ChainEnter({edCard, range->edFrom, range->edTo}, [this] { Query(); });
    DownIntoGrid(range->edTo, DBGrid1);
    edCard->setFocus();
    resize(1000, 600);
}

// WA_DeleteOnClose deletes the window when it closes, so this runs on close and frees qdhtj. The
// check skips the close when the database object is already gone.
TFormdhtj::~TFormdhtj() {
    if (dbhouse) dbhouse->qdhtj.Close();
}

void TFormdhtj::Query() {
    // An empty date box comes back as an invalid date. OpenRedemptionStatistics then drops that
    // bound, and the caption built below shows 不限 for that side.
    const Period p = range->Read(BlankDate::Open);
    const RedemptionTotals totals =
        OpenRedemptionStatistics(*dbhouse, dbhouse->qdhtj, edCard->text().trimmed(), p.from, p.to);
    // An empty result shows totals of 0, never the previous query's.
    panels[1]->setText(FormatGeneral(totals.quantity));
    panels[3]->setText(FormatGeneral(totals.points));
    // queried_ is rebuilt on every query, empty or not. With only an end date set, it reads 不限 到
    // followed by that date.
    const QString open = QStringLiteral("不限");
    queried_ = (p.from.isValid() ? DateText(p.from) : open) + QStringLiteral(" 到 ") +
               (p.to.isValid() ? DateText(p.to) : open);
    // The message comes after the panels are written, so an empty result still replaces the
    // previous totals.
    if (dbhouse->qdhtj.IsEmpty()) ShowMessage(QStringLiteral("没有查询到您需要的数据！"));
}

void TFormdhtj::Print() {
    // Returns quietly unless a query has produced rows, so no report is ever made from a closed or
    // empty list.
    if (!dbhouse->qdhtj.Active() || dbhouse->qdhtj.IsEmpty()) return;
    PreviewListReport(RedemptionReport(dbhouse->qdhtj, queried_));
}
