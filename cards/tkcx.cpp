/*
 * Lists card-return records from fy_tkb for a date range, in a grid bound to dbhouse->qtkcx. Query
 * reads the range, opens the records and reports when there are none; the destructor closes the
 * query.
 */
#include "cards/tkcx.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "data/dbware.h"
#include "ui/daterange.h"
#include "ui/entry.h"
#include "ui/grid.h"
#include "ui/messages.h"

void OpenReturnedCards(TQuery &q, const Period &period) {
    // Both bounds are inclusive, and rows are ordered by return date, then card number.
    q.Open(QStringLiteral("select * from fy_tkb where tkrq>= :rq0 and tkrq<= :rq1 order by tkrq,fykh "),
           {{"rq0", period.from}, {"rq1", period.to}});
}

TFormtkcx::TFormtkcx(QWidget *parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("退卡查询"));
    resize(640, 420);
    auto *layout = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    range = new DateRangeBox(QStringLiteral("日期从："), QStringLiteral("到"), false, this);
    btnQuery = DialogButton(QStringLiteral("查询"), this);
    btnBack = DialogButton(QStringLiteral("返回"), this);
    bar->addWidget(range);
    bar->addWidget(btnQuery);
    bar->addWidget(btnBack);
    bar->addStretch();
    layout->addLayout(bar);
    DBGrid1 = new QTableView(this);
    BindGrid(DBGrid1, dbhouse->qtkcx,
             {{"fykh", QStringLiteral("会员卡号"), 100},
              {"fyxm", QStringLiteral("会员姓名"), 90},
              {"tkje", QStringLiteral("退卡金额"), 90},
              {"tkrq", QStringLiteral("日期"), 100},
              {"czy", QStringLiteral("操作员"), 80}});
    layout->addWidget(DBGrid1, 1);
    OnClick(btnQuery, [this] { Query(); });
    connect(btnBack, &QPushButton::clicked, this, &QDialog::reject);
    // Enter moves from the first date to the second and then runs the query; the down key from the
    // second date goes into the grid.
    ChainEnter({range->edFrom, range->edTo}, [this] { Query(); });
    DownIntoGrid(range->edTo, DBGrid1);
    range->edFrom->setFocus();
}

TFormtkcx::~TFormtkcx() {
    if (dbhouse) dbhouse->qtkcx.Close();
}

void TFormtkcx::Query() {
    const Period period = range->Read(BlankDate::Refused);
    OpenReturnedCards(dbhouse->qtkcx, period);
    // The query is reopened even when nothing matches, so the grid empties before the message
    // appears.
    if (dbhouse->qtkcx.IsEmpty()) ShowMessage(QStringLiteral("没有查询到您需要的记录！"));
}
