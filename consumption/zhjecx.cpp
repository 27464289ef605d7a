#include "consumption/zhjecx.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "core/convert.h"
#include "data/dbware.h"
#include "ui/daterange.h"
#include "ui/entry.h"
#include "ui/excelexport.h"
#include "ui/grid.h"
#include "ui/messages.h"

double OpenConversions(Tdbhouse &db, TQuery &list, const QString &fykh, const Period &period) {
    QString where = QStringLiteral(" where fykh like :fykh escape '\\' ");
    Params params{{"fykh", LikeLiteral(fykh) + QStringLiteral("%")}};
    // drq holds dates: bound as dates, the first and last day are included.
    if (period.from.isValid()) {
        where += QStringLiteral(" and drq>= :drq0 ");
        params.append({QStringLiteral("drq0"), period.from});
    }
    if (period.to.isValid()) {
        where += QStringLiteral(" and drq<= :drq1 ");
        params.append({QStringLiteral("drq1"), period.to});
    }
    list.Open(QStringLiteral("select * from fy_zdzjeb") + where + QStringLiteral(" order by fykh "), params);
    return RoundTo(
        2,
        db.Scalar(QStringLiteral("select sum(zhje) as expr1001 from fy_zdzjeb") + where, params).toDouble());
}

TFormzhjecx::TFormzhjecx(QWidget *parent) : QWidget(parent) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("累计消费金额转现金信息"));
    auto *layout = new QVBoxLayout(this);
    auto *criteria = new QGroupBox(QStringLiteral("查询条件"), this);
    auto *row = new QHBoxLayout(criteria);
    edCard = new QLineEdit(criteria);
    edCard->setMaxLength(kSearchTextLength);
    edCard->setMaximumWidth(120);
    range = new DateRangeBox(QStringLiteral("日期从"), QStringLiteral("到"), false, criteria);
    btnQuery = DialogButton(QStringLiteral("查询"), criteria);
    btnExport = DialogButton(QStringLiteral("导出Excel"), criteria);
    btnBack = DialogButton(QStringLiteral("返回"), criteria);
    row->addWidget(new QLabel(QStringLiteral("会员卡号"), criteria));
    row->addWidget(edCard);
    row->addWidget(range);
    for (QPushButton *b : {btnQuery, btnExport, btnBack}) row->addWidget(b);
    row->addStretch();
    layout->addWidget(criteria);
    DBGrid1 = new QTableView(this);
    BindGrid(DBGrid1, dbhouse->qzhje,
             {{"fykh", QStringLiteral("会员卡号"), 90},
              {"fyxm", QStringLiteral("会员姓名"), 80},
              {"fydj", QStringLiteral("会员等级"), 80},
              {"yhfs", QStringLiteral("优惠方式"), 100},
              {"ljxhje", QStringLiteral("转换时累计消费金额"), 130},
              {"zhje", QStringLiteral("转换金额"), 80},
              {"yxje", QStringLiteral("转换后余消费金额"), 120},
              {"drq", QStringLiteral("日期"), 90}});
    layout->addWidget(DBGrid1, 1);
    lbTotal = new QLabel(QStringLiteral("转换金额合计："), this);
    lbTotal->setFrameShape(QFrame::Panel);
    lbTotal->setFrameShadow(QFrame::Sunken);
    layout->addWidget(lbTotal);

    OnClick(btnQuery, [this] { Query(); });
    OnClick(btnExport, [this] {
        if (dbhouse->qzhje.Active() && !dbhouse->qzhje.IsEmpty()) ExportGridToExcel(DBGrid1);
    });
    connect(btnBack, &QPushButton::clicked, this, &QWidget::close);
    ChainEnter({edCard, range->edFrom, range->edTo}, [this] { Query(); });
    DownIntoGrid(range->edTo, DBGrid1);
    resize(1000, 560);
}

TFormzhjecx::~TFormzhjecx() {
    if (dbhouse) dbhouse->qzhje.Close();
}

void TFormzhjecx::Query() {
    const Period period = range->Read(BlankDate::Open);
    const double total = OpenConversions(*dbhouse, dbhouse->qzhje, edCard->text(), period);
    lbTotal->setText(QStringLiteral("转换金额合计：") + FormatGeneral(total));
    if (dbhouse->qzhje.IsEmpty()) ShowMessage(QStringLiteral("没有您需要查询的数据！"));
}
