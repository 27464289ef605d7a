/*
 * Shows the ledger audit in a window. Audit runs AuditLedger under a working notice, turns its
 * findings into rows through LedgerRows, appends one row per opening total from LedgerOpenings,
 * then sets the summary label from LedgerSummary, coloured by whether any difference was found.
 * All rows go into one QStandardItemModel whose columns follow kTitles. Export writes the whole
 * grid to Excel, and only when it has rows.
 */
#include "maintenance/zhhd.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

#include "core/convert.h"
#include "data/dbware.h"
#include "ui/entry.h"
#include "ui/excelexport.h"
#include "ui/ts.h"

namespace {
const QStringList kTitles = {QStringLiteral("会员卡号"), QStringLiteral("核对项目"),
                             QStringLiteral("账上数字"), QStringLiteral("重算数字"),
                             QStringLiteral("差额"),     QStringLiteral("类别")};

QString Difference(const LedgerFinding &f) {
    double stored = 0, recomputed = 0;
    if (!ParseAmount(f.stored, &stored) || !ParseAmount(f.recomputed, &recomputed)) return {};
    return FormatGeneral(RoundTo(3, stored - recomputed));
}
}  // namespace

// One row per finding, in the audit's order, with six cells matching kTitles; the last cell is 警告
// for a warning and 差异 otherwise.
QList<QStringList> LedgerRows(const LedgerAudit &audit) {
    QList<QStringList> rows;
    for (const LedgerFinding &f : audit.findings)
        rows << QStringList{f.card,        f.figure,
                            f.stored,      f.recomputed,
                            Difference(f), f.warning ? QStringLiteral("警告") : QStringLiteral("差异")};
    return rows;
}

TFormzhhd::TFormzhhd(QWidget *parent) : QWidget(parent) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("账目核对"));
    auto *layout = new QVBoxLayout(this);
    auto *about = new QLabel(
        QStringLiteral(
            "按历史记录重算每位会员的卡余额、储值金额、累计消费金额、未积分消费额、会员积分、累计积分、"
            "可用次数和各项服务次数，与会员卡表相比；并核对每笔消费的明细和收费记录、充值的收费记录、"
            "流水号是否重复。补办过的卡连同原卡号的记录一起计算。\n"
            "只核对一部分的数字：导入的会员、升级到本版本以前或系统初始化清除记录以前的数字无法重算，"
            "作为期初记下，此后的变动逐笔核对；未积分消费额与最后一笔消费记下的结转相比，因为每笔消费时"
            "的积分规则没有记录，单笔积分不能重算。\n"
            "警告不影响账目：冲正多于购买、收银员改过应收金额、以前运行遗留的未结帐数据。\n"
            "期初：导入、初始化和旧版数据升级时照当时的数字记下的部分，按原因和项目合计列在最后。"),
        this);
    about->setWordWrap(true);
    layout->addWidget(about);
    btnAudit = DialogButton(QStringLiteral("开始核对"), this);
    btnExport = DialogButton(QStringLiteral("导出Excel"), this);
    btnBack = DialogButton(QStringLiteral("返回"), this);
    lbSummary = new QLabel(this);
    auto *row = new QHBoxLayout;
    row->addWidget(lbSummary, 1);
    for (QPushButton *b : {btnAudit, btnExport, btnBack}) row->addWidget(b);
    layout->addLayout(row);
    // Starts with no rows; its column count comes from kTitles, so every row appended has six
    // items.
    model_ = new QStandardItemModel(0, int(kTitles.size()), this);
    model_->setHorizontalHeaderLabels(kTitles);
    grid = new QTableView(this);
    grid->setModel(model_);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    for (int c : {0, 2, 3, 4}) grid->setColumnWidth(c, 110);
    grid->setColumnWidth(5, 60);
    layout->addWidget(grid, 1);
    OnClick(btnAudit, [this] { Audit(); });
    OnClick(btnExport, [this] {
        if (model_->rowCount() > 0) ExportGridToExcelAll(grid);
    });
    connect(btnBack, &QPushButton::clicked, this, &QWidget::close);
    btnAudit->setFocus();
    resize(900, 600);
}

void TFormzhhd::Audit() {
    LedgerAudit audit;
    {
        WorkingNotice notice(QStringLiteral("正在核对账目，请稍等..."));
        audit = AuditLedger(*dbhouse);
    }
    // Clears the last run's rows, so auditing again replaces the list instead of adding to it.
    model_->removeRows(0, model_->rowCount());
    for (const QStringList &r : LedgerRows(audit)) {
        QList<QStandardItem *> items;
        for (int c = 0; c < r.size(); ++c) {
            auto *item = new QStandardItem(r[c]);
            // Columns 2 to 4 hold the stored figure, the recomputed figure and the difference.
            if (c >= 2 && c <= 4) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // Only differences are red; warnings and the opening rows below keep the default
            // colour.
            if (r.last() == QStringLiteral("差异")) item->setForeground(Qt::red);
            items << item;
        }
        model_->appendRow(items);
    }
    // Apart from the differences: every figure taken as it stood (imports, initializations,
    // upgrades of older files), for the owner to judge.
    for (const LedgerOpeningTotal &t : LedgerOpenings(*dbhouse)) {
        QList<QStandardItem *> items;
        for (const QString &text :
             {QStringLiteral("%1张卡").arg(t.cards), t.reason + QStringLiteral("：") + t.kind,
              FormatGeneral(RoundTo(3, t.total)), QString(), QString(), QStringLiteral("期初")})
            items << new QStandardItem(text);
        items[2]->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        model_->appendRow(items);
    }
    // Only differences count here, so warnings and openings alone still show the green "账目相符"
    // summary.
    const bool clean = audit.Differences() == 0;
    lbSummary->setText(LedgerSummary(audit) +
                       (clean ? QStringLiteral("，账目相符。") : QStringLiteral("，请查看差异。")));
    lbSummary->setStyleSheet(clean ? QStringLiteral("color: darkgreen; font-weight: bold;")
                                   : QStringLiteral("color: red; font-weight: bold;"));
    // Focus moves to the grid only when there is something in it; otherwise it stays where it was.
    if (model_->rowCount() > 0) grid->setFocus();
}
