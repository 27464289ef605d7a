#include "reminders/xtts.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "core/Global.h"
#include "core/clock.h"
#include "data/dbware.h"
#include "settlement/membercard.h"
#include "ui/entry.h"
#include "ui/grid.h"
#include "ui/messages.h"

namespace {
const QString kFollowUps =
    QStringLiteral("from fy_xhmxb where tsrq<= :tsrq and sftsjl= :sftsjl and sfcl= :sfcl");
const QString kEvents = QStringLiteral("from fy_fydqtsxmb where dqrq<= :dqrq  and sfcl= :sfcl");
const QString kBirthdays = QStringLiteral("from fy_khkhb where  csrq= :csrq");
const QString kLowBalances = QStringLiteral("from fy_khkhb where  kxhje< :kxhje and fykh<> :fykh");

Params FollowUpParams(const QDate &today) {
    return {{"tsrq", today}, {"sftsjl", QStringLiteral("是")}, {"sfcl", QStringLiteral("否")}};
}
Params EventParams(const QDate &today) {
    return {{"dqrq", today}, {"sfcl", QStringLiteral("否")}};
}
Params BirthdayParams(const QDate &today) {
    return {{"csrq", today.toString(QStringLiteral("MM-dd"))}};
}
Params BalanceParams(double below) {
    return {{"kxhje", below}, {"fykh", kWalkInCard}};
}

void Confirm(Tdbhouse &db, const QString &table, const QList<qint64> &iids) {
    Transaction t(db, QStringLiteral("提醒确认"));
    for (qint64 iid : iids)
        db.Exec(QStringLiteral("update %1 set sfcl= :sfcl where iid= :iid ").arg(table),
                {{"sfcl", QStringLiteral("是")}, {"iid", iid}});
    t.commit();
}

QList<qint64> Iids(const TQuery &list) {
    QList<qint64> iids;
    for (int r = 0; r < list.RecordCount(); ++r) iids << list.Value(r, QStringLiteral("iid")).toLongLong();
    return iids;
}
}  // namespace

void OpenFollowUps(TQuery &list, const QDate &today) {
    list.Open(QStringLiteral("select * ") + kFollowUps + QStringLiteral(" order by fykh"),
              FollowUpParams(today));
}

void OpenDueEvents(TQuery &list, const QDate &today) {
    list.Open(QStringLiteral("select * ") + kEvents + QStringLiteral(" order by fykh"), EventParams(today));
}

void OpenBirthdays(TQuery &list, const QDate &today) {
    list.Open(QStringLiteral("select * ") + kBirthdays + QStringLiteral(" order by fykh "),
              BirthdayParams(today));
}

void OpenLowBalances(TQuery &list, double below) {
    list.Open(QStringLiteral("select * ") + kLowBalances + QStringLiteral(" order by fykh "),
              BalanceParams(below));
}

bool RemindersDue(Tdbhouse &db, const QDate &today, double below) {
    // Asked at every login: one row of each at most, along the indexes.
    const std::pair<const QString &, Params> lists[] = {{kFollowUps, FollowUpParams(today)},
                                                        {kEvents, EventParams(today)},
                                                        {kBirthdays, BirthdayParams(today)},
                                                        {kLowBalances, BalanceParams(below)}};
    for (const auto &[from, params] : lists)
        if (db.Scalar(QStringLiteral("select 1 ") + from + QStringLiteral(" limit 1"), params).isValid())
            return true;
    return false;
}

void ConfirmFollowUps(Tdbhouse &db, const QList<qint64> &iids) {
    Confirm(db, QStringLiteral("fy_xhmxb"), iids);
}

void ConfirmEvents(Tdbhouse &db, const QList<qint64> &iids) {
    Confirm(db, QStringLiteral("fy_fydqtsxmb"), iids);
}

TFormxtts::TFormxtts(QWidget *parent) : QWidget(parent) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("系统提醒信息"));
    auto *layout = new QVBoxLayout(this);
    const auto grid = [this](QTableView *&view, TQuery &q, const QList<GridColumn> &columns) {
        view = new QTableView(this);
        BindGrid(view, q, columns);
    };
    grid(gridFollowUps, dbhouse->qtsxh,
         {{"fykh", QStringLiteral("会员卡号"), 90},
          {"fyxm", QStringLiteral("会员姓名"), 90},
          {"spmc", QStringLiteral("商品名称"), 140},
          {"drq", QStringLiteral("消费时间"), 90},
          {"tsrq", QStringLiteral("提醒日期"), 90},
          {"sfcl", QStringLiteral("是否确认过"), 80},
          {"czy", QStringLiteral("操作员"), 70}});
    grid(gridEvents, dbhouse->qtssj,
         {{"fykh", QStringLiteral("会员卡号"), 90},
          {"fyxm", QStringLiteral("会员姓名"), 90},
          {"sjmc", QStringLiteral("事件名称"), 140},
          {"dqrq", QStringLiteral("到期日期"), 90},
          {"sfcl", QStringLiteral("是否确认过"), 80},
          {"bzsm", QStringLiteral("备注"), 200}});
    grid(gridBirthdays, dbhouse->qsrcx,
         {{"fykh", QStringLiteral("会员卡号"), 90},
          {"fyxm", QStringLiteral("会员姓名"), 90},
          {"csrq", QStringLiteral("生日"), 70},
          {"fydj", QStringLiteral("会员等级"), 90},
          {"yhfs", QStringLiteral("优惠方式"), 120},
          {"drq", QStringLiteral("登记日期"), 90}});
    grid(gridBalances, dbhouse->qbzje,
         {{"fykh", QStringLiteral("会员卡号"), 90},
          {"fyxm", QStringLiteral("会员姓名"), 90},
          {"fydj", QStringLiteral("会员等级"), 90},
          {"yhfs", QStringLiteral("优惠方式"), 120},
          {"kxhje", QStringLiteral("余额"), 90},
          {"drq", QStringLiteral("登记日期"), 90}});
    btnConfirmFollowUp = DialogButton(QStringLiteral("确认"), this);
    btnAllFollowUps = DialogButton(QStringLiteral("全部"), this);
    btnConfirmEvent = DialogButton(QStringLiteral("确认"), this);
    btnAllEvents = DialogButton(QStringLiteral("全部"), this);
    layout->addWidget(GridGroup(QStringLiteral("消费后商品提示记录"), {btnConfirmFollowUp, btnAllFollowUps},
                                gridFollowUps, this),
                      1);
    layout->addWidget(
        GridGroup(QStringLiteral("事件提示记录"), {btnConfirmEvent, btnAllEvents}, gridEvents, this), 1);
    layout->addWidget(GridGroup(QStringLiteral("会员生日提示记录"), {}, gridBirthdays, this), 1);
    layout->addWidget(GridGroup(QStringLiteral("余额不足会员信息"), {}, gridBalances, this), 1);
    btnClose = DialogButton(QStringLiteral("关闭"), this);
    layout->addLayout(ButtonRow({btnClose}));

    const auto confirmOne = [this](QTableView *view, const char *nameField, const QString &what,
                                   void (*confirm)(Tdbhouse &, const QList<qint64> &)) {
        const QVariant iid = CurrentValue(view, QStringLiteral("iid"));
        if (iid.isNull()) return;
        if (!AskYesNo(QStringLiteral("您确定要%1为：").arg(what) +
                      CurrentValue(view, QString::fromLatin1(nameField)).toString() +
                      QStringLiteral("记录吗，如果确认开启软件时不在显示了")))
            return;
        confirm(*dbhouse, {iid.toLongLong()});
        Reload();
    };
    const auto confirmAll = [this](TQuery &list, void (*confirm)(Tdbhouse &, const QList<qint64> &)) {
        if (list.IsEmpty() || !AskYesNo(QStringLiteral("您确认要全部确认吗？"))) return;
        confirm(*dbhouse, Iids(list));
        Reload();
    };
    OnClick(btnConfirmFollowUp,
            [=, this] { confirmOne(gridFollowUps, "spmc", QStringLiteral("商品名称"), ConfirmFollowUps); });
    OnClick(btnConfirmEvent,
            [=, this] { confirmOne(gridEvents, "sjmc", QStringLiteral("事件名称"), ConfirmEvents); });
    OnClick(btnAllFollowUps, [=, this] { confirmAll(dbhouse->qtsxh, ConfirmFollowUps); });
    OnClick(btnAllEvents, [=, this] { confirmAll(dbhouse->qtssj, ConfirmEvents); });
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
    Reload();
    gridFollowUps->setFocus();
}

TFormxtts::~TFormxtts() {
    if (!dbhouse) return;
    for (TQuery *q : {&dbhouse->qtsxh, &dbhouse->qtssj, &dbhouse->qsrcx, &dbhouse->qbzje}) q->Close();
}

void TFormxtts::Reload() {
    const QDate today = Today();
    OpenFollowUps(dbhouse->qtsxh, today);
    OpenDueEvents(dbhouse->qtssj, today);
    OpenBirthdays(dbhouse->qsrcx, today);
    OpenLowBalances(dbhouse->qbzje, ShopParams.dyetx);
}

void TFormxtts::keyPressEvent(QKeyEvent *e) {
    if (e->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(e);
}
