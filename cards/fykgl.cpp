/*
 * Member-list window built around the shared query dbhouse->qfykgl, which the grid shows.
 * Searches, exports and reloads all reopen that same query with different SQL, so the grid, the
 * count label and batch SMS always follow whatever was opened last; ShowCount is called after each
 * reopen. Card operations read the current row, run a modal dialog, then reopen the query and
 * reselect the row by iid. The free functions supply the SQL for searches and exports and the
 * refusal texts for the two top-up buttons. Closing the window frees it, and the destructor closes
 * qfykgl.
 */
#include "cards/fykgl.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "cards/fygs.h"
#include "cards/fyxf.h"
#include "cards/gsbb.h"
#include "cards/hyxxcx.h"
#include "cards/jcxf.h"
#include "cards/tkcx.h"
#include "cards/tkgl.h"
#include "cards/xgfyk.h"
#include "cards/xzfyk.h"
#include "cards/zdjf.h"
#include "core/Global.h"
#include "core/clock.h"
#include "data/dbware.h"
#include "reminders/dxts.h"
#include "reminders/smssend.h"
#include "settlement/membercard.h"
#include "ui/entry.h"
#include "ui/excelexport.h"
#include "ui/frozencolumns.h"
#include "ui/grid.h"
#include "ui/messages.h"

namespace {
// Ordered by iid, the same order the searches use.
const QString kAllSql = QStringLiteral("select * from fy_khkhb order by iid ");
// Returned by CountTopUpRefusal for a lost card, and so by StoredValueTopUpRefusal as well.
const QString kLost = QStringLiteral("此会员卡已挂失，不能进行其它操作了！");

// Field name, caption and width per grid column; the first four columns after the row number are
// the ones FrozenColumnsView keeps in view.
const QList<GridColumn> kColumns = {
    {"fykh", QStringLiteral("会员卡号"), 90},       {"drq", QStringLiteral("加入日期"), 85},
    {"fyxm", QStringLiteral("会员姓名"), 80},       {"cphm", QStringLiteral("车牌号码"), 85},
    {"yhfs", QStringLiteral("优惠方式"), 90},       {"fydj", QStringLiteral("会员等级"), 80},
    {"lxdz", QStringLiteral("联系地址"), 120},      {"qtxx", QStringLiteral("其它信息"), 90},
    {"fyjf", QStringLiteral("会员积分"), 70},       {"kxhje", QStringLiteral("卡余额/可消费金额"), 110},
    {"ljxhje", QStringLiteral("累计消费金额"), 90}, {"ycs", QStringLiteral("可用次数"), 70},
    {"lxdh", QStringLiteral("联系电话"), 100},      {"xslc", QStringLiteral("行驶里程"), 70},
    {"ppxh", QStringLiteral("品牌型号"), 90},       {"clys", QStringLiteral("车辆颜色"), 70},
    {"csrq", QStringLiteral("生日"), 60},           {"dwzy", QStringLiteral("单位职业"), 90},
    {"email", QStringLiteral("邮箱"), 110},         {"bzsm", QStringLiteral("备注说明"), 120},
};
}  // namespace

void OpenAllMembers(TQuery &q) {
    q.Open(kAllSql);
}

void OpenMemberSearch(TQuery &q, const MemberSearch &search) {
    // Each like below uses backslash as its escape, together with the text passed through
    // LikeLiteral.
    const QString contains = QStringLiteral("%") + LikeLiteral(search.text) + QStringLiteral("%");
    // Enter matches card number and name by prefix but the plate anywhere, and ignores the
    // birthday. For example, "12" finds card "1203" but not "A12", and any plate containing "12".
    if (search.enterKey) {
        const QString prefix = LikeLiteral(search.text) + QStringLiteral("%");
        q.Open(QStringLiteral("select * from fy_khkhb where fykh like :fykh escape '\\' or fyxm like :fyxm "
                              "escape '\\' or cphm like :cphm escape '\\'  "
                              "order by iid "),
               {{"fykh", prefix}, {"fyxm", prefix}, {"cphm", contains}});
        return;
    }
    // Built piecewise so the birthday can be appended; the three likes are parenthesised so that
    // "and csrq" restricts the whole group, not just the plate test.
    q.SetSql(
        QStringLiteral("select * from fy_khkhb where (fykh like :fykh escape '\\' or fyxm like :fyxm escape "
                       "'\\' or cphm like :cphm escape '\\')  "));
    q.SetParams({{"fykh", contains}, {"fyxm", contains}, {"cphm", contains}});
    // The birthday is compared exactly as typed, so it must match the stored csrq form, such as
    // "03-09".
    if (!search.birthday.isEmpty()) {
        q.AddSql(QStringLiteral(" and csrq= :csrq "));
        q.SetParam(QStringLiteral("csrq"), search.birthday);
    }
    // Appended last, after any birthday condition.
    q.AddSql(QStringLiteral(" order by iid"));
    q.Open();
}

// Exports are ordered by card number, while the list and searches use iid.
void OpenMemberExport(TQuery &q, MemberExport kind, double points) {
    switch (kind) {
        case MemberExport::All:
            q.Open(QStringLiteral("select * from fy_khkhb order by fykh "));
            return;
        case MemberExport::WithPhone:
            // Members with a phone: neither missing nor empty.
            q.Open(QStringLiteral(
                       "select * from fy_khkhb where lxdh<> :lxdh and lxdh is not null order by fykh "),
                   {{"lxdh", QString("")}});
            return;
        // Inclusive: points equal to the threshold are exported.
        case MemberExport::PointsAtLeast:
            q.Open(QStringLiteral("select * from fy_khkhb where fyjf>= :fyjf order by fykh "),
                   {{"fyjf", points}});
            return;
        // <= 0, so negative balances of points are included with zero.
        case MemberExport::NoPoints:
            q.Open(QStringLiteral("select * from fy_khkhb where fyjf<= :fyjf order by fykh "), {{"fyjf", 0}});
            return;
        // Today rendered as "MM-dd", the same two-digit form the birthday search hint shows, so
        // csrq must be stored that way to match.
        case MemberExport::BirthdayToday:
            q.Open(QStringLiteral("select * from fy_khkhb where csrq= :csrq order by fykh "),
                   {{"csrq", Today().toString(QStringLiteral("MM-dd"))}});
            return;
    }
}

// The walk-in card may not take a stored-value top-up; every other card goes on to the lost-card
// test, which is all a count top-up checks. An empty string means the top-up may proceed.
QString StoredValueTopUpRefusal(Tdbhouse &db, const QString &fykh) {
    if (fykh == kWalkInCard) return QStringLiteral("此会员不能续费！");
    return CountTopUpRefusal(db, fykh);
}

QString CountTopUpRefusal(Tdbhouse &db, const QString &fykh) {
    return IsCardLost(db, fykh) ? kLost : QString();
}

TFormfykgl::TFormfykgl(QWidget *parent) : QWidget(parent) {
    // Closing (including the back button) frees the window, which runs the destructor and closes
    // qfykgl.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("会员卡管理"));
    auto *layout = new QVBoxLayout(this);
    BuildTop();
    // The top panel is found by the object name BuildTop gives it, so BuildTop must run before
    // this line.
    layout->addWidget(findChild<QWidget *>(QStringLiteral("top")));
    // 序号, card number, date joined and name stay in view when the grid scrolls right.
    DBGrid1 = new FrozenColumnsView(4, this);
    BindGrid(DBGrid1, dbhouse->qfykgl, kColumns);
    layout->addWidget(DBGrid1, 1);
    DownIntoGrid(edSearch, DBGrid1);

    pnFailures = new SmsFailurePanel(this);
    layout->addWidget(pnFailures);

    lbCount = new QLabel(this);
    layout->addWidget(lbCount);
    BuildMenu();

    // The window opens showing every member.
    OpenAllMembers(dbhouse->qfykgl);
    ShowCount();
    resize(1000, 600);
}

TFormfykgl::~TFormfykgl() {
    // Guarded because dbhouse may already be gone when the window is destroyed.
    if (dbhouse) dbhouse->qfykgl.Close();
}

void TFormfykgl::BuildTop() {
    auto *top = new QWidget(this);
    top->setObjectName(QStringLiteral("top"));
    auto *rows = new QVBoxLayout(top);
    auto *search = new QHBoxLayout;
    edSearch = new QLineEdit(top);
    // Search text is capped at kSearchTextLength characters.
    edSearch->setMaxLength(kSearchTextLength);
    edBirthday = new QLineEdit(top);
    edBirthday->setMaximumWidth(70);
    btnSearch = new QPushButton(QStringLiteral("查询"), top);
    search->addWidget(new QLabel(QStringLiteral("输入会员卡号或姓名或车牌号："), top));
    search->addWidget(edSearch);
    search->addWidget(new QLabel(QStringLiteral("生日:"), top));
    search->addWidget(edBirthday);
    search->addWidget(new QLabel(QStringLiteral("(格式03-09)"), top));
    search->addWidget(btnSearch);
    search->addStretch();
    rows->addLayout(search);

    auto *buttons = new QHBoxLayout;
    // Each call adds its button to the row, so the captions below appear in the order they are
    // created.
    const auto button = [&](const QString &caption) {
        auto *b = new QPushButton(caption, top);
        buttons->addWidget(b);
        return b;
    };
    btnAdd = button(QStringLiteral("新增会员"));
    btnEdit = button(QStringLiteral("修改会员"));
    btnTopUp = button(QStringLiteral("会员续费"));
    btnCountTopUp = button(QStringLiteral("计次卡续费"));
    btnOther = button(QStringLiteral("会员其它操作"));
    btnSms = button(QStringLiteral("单个发短信"));
    btnBatchSms = button(QStringLiteral("批量发短信"));
    btnBack = button(QStringLiteral("返回"));
    buttons->addStretch();
    rows->addLayout(buttons);
    auto *hint =
        new QLabel(QStringLiteral("提示：请先点击“新增”按钮，需要计次的会员卡请点击“计次卡续费”按钮"), top);
    hint->setStyleSheet(QStringLiteral("color: red"));
    rows->addWidget(hint);

    OnClick(btnSearch, [this] { Search(); });
    // Only the Enter path goes through RunEntry here; the buttons go through OnClick.
    connect(edSearch, &QLineEdit::returnPressed, this, [this] { RunEntry([this] { SearchByEnter(); }); });
    OnClick(btnAdd, [this] { AddMember(); });
    OnClick(btnEdit, [this] { EditMember(); });
    OnClick(btnTopUp, [this] { TopUp(); });
    OnClick(btnCountTopUp, [this] { CountTopUp(); });
    OnClick(btnSms, [this] { SendOne(); });
    OnClick(btnBatchSms, [this] { SendBatch(); });
    // Under its button, wherever the mouse is: the button is pressed by keys as often as clicked.
    connect(btnOther, &QPushButton::clicked, this,
            [this] { PopupMenu1->popup(btnOther->mapToGlobal(QPoint(0, btnOther->height()))); });
    // With WA_DeleteOnClose this close also frees the window.
    connect(btnBack, &QPushButton::clicked, this, &QWidget::close);
}

void TFormfykgl::BuildMenu() {
    PopupMenu1 = new QMenu(this);
    // Three groups of captions; a separator goes between groups because the first group finds the
    // menu still empty.
    const QStringList groups[] = {
        {QStringLiteral("会员卡挂失"), QStringLiteral("会员卡解挂失"), QStringLiteral("会员补办卡"),
         QStringLiteral("退卡管理")},
        {QStringLiteral("查看会员信息/余额查询"), QStringLiteral("导出会员信息到Excel"),
         QStringLiteral("导出所有有手机的会员手机号"), QStringLiteral("导出指定积分的会员手机号"),
         QStringLiteral("导出无积分会员的手机号"), QStringLiteral("导出当天生日的会员手机号")},
        {QStringLiteral("退卡查询")},
    };
    for (const QStringList &group : groups) {
        if (!PopupMenu1->isEmpty()) PopupMenu1->addSeparator();
        // Each action keeps its caption and runs RunMenuEntry with it, so these strings must match
        // the captions RunMenuEntry compares against exactly.
        for (const QString &caption : group)
            connect(PopupMenu1->addAction(caption), &QAction::triggered, this,
                    [this, caption] { RunEntry([&] { RunMenuEntry(caption); }); });
    }
    // A separator also follows the last group.
    PopupMenu1->addSeparator();
}

void TFormfykgl::RunMenuEntry(const QString &caption) {
    // Captions of the five exports map to their kind; every other caption is compared one by one
    // below, and an unknown caption does nothing.
    static const QHash<QString, MemberExport> exports = {
        {QStringLiteral("导出会员信息到Excel"), MemberExport::All},
        {QStringLiteral("导出所有有手机的会员手机号"), MemberExport::WithPhone},
        {QStringLiteral("导出指定积分的会员手机号"), MemberExport::PointsAtLeast},
        {QStringLiteral("导出无积分会员的手机号"), MemberExport::NoPoints},
        {QStringLiteral("导出当天生日的会员手机号"), MemberExport::BirthdayToday},
    };
    if (exports.contains(caption)) {
        Export(exports.value(caption));
    } else if (caption == QStringLiteral("查看会员信息/余额查询")) {
        ShowInformation();
    } else if (caption == QStringLiteral("会员卡挂失")) {
        // The loss, lift and re-issue dialogs go through RunCardDialog, so they get the current
        // member pre-filled and the list is reloaded afterwards.
        RunCardDialog([this](const QString &fykh, const QString &fyxm) {
            TFormfygs(LossStep::Report, fykh, fyxm, this).exec();
        });
    } else if (caption == QStringLiteral("会员卡解挂失")) {
        RunCardDialog([this](const QString &fykh, const QString &fyxm) {
            TFormfygs(LossStep::Lift, fykh, fyxm, this).exec();
        });
    } else if (caption == QStringLiteral("会员补办卡")) {
        RunCardDialog(
            [this](const QString &fykh, const QString &fyxm) { TFormgsbb(fykh, fyxm, this).exec(); });
    } else if (caption == QStringLiteral("退卡管理")) {
        ReturnCard();
    } else if (caption == QStringLiteral("退卡查询")) {
        // Opened directly: no member is passed and the list is not reloaded.
        TFormtkcx(this).exec();
    }
}

void TFormfykgl::RunCardDialog(const std::function<void(const QString &fykh, const QString &fyxm)> &dialog) {
    // The iid is taken before the dialog runs, so the same member can be reselected after the
    // reload. With no current row, the dialog gets empty card and name and iid is null.
    const QVariant iid = HasCurrent() ? Current(QStringLiteral("iid")) : QVariant();
    dialog(HasCurrent() ? Current(QStringLiteral("fykh")).toString() : QString(),
           HasCurrent() ? Current(QStringLiteral("fyxm")).toString() : QString());
    Reload(iid);
}

void TFormfykgl::Reload(const QVariant &iid) {
    // Reopens qfykgl with the SQL it already holds, so an active search or export stays in effect.
    dbhouse->qfykgl.Open();
    ShowCount();
    MakeCurrentByIid(iid);
}

void TFormfykgl::ReturnCard() {
    if (!HasCurrent()) return;
    // The walk-in card is refused for card return, as it is for editing.
    if (Current(QStringLiteral("fykh")).toString() == kWalkInCard) {
        ShowMessage(QStringLiteral("系统默认数据,不能修改！"));
        return;
    }
    RunCardDialog([this](const QString &fykh, const QString &fyxm) {
        // The balance is read from the current row while the lambda runs, before the reload.
        TFormtkgl(fykh, fyxm, Current(QStringLiteral("kxhje")).toDouble(), this).exec();
    });
}

void TFormfykgl::ShowCount() {
    lbCount->setText(QStringLiteral("总记录数：%1").arg(dbhouse->qfykgl.RecordCount()));
}

bool TFormfykgl::HasCurrent() const {
    // A current row below zero means the grid has no selection.
    return CurrentRow(DBGrid1) >= 0;
}

QVariant TFormfykgl::Current(const QString &field) const {
    return dbhouse->qfykgl.Value(CurrentRow(DBGrid1), field);
}

void TFormfykgl::MakeCurrentByIid(const QVariant &iid) {
    TQuery &q = dbhouse->qfykgl;
    // When no row carries that iid, the selection is left as it was.
    if (q.Locate(QStringLiteral("iid"), iid)) DBGrid1->selectRow(q.RecNo());
}

// Drops any search filter; with rows ordered by iid, the selected row is the one with the highest
// iid.
void TFormfykgl::ReloadToLast() {
    OpenAllMembers(dbhouse->qfykgl);
    ShowCount();
    if (!dbhouse->qfykgl.IsEmpty()) DBGrid1->selectRow(dbhouse->qfykgl.RecordCount() - 1);
}

void TFormfykgl::Search() {
    // The button search uses the birthday box and matches anywhere.
    OpenMemberSearch(dbhouse->qfykgl, {edSearch->text(), edBirthday->text(), false});
    ShowCount();
}

void TFormfykgl::SearchByEnter() {
    // The Enter search ignores the birthday box and matches card and name by prefix.
    OpenMemberSearch(dbhouse->qfykgl, {edSearch->text(), QString(), true});
    ShowCount();
}

void TFormfykgl::AddMember() {
    TFormxzfyk issue(this);
    // The list reloads only when a card was actually issued; cancelling the dialog leaves the list
    // as it was.
    connect(&issue, &TFormxzfyk::cardIssued, this, &TFormfykgl::ReloadToLast);
    issue.exec();
}

void TFormfykgl::EditMember() {
    if (!HasCurrent()) return;
    if (Current(QStringLiteral("fykh")).toString() == kWalkInCard) {
        ShowMessage(QStringLiteral("系统默认数据,不能修改！"));
        return;
    }
    const QVariant iid = Current(QStringLiteral("iid"));
    TFormxgfyk(Current(QStringLiteral("fykh")).toString(), this).exec();
    Reload(iid);
}

void TFormfykgl::TopUp() {
    if (!HasCurrent()) return;
    const QString fykh = Current(QStringLiteral("fykh")).toString();
    // A non-empty refusal stops the top-up before the dialog opens; an empty one lets it go on.
    RefuseIf(StoredValueTopUpRefusal(*dbhouse, fykh));
    const QVariant iid = Current(QStringLiteral("iid"));
    // The dialog gets the member built from the grid's current row of qfykgl.
    TFormfyxf window(MemberOfRow(dbhouse->qfykgl, CurrentRow(DBGrid1)), this);
    window.exec();
    Reload(iid);
}

void TFormfykgl::CountTopUp() {
    if (!HasCurrent()) return;
    const QString fykh = Current(QStringLiteral("fykh")).toString();
    RefuseIf(CountTopUpRefusal(*dbhouse, fykh));
    const QVariant iid = Current(QStringLiteral("iid"));
    // The basket is emptied before the count-card dialog opens.
    EmptyBasket(*dbhouse);
    TFormjcxf window(fykh, Current(QStringLiteral("fyxm")).toString(),
                     Current(QStringLiteral("yhfs")).toString(), this);
    window.exec();
    Reload(iid);
}

void TFormfykgl::ShowInformation() {
    if (!HasCurrent()) return;
    // The view is given the whole query, so its current record is first moved to the grid's row.
    dbhouse->qfykgl.SetRecNo(CurrentRow(DBGrid1));
    TFormhyxxcx view(dbhouse->qfykgl, this);
    view.exec();
}

void TFormfykgl::Export(MemberExport kind) {
    double points = 0;
    // Only the points export asks for a threshold; cancelling that dialog returns before the list
    // is touched.
    if (kind == MemberExport::PointsAtLeast) {
        TFormzdjf dialog(this);
        if (dialog.exec() != QDialog::Accepted) return;
        points = dialog.Points();
    }
    // The export replaces the list's contents, and what the grid then shows is what
    // ExportGridToExcel writes.
    OpenMemberExport(dbhouse->qfykgl, kind, points);
    ShowCount();
    // An empty result is still left on screen, with its count of zero.
    if (dbhouse->qfykgl.IsEmpty()) {
        ShowMessage(QStringLiteral("没有会员记录需要导出！"));
        return;
    }
    ExportGridToExcel(DBGrid1);
}

void TFormfykgl::SendOne() {
    // Nothing is sent unless the SMS device is ready and a row is selected.
    if (!SmsDeviceReady() || !HasCurrent()) return;
    SendSmsToOne(this,
                 {Current(QStringLiteral("fykh")).toString(), Current(QStringLiteral("fyxm")).toString(),
                  Current(QStringLiteral("lxdh")).toString()},
                 pnFailures);
}

void TFormfykgl::SendBatch() {
    TQuery &q = dbhouse->qfykgl;
    const bool sent = SendSmsToList(
        this,
        [&q] {
            // Recipients are every row currently in qfykgl, that is, the result of the last search
            // or export, not the whole member table.
            QList<SmsRecipient> rows;
            for (int i = 0; i < q.RecordCount(); ++i)
                rows << SmsRecipient{q.Value(i, QStringLiteral("fykh")).toString(),
                                     q.Value(i, QStringLiteral("fyxm")).toString(),
                                     q.Value(i, QStringLiteral("lxdh")).toString()};
            return rows;
        },
        pnFailures);
    // After a batch, the first row becomes current.
    if (sent && !q.IsEmpty()) DBGrid1->selectRow(0);
}
