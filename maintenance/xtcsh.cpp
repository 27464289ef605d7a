#include "maintenance/xtcsh.h"

#include <QCheckBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/Global.h"
#include "core/clock.h"
#include "data/dbware.h"
#include "data/ledger.h"
#include "data/memberdebt.h"
#include "maintenance/xtbf.h"
#include "settlement/membercard.h"
#include "ui/datebutton.h"
#include "ui/entry.h"
#include "ui/messages.h"
#include "ui/rightcheck.h"
#include "ui/ts.h"

namespace {
const QString kOperation = QStringLiteral("系统初始化");

struct Group {
    const char *caption;
    bool Initialization::*chosen;
    std::initializer_list<const char *> statements;
};

// In the window's order. Clearing members also clears what hangs on their card numbers (count
// balances, due events, loss rows): a card number issued again must not inherit them. The
// walk-in card and the service category stay.
const Group kGroups[] = {
    {"清空会员卡信息表",
     &Initialization::members,
     {"delete from fy_khkhb where fykh<> :walkin", "delete from fy_gsb where fykh<> :walkin",
      "delete from fy_csxhxmb_bak where fykh<> :walkin", "delete from fy_fydqtsxmb"}},
    {"清空会员充值信息表", &Initialization::topUps, {"delete from fy_czb"}},
    {"清空消费数据表",
     &Initialization::consumption,
     {"delete from fy_xhhzb where drq<= :rq0", "delete from fy_xhmxb where drq<= :rq0",
      "delete from fy_sffsb where drq<= :rq0", "delete from yhczrz where drq<= :rq0"}},
    {"清空商品类别表", &Initialization::categories, {"delete from fy_splbszb where lbmc<> :service"}},
    {"清空库存信息表", &Initialization::products, {"delete from fy_spmcszb"}},
    {"清空退卡表", &Initialization::returns, {"delete from fy_tkb"}},
    {"清空商品进退货表", &Initialization::purchases, {"delete from fy_jhb"}},
    {"清空次数项目定义表", &Initialization::countItems, {"delete from fy_csxhxmb"}},
    {"清空消费后提醒表", &Initialization::followUpIntervals, {"delete from fy_spxhhtsb"}},
};

Params ParamsOf(const QString &sql, const Initialization &what) {
    Params p;
    if (sql.contains(QLatin1String(":walkin"))) p.append({QStringLiteral("walkin"), kWalkInCard});
    if (sql.contains(QLatin1String(":rq0"))) p.append({QStringLiteral("rq0"), what.consumptionUpTo});
    if (sql.contains(QLatin1String(":service")))
        p.append({QStringLiteral("service"), QStringLiteral("服务类")});
    return p;
}
}  // namespace

void ClearMembers(Tdbhouse &db) {
    for (const char *sql : kGroups[0].statements)
        db.Exec(QString::fromUtf8(sql), ParamsOf(QString::fromUtf8(sql), {}));
}

void CheckInitialization(const Initialization &what) {
    bool any = false;
    for (const Group &g : kGroups) any = any || what.*g.chosen;
    if (!any) throw EntryError(QStringLiteral("请至少钩选一项进行初始化！"), QStringLiteral("boxes"));
    if (what.consumption && !what.consumptionUpTo.isValid())
        throw EntryError(QStringLiteral("日期格式不对，格式如下：2026-03-09"), QStringLiteral("date"));
}

QString InitializeData(Tdbhouse &db, const Initialization &what, const QString &backupFolder) {
    CheckInitialization(what);
    // What is deleted cannot be undone: a copy first, or nothing.
    const QString copy = SafetyCopy(db, backupFolder, QStringLiteral("init"),
                                    QStringLiteral("初始化前的安全备份未能写入，没有清除任何数据："));
    Transaction t(db, kOperation);
    const QMap<QString, CardGap> gaps = CardGaps(db);
    for (const Group &g : kGroups)
        if (what.*g.chosen)
            for (const char *sql : g.statements)
                db.Exec(QString::fromUtf8(sql), ParamsOf(QString::fromUtf8(sql), what));
    // The members kept hold figures whose history is gone: they become the audit's opening, and the
    // records left are no longer whole enough to check against one another.
    if (what.topUps || what.consumption) {
        WriteLedgerOpening(db, QStringLiteral("初始化"));
        MarkAuditStart(db);
    }
    // What the deleted rows took with them, beyond the member rows deleted, so that the debt
    // worked out from the history still equals the member rows; likewise the stock.
    KeepGaps(db, gaps);
    WriteStockOpenings(db, QStringLiteral("初始化"));
    t.commit();
    return copy;
}

TFormxtcsh::TFormxtcsh(QWidget *parent) : QWidget(parent) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("系统初始化"));
    auto *layout = new QVBoxLayout(this);
    auto *body = new QHBoxLayout;
    auto *group = new QGroupBox(QStringLiteral("清空数据列表选择"), this);
    auto *grid = new QGridLayout(group);
    edDate = new QLineEdit(DateText(Today().addDays(-30)), group);
    edDate->setMaxLength(10);
    for (int i = 0; i < 9; ++i) {
        boxes[i] = new QCheckBox(QString::fromUtf8(kGroups[i].caption), group);
        grid->addWidget(boxes[i], i, 0);
    }
    auto *dateRow = new QHBoxLayout;
    dateRow->addWidget(new QLabel(QStringLiteral("此日期及以前"), group));
    dateRow->addWidget(edDate);
    dateRow->addWidget(AttachDatePicker(edDate));
    grid->addLayout(dateRow, 2, 1);
    body->addWidget(group, 1);
    auto *warning =
        new QLabel(QStringLiteral("注意：\n系统如果被初始化，则原有的\n数据将被清空，且不可恢复！\n\n"
                                  "初始化前会自动备份到自动备份目录。"),
                   this);
    warning->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    body->addWidget(warning);
    layout->addLayout(body);
    btnInitialize = DialogButton(QStringLiteral("初始化"), this);
    btnBack = DialogButton(QStringLiteral("返回"), this);
    layout->addLayout(ButtonRow({btnInitialize, btnBack}));
    OnClick(btnInitialize, [this] { Initialize(); });
    connect(btnBack, &QPushButton::clicked, this, &QWidget::close);
    // Space ticks a box, Enter moves on (through the date after the consumption box) and, after
    // the last box, initializes.
    ChainEnter(
        {boxes[0], boxes[1], boxes[2], edDate, boxes[3], boxes[4], boxes[5], boxes[6], boxes[7], boxes[8]},
        [this] { btnInitialize->click(); });
    boxes[0]->setFocus();
}

void TFormxtcsh::Initialize() {
    Initialization what;
    for (int i = 0; i < 9; ++i) what.*kGroups[i].chosen = boxes[i]->isChecked();
    what.consumptionUpTo = DateFromText(edDate->text().trimmed());
    // Refused before the question, with the focus where the fault is.
    if (!RunEntry([&] { CheckInitialization(what); }, {{"date", edDate}, {"boxes", boxes[0]}})) return;
    if (!AskDestructiveHint(QStringLiteral("您确定要初始化吗？"))) return;
    RequireRightOf(this);
    QString copy;
    {
        WorkingNotice notice(QStringLiteral("系统正在清空数据，请稍等..."));
        copy = InitializeData(*dbhouse, what, Global->strautopath);
    }
    ShowHint(QStringLiteral("数据清除成功！\n初始化前的数据已备份到：") + QDir::toNativeSeparators(copy));
    close();
}
