/*
 * Lists members from fy_khkhb in card order, in a grid bound to the shared qfyqk query. They can
 * be filtered by card and name prefix, a join-date span, discount scheme and brand.
 * OpenMemberOverview builds the statement and its bindings together, adding a condition only for
 * criteria that were filled in. The report button turns the open list into a landscape report with
 * fewer columns than the grid, and export copies the grid. Both do nothing until a query has
 * produced rows. The destructor closes qfyqk.
 */
#include "stats/fyqktj.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "data/dbware.h"
#include "stats/criteria.h"
#include "ui/daterange.h"
#include "ui/entry.h"
#include "ui/excelexport.h"
#include "ui/grid.h"
#include "ui/messages.h"

namespace {
// The report's columns; the grid shows more.
const QList<ListField> kReportFields = {
    {"fykh", "会员卡号", 0, false, false}, {"fyxm", "会员姓名", 0, false, false},
    {"drq", "登记日期", 0, false, false},  {"cphm", "车牌号码", 0, false, false},
    {"yhfs", "优惠方式", 0, false, false}, {"fydj", "会员卡等级", 0, false, false},
    {"lxdz", "联系地址", 0, false, false}, {"qtxx", "其它信息", 0, false, false},
    {"fyjf", "会员积分", 0, true, true},   {"ljxhje", "累计消费", 0, true, true},
    {"kxhje", "卡内余额", 0, true, true},  {"ycs", "余次数", 0, true, true},
    {"lxdh", "联系电话", 0, false, false}, {"csrq", "生日", 0, false, false},
};
// The grid shows every column. The shorter report list above leaves out mileage, brand, colour,
// job, email and remarks.
const QList<ListField> kGridFields = {
    {"fykh", "会员卡号", 90, false, false},      {"fyxm", "会员姓名", 80, false, false},
    {"cphm", "车牌号码", 85, false, false},      {"yhfs", "优惠方式", 90, false, false},
    {"fydj", "会员等级", 80, false, false},      {"fyjf", "会员积分", 70, true, false},
    {"ljxhje", "累计消费金额", 90, true, false}, {"kxhje", "卡内余额", 80, true, false},
    {"ycs", "余次数", 60, true, false},          {"lxdz", "联系地址", 120, false, false},
    {"qtxx", "其它信息", 90, false, false},      {"lxdh", "联系电话", 100, false, false},
    {"xslc", "行驶里程", 70, true, false},       {"ppxh", "品牌型号", 90, false, false},
    {"clys", "车辆颜色", 70, false, false},      {"csrq", "生日", 60, false, false},
    {"dwzy", "单位职业", 90, false, false},      {"email", "邮箱", 120, false, false},
    {"bzsm", "备注", 120, false, false},
};
}  // namespace

void OpenMemberOverview(TQuery &list, const MemberFilter &f) {
    // The card condition is always present. The typed text becomes a prefix pattern, so 80 matches
    // 801 and 8025.
    QString sql = QStringLiteral("select * from fy_khkhb where fykh like :fykh escape '\\' ");
    Params params{{"fykh", LikeLiteral(f.fykh) + QStringLiteral("%")}};
    // add keeps the statement and the bindings in step: a condition and its value go in together
    // or not at all, so no placeholder is ever left unbound and no extra value is bound.
    const auto add = [&](bool on, const char *condition, const char *name, const QVariant &value) {
        if (!on) return;
        sql += QString::fromLatin1(condition);
        params.append({QString::fromLatin1(name), value});
    };
    add(!f.fyxm.isEmpty(), " and fyxm like :fyxm escape '\\' ", "fyxm",
        LikeLiteral(f.fyxm) + QStringLiteral("%"));
    // Join dates are bound as dates, and both end days are included. A null from or to adds
    // nothing, so with both empty every join date passes.
    add(f.from.isValid(), " and drq>= :rq0 ", "rq0", f.from);
    add(f.to.isValid(), " and drq<= :rq1 ", "rq1", f.to);
    // Scheme and brand are exact matches, unlike the prefix matches for card and name. An empty
    // value adds no condition.
    add(!f.yhfs.isEmpty(), " and yhfs= :yhfs ", "yhfs", f.yhfs);
    add(!f.ppxh.isEmpty(), " and ppxh= :ppxh ", "ppxh", f.ppxh);
    list.Open(sql + QStringLiteral(" order by fykh "), params);
}

ListReport MemberReport(const TQuery &list) {
    ListReport report = ReportOf(QStringLiteral("会员卡统计报表"), kReportFields, list);
    // The fourteen report columns print on a landscape page. Everything else about the report
    // comes from ReportOf.
    report.orientation = QPageLayout::Landscape;
    return report;
}

TFormfyqktj::TFormfyqktj(QWidget *parent) : QWidget(parent) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("会员情况统计"));
    auto *layout = new QVBoxLayout(this);
    edCard = new QLineEdit(this);
    edName = new QLineEdit(this);
    edBrand = new QLineEdit(this);
    for (QLineEdit *e : {edCard, edName, edBrand}) {
        e->setMaxLength(kSearchTextLength);
        e->setMaximumWidth(120);
    }
    range = new DateRangeBox(QStringLiteral("登记日期从"), QStringLiteral("到"));
    // The scheme choices are the entries of fy_yhfsszb in entry order. Query turns the current
    // choice into the yhfs filter through Criterion.
    cbScheme = ChoiceBox(QStringLiteral("select yhmc from fy_yhfsszb order by iid "), this);
    btnQuery = DialogButton(QStringLiteral("查询"), this);
    btnReport = DialogButton(QStringLiteral("报表"), this);
    btnExport = DialogButton(QStringLiteral("导出Excel"), this);
    auto *back = DialogButton(QStringLiteral("返回"), this);
    layout->addWidget(CriteriaFrame(
        {{new QLabel(QStringLiteral("会员卡号")), edCard, new QLabel(QStringLiteral("会员姓名")), edName,
          range},
         {new QLabel(QStringLiteral("优惠方式")), cbScheme, new QLabel(QStringLiteral("品牌型号")), edBrand,
          btnQuery, btnReport, btnExport, back}},
        this));
    DBGrid1 = new QTableView(this);
    BindGrid(DBGrid1, dbhouse->qfyqk, GridColumnsOf(kGridFields));
    layout->addWidget(DBGrid1, 1);
    OnClick(btnQuery, [this] { Query(); });
    // The handler captures nothing, because it reaches the list through dbhouse.
    OnClick(btnReport, [] {
        if (dbhouse->qfyqk.Active() && !dbhouse->qfyqk.IsEmpty())
            PreviewListReport(MemberReport(dbhouse->qfyqk));
    });
    OnClick(btnExport, [this] {
        if (dbhouse->qfyqk.Active() && !dbhouse->qfyqk.IsEmpty()) ExportGridToExcel(DBGrid1);
    });
    connect(back, &QPushButton::clicked, this, &QWidget::close);
    // Enter steps through the boxes in this order and ends with a query. The grid is reached from
    // edBrand, the last box.
    ChainEnter({edCard, edName, range->edFrom, range->edTo, cbScheme, edBrand}, [this] { Query(); });
    DownIntoGrid(edBrand, DBGrid1);
    edCard->setFocus();
    resize(1000, 600);
}

// Runs when the window closes, since WA_DeleteOnClose deletes it. The check skips the close when
// the database object is already gone.
TFormfyqktj::~TFormfyqktj() {
    if (dbhouse) dbhouse->qfyqk.Close();
}

void TFormfyqktj::Query() {
    const Period p = range->Read(BlankDate::Open);
    // Values go in MemberFilter's order: card, name, from, to, scheme, brand. Swapping two of the
    // strings would filter the wrong column without any error.
    OpenMemberOverview(dbhouse->qfyqk, {edCard->text().trimmed(), edName->text().trimmed(), p.from, p.to,
                                        Criterion(cbScheme), edBrand->text().trimmed()});
    if (dbhouse->qfyqk.IsEmpty()) ShowMessage(QStringLiteral("没有您需要查询的数据！"));
}
