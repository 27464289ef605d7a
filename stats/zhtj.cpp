/*
 * Shows a two-tab statistics window: top-up records within a date-time range for one operator or
 * all, and the combined takings summary with a stacked bar chart and a printable report. The
 * top-up grid reads the shared dbhouse->qzhtj query, which is closed on every tab change and when
 * the window is destroyed. QuerySummary stores the takings and the per-period figures in takings_
 * and periods_, and ShowChart and Print later read them. Print therefore has nothing to print
 * until a summary query has run. A shift operator passed in is preset in both operator boxes.
 */
#include "stats/zhtj.h"

#include <QChartView>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "core/Global.h"
#include "core/clock.h"
#include "core/convert.h"
#include "data/dbware.h"
#include "stats/criteria.h"
#include "stats/zhpjbb.h"
#include "ui/daterange.h"
#include "ui/entry.h"
#include "ui/excelexport.h"
#include "ui/grid.h"
#include "ui/messages.h"

TFormzhtj::TFormzhtj(const QString &shiftOperator, bool fixed, QWidget *parent) : QWidget(parent) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("综合统计"));
    auto *layout = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    PageControl1->addTab(BuildTopUpPage(), QStringLiteral("充值记录"));
    PageControl1->addTab(BuildSummaryPage(), QStringLiteral("综合数据"));
    layout->addWidget(PageControl1);
    // An empty shiftOperator leaves both boxes blank and editable. Otherwise the name is preset,
    // and `fixed` locks it.
    for (QComboBox *box : {cbTopUpOperator, cbSummaryOperator}) {
        if (shiftOperator.isEmpty()) continue;
        box->setEditText(shiftOperator);
        box->setEnabled(!fixed);
    }
    // A tab change closes the list: it shows again at the next query.
    connect(PageControl1, &QTabWidget::currentChanged, this, [] { dbhouse->qzhtj.Close(); });
    connect(PageControl1, &QTabWidget::currentChanged, this,
            [this](int page) { (page == 0 ? rangeTopUps : rangeSummary)->edFrom->setFocus(); });
    rangeTopUps->edFrom->setFocus();
    resize(1000, 640);
}

// dbhouse is checked first because the window may be destroyed after the database holder is gone.
TFormzhtj::~TFormzhtj() {
    if (dbhouse) dbhouse->qzhtj.Close();
}

QWidget *TFormzhtj::BuildTopUpPage() {
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    rangeTopUps = new DateRangeBox(QStringLiteral("统计日期从"), QStringLiteral("到"), true);
    cbTopUpOperator = ChoiceBox(QStringLiteral("select dm from userk"), page);
    btnTopUpQuery = DialogButton(QStringLiteral("查询"), page);
    btnExport = DialogButton(QStringLiteral("导出Excel"), page);
    btnTopUpBack = DialogButton(QStringLiteral("返回"), page);
    layout->addWidget(CriteriaFrame(
        {{rangeTopUps},
         {new QLabel(QStringLiteral("操作员")), cbTopUpOperator, btnTopUpQuery, btnExport, btnTopUpBack}},
        page));
    DBGrid1 = new QTableView(page);
    BindGrid(DBGrid1, dbhouse->qzhtj,
             {{"fykh", QStringLiteral("会员卡号"), 90},
              {"fyxm", QStringLiteral("会员姓名"), 80},
              {"cphm", QStringLiteral("车牌号码"), 90},
              {"yhfs", QStringLiteral("优惠方式"), 90},
              {"fydj", QStringLiteral("会员等级"), 80},
              {"jfsj", QStringLiteral("交费日期"), 140},
              {"ckje", QStringLiteral("交费金额"), 80},
              {"kxhje", QStringLiteral("可消费金额"), 80},
              {"czy", QStringLiteral("操作员"), 60}});
    layout->addWidget(DBGrid1, 1);
    auto *status = new QHBoxLayout;
    // Panels 0 and 2 carry the captions; QueryTopUps writes the sums into panels 1 and 3.
    const QString captions[4] = {
        QStringLiteral("交费金额合计："), {}, QStringLiteral("可消费金额合计："), {}};
    for (int i = 0; i < 4; ++i) status->addWidget(panels[i] = StatusPanel(captions[i], page));
    status->addStretch();
    layout->addLayout(status);
    OnClick(btnTopUpQuery, [this] { QueryTopUps(); });
    // Export does nothing when the query is closed or empty.
    OnClick(btnExport, [this] {
        if (dbhouse->qzhtj.Active() && !dbhouse->qzhtj.IsEmpty()) ExportGridToExcel(DBGrid1);
    });
    connect(btnTopUpBack, &QPushButton::clicked, this, &QWidget::close);
    ChainEnter(
        {rangeTopUps->edFrom, rangeTopUps->teFrom, rangeTopUps->edTo, rangeTopUps->teTo, cbTopUpOperator},
        [this] { QueryTopUps(); });
    DownIntoGrid(cbTopUpOperator, DBGrid1);
    return page;
}

QWidget *TFormzhtj::BuildSummaryPage() {
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    rangeSummary = new DateRangeBox(QStringLiteral("统计日期从"), QStringLiteral("到"), true);
    cbSummaryOperator = ChoiceBox(QStringLiteral("select dm from userk"), page);
    btnSummaryQuery = DialogButton(QStringLiteral("查询"), page);
    btnSummaryBack = DialogButton(QStringLiteral("返回"), page);
    btnPrint = DialogButton(QStringLiteral("打印"), page);
    layout->addWidget(CriteriaFrame({{rangeSummary},
                                     {new QLabel(QStringLiteral("操作员")), cbSummaryOperator,
                                      btnSummaryQuery, btnSummaryBack, btnPrint}},
                                    page));
    auto *body = new QHBoxLayout;
    auto *panel = new QGroupBox(QStringLiteral("综合数据统计"), page);
    auto *form = new QGridLayout(panel);
    lbRange = new QLabel(QStringLiteral("统计时间："), panel);
    lbOperator = new QLabel(QStringLiteral("操作员："), panel);
    form->addWidget(lbRange, 0, 0, 1, 4);
    form->addWidget(lbOperator, 1, 0, 1, 4);
    // An empty Takings is formatted here only to get the labels: each line is "label\tvalue", and
    // field 0 is the label.
    const QStringList lines = TakingsLines(Takings{});
    for (int i = 0; i < 15; ++i) {
        figures[i] = new QLineEdit(panel);
        figures[i]->setReadOnly(true);
        figures[i]->setFocusPolicy(Qt::NoFocus);
        figures[i]->setMinimumWidth(90);
        figures[i]->setAlignment(Qt::AlignRight);
        // Consumption on the left, top-ups on the right, method by method; the last three below.
        static const int kRow[15] = {0, 0, 1, 2, 1, 2, 3, 3, 4, 4, 5, 5, 6, 7, 8};
        static const int kColumn[15] = {0, 2, 0, 0, 2, 2, 0, 2, 0, 2, 0, 2, 0, 0, 0};
        // Grid rows 0 and 1 hold the period and operator labels, so the figures start at row 2.
        // For example, i = 12 maps to row 2 + 6 = 8, with its label in column 0 and the field in
        // column 1.
        const int row = 2 + kRow[i];
        const int column = kColumn[i];
        form->addWidget(new QLabel(lines[i].section(u'\t', 0, 0) + QStringLiteral("："), panel), row, column,
                        Qt::AlignRight);
        form->addWidget(figures[i], row, column + 1);
    }
    auto *hint =
        new QLabel(QStringLiteral("提示：营业金额是所有消费和充值的总和，实收现金是现金消费和现金交费的"
                                  "总和(没有减去退卡金额)！"),
                   panel);
    hint->setWordWrap(true);
    hint->setStyleSheet(QStringLiteral("color: #b00000;"));
    // The hint sits below the last figure row (row 10), and row 12 takes any spare height.
    form->addWidget(hint, 11, 0, 1, 4);
    form->setRowStretch(12, 1);
    body->addWidget(panel);
    auto *chartSide = new QVBoxLayout;
    cbChartKind = new QComboBox(page);
    cbChartKind->addItems({QStringLiteral("消费和充值"), QStringLiteral("消费"), QStringLiteral("充值")});
    auto *kindRow = new QHBoxLayout;
    kindRow->addWidget(new QLabel(QStringLiteral("图表显示"), page));
    kindRow->addWidget(cbChartKind);
    kindRow->addStretch();
    chartSide->addLayout(kindRow);
    chart = NewChartView(page);
    chartSide->addWidget(chart, 1);
    body->addLayout(chartSide, 1);
    layout->addLayout(body, 1);
    OnClick(btnSummaryQuery, [this] { QuerySummary(); });
    OnClick(btnPrint, [this] { Print(); });
    connect(btnSummaryBack, &QPushButton::clicked, this, &QWidget::close);
    connect(cbChartKind, &QComboBox::currentIndexChanged, this, [this] { ShowChart(); });
    ChainEnter({rangeSummary->edFrom, rangeSummary->teFrom, rangeSummary->edTo, rangeSummary->teTo,
                cbSummaryOperator},
               [this] { QuerySummary(); });
    return page;
}

// Each end of the period joins the day with its time edit. The operator criterion comes from the
// box through Criterion.
TakingsRange TFormzhtj::ReadRange(const DateRangeBox *range, const QComboBox *op) const {
    const Period p = range->Read(BlankDate::Refused);
    return {QDateTime(p.from, p.fromTime), QDateTime(p.to, p.toTime), Criterion(op)};
}

// An empty result still leaves the query open, with the sums shown and the message raised.
void TFormzhtj::QueryTopUps() {
    const TakingsRange range = ReadRange(rangeTopUps, cbTopUpOperator);
    const TopUpSums sums = OpenRangeTopUps(*dbhouse, dbhouse->qzhtj, range);
    panels[1]->setText(FormatMoney(sums.paid));
    panels[3]->setText(FormatMoney(sums.credited));
    if (dbhouse->qzhtj.IsEmpty()) ShowMessage(QStringLiteral("没有您需要查询的数据！"));
}

// takings_ and periods_ are kept for ShowChart and Print, so a change of chart kind redraws
// without querying again.
void TFormzhtj::QuerySummary() {
    const TakingsRange range = ReadRange(rangeSummary, cbSummaryOperator);
    TakingsReport report = ReadTakingsReport(*dbhouse, range);
    takings_ = report.takings;
    periods_ = std::move(report.periods);
    const QString moment = QStringLiteral("yyyy-MM-dd HH:mm:ss");
    lbRange->setText(QStringLiteral("统计时间：") + range.from.toString(moment) + QStringLiteral("到") +
                     range.to.toString(moment));
    lbOperator->setText(QStringLiteral("操作员：") +
                        (range.czy.isEmpty() ? QStringLiteral("全部") : range.czy));
    const QStringList lines = TakingsLines(takings_);
    // section(u'\t', 1) takes everything after the first tab, so it yields the formatted value.
    for (int i = 0; i < 15; ++i) figures[i]->setText(lines[i].section(u'\t', 1));
    ShowChart();
}

void TFormzhtj::ShowChart() {
    // Before the first summary query, or when it returns no periods, the chart is left as it is.
    if (periods_.isEmpty()) return;
    // The combo index is cast straight to TakingsKind, so the three items must stay in the enum's
    // order.
    const auto kind = static_cast<TakingsKind>(cbChartKind->currentIndex());
    QStringList labels;
    for (const TakingsPeriod &p : periods_) labels << p.label;
    // A first label of seven characters is read as a month, anything else as a day. The title
    // becomes, for example, 每月消费金额（按付款方式） when the kind is 消费.
    const bool byMonth = labels.first().size() == 7;
    ShowStackedBars(chart,
                    (byMonth ? QStringLiteral("每月") : QStringLiteral("每日")) + cbChartKind->currentText() +
                        QStringLiteral("金额（按付款方式）"),
                    labels, TakingsChartSeries(periods_, kind));
}

void TFormzhtj::Print() {
    // RefuseIf receives the prompt text when no query has yet filled figures[12] or when the
    // turnover is zero; in every other case it receives an empty string.
    RefuseIf(figures[12]->text().isEmpty() || takings_.turnover == 0
                 ? QStringLiteral("请先点击查询或没有您需要打印的数据！")
                 : QString());
    TFormzhpjbb report;
    report.shop = ShopParams.strgsmc;
    // The caption prefixes are cut off so the report receives only the period text and operator
    // name shown after them.
    report.range = lbRange->text().mid(QStringLiteral("统计时间：").size());
    report.operator_ = lbOperator->text().mid(QStringLiteral("操作员：").size());
    report.takings = takings_;
    report.printed = Now();
    report.Print();
}
