#include "stats/czfz.h"

#include <QChartView>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

#include "core/clock.h"
#include "core/convert.h"
#include "data/dbware.h"
#include "stats/criteria.h"
#include "ui/charts.h"
#include "ui/daterange.h"
#include "ui/entry.h"
#include "ui/excelexport.h"

namespace {
const QString kUnknown = QStringLiteral("无法计算");

QString Heading(const QString &text) {
    return QStringLiteral("【") + text + QStringLiteral("】");
}
}  // namespace

QList<QStringList> OutstandingRows(const Liability &l, const QString &prefix) {
    QList<QStringList> rows;
    rows << QStringList{prefix + QStringLiteral("储值余额"), QString(), FormatMoney(l.storedValue)};
    if (!l.countsKnown) {
        rows << QStringList{prefix + QStringLiteral("剩余次数"), kUnknown, kUnknown}
             << QStringList{prefix + QStringLiteral("积分"), kUnknown, QString()};
        return rows;
    }
    rows << QStringList{prefix + QStringLiteral("剩余次数（按会员级别折后价）"), FormatGeneral(l.countTotal),
                        FormatMoney(l.countValue)};
    for (const CountDebt &d : l.counts)
        rows << QStringList{QStringLiteral("其中：") + d.fwmc, FormatGeneral(d.counts), FormatMoney(d.value)};
    rows << QStringList{prefix + QStringLiteral("积分"), FormatGeneral(l.points), QString()};
    return rows;
}

QList<QStringList> LiabilityRows(const LiabilityPeriod &p) {
    QList<QStringList> rows;
    rows << QStringList{Heading(DateText(p.to) + QStringLiteral(" 日终负债")), QString(), QString()};
    rows << OutstandingRows(p.closing);
    rows << QStringList{
        Heading(DateText(p.from) + QStringLiteral(" 至 ") + DateText(p.to) + QStringLiteral(" 储值对账")),
        QString(), QString()};
    for (const QString &line : ReconciliationLines(p)) {
        const QStringList parts = line.split(u'\t');
        rows << QStringList{parts[0], QString(), parts[1]};
    }
    rows << QStringList{Heading(QStringLiteral("会员卡表现有数据（核对用）")), QString(), QString()};
    rows << OutstandingRows(p.onFile, QStringLiteral("现有"));
    if (!p.gaps.isEmpty()) {
        rows << QStringList{Heading(QStringLiteral("差额明细：会员卡表与账目不符的卡")), QString(),
                            QString()};
        for (const CardGap &g : p.gaps) {
            const QString card = QStringLiteral("卡号") + g.card + QStringLiteral(" ");
            if (g.storedValue != 0)
                rows << QStringList{card + QStringLiteral("储值余额"), QString(), FormatMoney(g.storedValue)};
            if (g.points != 0)
                rows << QStringList{card + QStringLiteral("积分"), FormatGeneral(g.points), QString()};
            for (auto c = g.counts.cbegin(); c != g.counts.cend(); ++c)
                if (c.value() != 0)
                    rows << QStringList{card + QStringLiteral("剩余次数：") + c.key(),
                                        FormatGeneral(c.value()), QString()};
        }
    }
    return rows;
}

ListReport LiabilityReport(const LiabilityPeriod &p, const QList<QStringList> &rows) {
    ListReport r;
    r.title = QStringLiteral("储值负债报表");
    r.about << QStringLiteral("期间：") + DateText(p.from) + QStringLiteral(" 到 ") + DateText(p.to);
    r.columns = {{QStringLiteral("项目")}, {QStringLiteral("数量"), true}, {QStringLiteral("金额"), true}};
    r.rows = rows;
    return r;
}

TFormczfz::TFormczfz(QWidget *parent) : QWidget(parent) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("储值负债"));
    auto *layout = new QVBoxLayout(this);
    range = new DateRangeBox(QStringLiteral("期间从"), QStringLiteral("到"));
    range->edFrom->setText(DateText(QDate(Today().year(), Today().month(), 1)));
    btnQuery = DialogButton(QStringLiteral("查询"), this);
    btnPrint = DialogButton(QStringLiteral("打印报表"), this);
    btnExport = DialogButton(QStringLiteral("导出Excel"), this);
    btnBack = DialogButton(QStringLiteral("返回"), this);
    layout->addWidget(CriteriaFrame({{range, btnQuery, btnPrint, btnExport, btnBack}}, this));
    auto *body = new QHBoxLayout;
    model_ = new QStandardItemModel(0, 3, this);
    model_->setHorizontalHeaderLabels(
        {QStringLiteral("项目"), QStringLiteral("数量"), QStringLiteral("金额")});
    grid = new QTableView(this);
    grid->setModel(model_);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 8);
    grid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    grid->setColumnWidth(1, 80);
    grid->setColumnWidth(2, 110);
    body->addWidget(grid, 3);
    chart = NewChartView(this);
    body->addWidget(chart, 2);
    layout->addLayout(body, 1);
    lbNote = new QLabel(this);
    lbNote->setWordWrap(true);
    layout->addWidget(lbNote);
    OnClick(btnQuery, [this] { Query(); });
    OnClick(btnPrint, [this] {
        if (!rows_.isEmpty()) PreviewListReport(LiabilityReport(shown_, rows_));
    });
    OnClick(btnExport, [this] {
        if (!rows_.isEmpty()) ExportGridToExcelAll(grid);
    });
    connect(btnBack, &QPushButton::clicked, this, &QWidget::close);
    ChainEnter({range->edFrom, range->edTo}, [this] { btnQuery->click(); });
    DownIntoGrid(range->edTo, grid);
    range->edFrom->setFocus();
    resize(1000, 640);
}

void TFormczfz::Query() {
    const Period period = range->Read(BlankDate::Refused);
    if (period.from > period.to)
        throw EntryError(QStringLiteral("开始日期不能晚于结束日期！"), range->edFrom);
    shown_ = ReadLiabilityPeriod(*dbhouse, period.from, period.to);
    rows_ = LiabilityRows(shown_);
    model_->removeRows(0, model_->rowCount());
    for (const QStringList &row : rows_) {
        QList<QStandardItem *> items;
        const bool heading = row[0].startsWith(u'【');
        for (int c = 0; c < row.size(); ++c) {
            auto *item = new QStandardItem(row[c]);
            if (heading) {
                QFont bold = item->font();
                bold.setBold(true);
                item->setFont(bold);
            }
            if (c > 0) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            items << item;
        }
        model_->appendRow(items);
    }
    const QDateTime start = ChangeRecordStart(*dbhouse);
    lbNote->setText(
        start.isValid() && period.from <= start.date()
            ? QStringLiteral("次数和积分的变动自 %1 起才有记录：此前日期的剩余次数和积分无法计算，"
                             "此前办卡时所交的计次费用计入了充值实收。")
                  .arg(DateTimeText(start))
            : QString());
    QStringList labels;
    ChartSeries stored{QStringLiteral("储值余额"), {}};
    for (const MonthFigure &m : shown_.months) {
        labels << m.label.mid(2);
        stored.values << m.storedValue;
    }
    ShowStackedBars(chart, QStringLiteral("近24个月月末储值余额"), labels, {stored});
}
