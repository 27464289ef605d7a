#include "stats/czcx.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "core/clock.h"
#include "core/convert.h"
#include "data/dbware.h"
#include "ui/daterange.h"
#include "ui/entry.h"
#include "ui/excelexport.h"
#include "ui/grid.h"
#include "ui/messages.h"

namespace {
const QString kPeriod = QStringLiteral(" and jfrq>= :jfrq0  and jfrq<= :jfrq1 ");

// Sums of many amounts drift below a cent; totals are shown in cents.
double Sum(Tdbhouse &db, const QString &sql, const Params &params) {
    return RoundTo(2, db.Scalar(sql, params).toDouble());
}
}  // namespace

TopUpTotals OpenTopUpQuery(Tdbhouse &db, TQuery &list, const QString &fykh, const QDate &from,
                           const QDate &to) {
    const Params params{{"fykh", LikeLiteral(fykh) + QStringLiteral("%")}, {"jfrq0", from}, {"jfrq1", to}};
    list.Open(QStringLiteral("select * from fy_czb where fykh like :fykh escape '\\' ") + kPeriod +
                  QStringLiteral(" order by ckbz,iid"),
              params);
    TopUpTotals totals;
    TQuery &q = db.qsum;
    q.Open(QStringLiteral("select sum(ckje) as expr1001,sum(kxhje) as expr1002 from fy_czb where fykh like "
                          ":fykh escape '\\' ") +
               kPeriod,
           params);
    totals.charged = RoundTo(2, q.AsFloat(QStringLiteral("expr1001")));
    totals.credited = RoundTo(2, q.AsFloat(QStringLiteral("expr1002")));
    q.Close();
    Params issue = params;
    issue << std::pair<QString, QVariant>{"ckbz", QStringLiteral("办卡充值")};
    totals.cardIssue =
        Sum(db,
            QStringLiteral("select sum(ckje) as expr1001 from fy_czb where fykh like :fykh escape '\\'") +
                kPeriod + QStringLiteral(" and ckbz= :ckbz "),
            issue);
    Params direct = params;
    direct << std::pair<QString, QVariant>{"t1", QStringLiteral("储值卡充值")}
           << std::pair<QString, QVariant>{"t2", QStringLiteral("计次充值")};
    totals.direct =
        Sum(db,
            QStringLiteral("select sum(ckje) as expr1001 from fy_czb where fykh like :fykh escape '\\' ") +
                kPeriod + QStringLiteral(" and (ckbz= :t1 or ckbz= :t2) "),
            direct);
    return totals;
}

TFormczcx::TFormczcx(QWidget *parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("充值查询"));
    resize(900, 480);
    auto *layout = new QVBoxLayout(this);
    auto *criteria = new QHBoxLayout;
    range = new DateRangeBox(QStringLiteral("充值日期从"), QStringLiteral("到"), false, this);
    edFrom = range->edFrom;
    edTo = range->edTo;
    edFrom->setText(DateText(Today().addDays(-10)));
    edCard = new QLineEdit(this);
    edCard->setMaxLength(kSearchTextLength);
    btnQuery = DialogButton(QStringLiteral("查询"), this);
    btnExport = DialogButton(QStringLiteral("导出Excel"), this);
    btnBack = DialogButton(QStringLiteral("返回"), this);
    criteria->addWidget(range);
    criteria->addWidget(new QLabel(QStringLiteral("卡号"), this));
    criteria->addWidget(edCard);
    for (QPushButton *b : {btnQuery, btnExport, btnBack}) criteria->addWidget(b);
    layout->addLayout(criteria);
    DBGrid1 = new QTableView(this);
    BindGrid(DBGrid1, dbhouse->qczcx,
             {{"fykh", QStringLiteral("会员卡号"), 90},
              {"fyxm", QStringLiteral("会员姓名"), 80},
              {"yhfs", QStringLiteral("优惠方式"), 90},
              {"fydj", QStringLiteral("会员等级"), 80},
              {"ckje", QStringLiteral("充值金额"), 80},
              {"kxhje", QStringLiteral("可消费金额"), 80},
              {"jfsj", QStringLiteral("充值时间"), 140},
              {"ckbz", QStringLiteral("充值类型"), 80},
              {"czy", QStringLiteral("操作员"), 60},
              {"bzsm", QStringLiteral("备注说明"), 160}});
    layout->addWidget(DBGrid1);
    auto *status = new QHBoxLayout;
    const QString captions[4] = {QStringLiteral("总充值金额"), QStringLiteral("总可消费金额"),
                                 QStringLiteral("办卡充值金额"), QStringLiteral("直接充值金额")};
    for (int i = 0; i < 8; ++i) {
        panels[i] = new QLabel(i % 2 == 0 ? captions[i / 2] : QString(), this);
        panels[i]->setFrameShape(QFrame::Panel);
        panels[i]->setFrameShadow(QFrame::Sunken);
        status->addWidget(panels[i]);
    }
    layout->addLayout(status);
    OnClick(btnQuery, [this] { Query(); });
    ChainEnter({edFrom, edTo, edCard}, [this] { Query(); });
    DownIntoGrid(edCard, DBGrid1);
    connect(btnExport, &QPushButton::clicked, this, &TFormczcx::Export);
    connect(btnBack, &QPushButton::clicked, this, &QDialog::reject);
}

TFormczcx::~TFormczcx() {
    if (dbhouse) dbhouse->qczcx.Close();
}

void TFormczcx::Query() {
    const Period period = range->Read(BlankDate::Refused);
    const TopUpTotals t = OpenTopUpQuery(*dbhouse, dbhouse->qczcx, edCard->text(), period.from, period.to);
    const double values[4] = {t.charged, t.credited, t.cardIssue, t.direct};
    for (int i = 0; i < 4; ++i) panels[2 * i + 1]->setText(FormatGeneral(values[i]));
}

void TFormczcx::Export() {
    if (dbhouse->qczcx.Active() && !dbhouse->qczcx.IsEmpty()) ExportGridToExcel(DBGrid1);
}
