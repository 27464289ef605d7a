/*
 * Runs the operator-log query window: a date range, a 查询 button and a grid bound to the shared
 * dbhouse->rzcx query. Query reads the range, reopens rzcx through OpenOperatorLog and reports an
 * empty result. Closing the window deletes it, and the destructor then closes rzcx.
 */
#include "operators/rzcx.h"

#include <QGroupBox>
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

// Both bounds are inclusive, so a range from one day to the same day selects that day's rows. Rows
// come back sorted by yhid.
void OpenOperatorLog(TQuery &list, const QDate &from, const QDate &to) {
    list.Open(QStringLiteral("select * from yhczrz where drq>= :rq0 and drq<= :rq1 order by yhid"),
              {{"rq0", from}, {"rq1", to}});
}

TFormrzcx::TFormrzcx(QWidget *parent) : QWidget(parent) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("操作员日志查询"));
    auto *layout = new QVBoxLayout(this);
    range = new DateRangeBox(QStringLiteral("日期从"), QStringLiteral("到"));
    btnQuery = DialogButton(QStringLiteral("查询"), this);
    btnBack = DialogButton(QStringLiteral("返回"), this);
    auto *criteria = new QGroupBox(QStringLiteral("查询条件"), this);
    auto *row = new QHBoxLayout(criteria);
    for (QWidget *w :
         {static_cast<QWidget *>(range), static_cast<QWidget *>(btnQuery), static_cast<QWidget *>(btnBack)})
        row->addWidget(w);
    row->addStretch();
    layout->addWidget(criteria);
    grid = new QTableView(this);
    BindGrid(grid, dbhouse->rzcx,
             {{"yhmc", QStringLiteral("操作员"), 100},
              {"sbsj", QStringLiteral("上、下班时间"), 180},
              {"drq", QStringLiteral("日期"), 100}},
             false);
    layout->addWidget(grid, 1);
    OnClick(btnQuery, [this] { Query(); });
    connect(btnBack, &QPushButton::clicked, this, &QWidget::close);
    // Enter in the date boxes ends in a click of 查询, so a query can be run without the mouse.
    ChainEnter({range->edFrom, range->edTo}, [this] { btnQuery->click(); });
    DownIntoGrid(range->edTo, grid);
    range->edFrom->setFocus();
    resize(640, 480);
}

TFormrzcx::~TFormrzcx() {
    // The query is shared through dbhouse, so it is closed here with the window; when dbhouse is
    // not set there is nothing to close.
    if (dbhouse) dbhouse->rzcx.Close();
}

void TFormrzcx::Query() {
    const Period p = range->Read(BlankDate::Refused);
    OpenOperatorLog(dbhouse->rzcx, p.from, p.to);
    if (dbhouse->rzcx.IsEmpty()) ShowMessage(QStringLiteral("没有查询到您需要的数据！"));
}
