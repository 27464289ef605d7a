/*
 * Runs the member counter screen: a card is found by its exact number or by search text, checked
 * for loss and expiry, and then its fields, consumption list, reminder list, redemption list and
 * totals are shown. The free functions do the database reads, and TFormfykh wires them to widgets
 * and to the shared queries of dbhouse (qfygl, qxhhz, qxhmx, qsjts, qdhcx, with qsum and qed
 * opened and closed within one call). buyer_ holds the card on screen, and Card() being empty
 * means no card is shown. Every transaction button requires a card and asks for the member
 * password where one is set (TFormxhmm). It then runs its dialog and clears the screen afterwards.
 */
#include "consumption/fykh.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include "cards/fykgl.h"
#include "cards/hykxx.h"
#include "cards/xzfyk.h"
#include "consumption/csxh.h"
#include "consumption/dhsp.h"
#include "consumption/xzxh.h"
#include "core/clock.h"
#include "core/convert.h"
#include "data/dbware.h"
#include "operators/rights.h"
#include "reminders/xzsj.h"
#include "settlement/jffsxh.h"
#include "settlement/membercard.h"
#include "settlement/scpz.h"
#include "ui/entry.h"
#include "ui/grid.h"
#include "ui/messages.h"

namespace {
// Shown by RequireCard whenever an action needs a card and none is on screen.
const QString kNoCard = QStringLiteral("会员卡号不能为空！");

// The member fields in their order on the screen: caption, column.
const std::pair<const char *, const char *> kMemberFields[] = {
    {"会员卡号：", "fykh"}, {"会员姓名：", "fyxm"},  {"会员优惠方式：", "yhfs"}, {"会员卡等级：", "fydj"},
    {"会员积分：", "fyjf"}, {"卡内余额：", "kxhje"}, {"卡内剩余次数：", "ycs"},  {"车辆颜色：", "clys"},
    {"行驶里程：", "xslc"}, {"品牌型号：", "ppxh"},  {"联系电话：", "lxdh"},     {"车牌号码：", "cphm"},
    {"联系地址：", "lxdz"}, {"其它信息：", "qtxx"},  {"会员卡状态：", "sfky"},
};

// A null sum, as SQL gives over no rows or a default ConsumptionTotals holds, shows as an empty
// panel rather than as zero.
QString SumText(const QVariant &v) {
    return v.isNull() ? QString() : FormatGeneral(v.toDouble());
}
}  // namespace

// Returns the text only when some row has exactly that fykh. Empty text skips the query, and an
// empty result counts as no exact match.
QString ExactCard(Tdbhouse &db, const QString &text) {
    if (text.isEmpty()) return {};
    return db.Scalar(QStringLiteral("select fykh from fy_khkhb where fykh= :fykh "), {{"fykh", text}})
        .toString();
}

// Selects the full-text branch of OpenMemberLookup. For example, "ab" always takes the LIKE
// branch, while "abc" takes the full-text branch on a non-server database.
bool UsesContainsIndex(Tdbhouse &db, const QString &text) {
    // Three characters make a trigram.
    return !db.IsServer() && text.size() >= 3;
}

void OpenMemberLookup(TQuery &q, const QString &text) {
    // Every branch selects the same columns, so the picker and PickMember read the same fields
    // whichever query ran.
    static const QString columns = QStringLiteral("select iid,fykh,fyxm,yhfs,fydj,lxdh from fy_khkhb ");
    // No stored text is this long; the engine refuses very long patterns.
    if (text.size() > kSearchTextLength) {
        // An impossible condition opens an empty result with the usual columns, so callers see
        // IsEmpty exactly as for text that matches nothing.
        q.Open(columns + QStringLiteral("where 1=0"));
        return;
    }
    if (UsesContainsIndex(q.Database(), text)) {
        QString phrase = text;
        // Doubling each double quote keeps the whole text one quoted phrase: for example, a"b is
        // matched as "a""b" instead of being read as query syntax.
        phrase.replace(u'"', QStringLiteral("\"\""));
        // The union joins prefix matches on fykh and lxdh with the rowids the full-text table
        // matches; those rowids are taken as fy_khkhb iid values.
        q.Open(
            columns + QStringLiteral(
                          "where iid in (select iid from fy_khkhb where fykh like :prefix escape '\\' union "
                          "select iid from fy_khkhb where lxdh like :prefix escape '\\' union select rowid "
                          "from fy_khkhb_fts where fy_khkhb_fts match :phrase) order by fykh"),
            {{"prefix", LikeLiteral(text) + '%'}, {"phrase", '"' + phrase + '"'}});
        return;
    }
    // Without the full-text index, fykh and lxdh match on prefix while pyzjh and cphm match
    // anywhere. LikeLiteral prepares the text for the escape '\\' clause used by every pattern.
    q.Open(columns + QStringLiteral("where fykh like :prefix escape '\\' or pyzjh like :contains escape '\\' "
                                    "or lxdh like :prefix escape '\\' or "
                                    "cphm like :contains escape '\\' order by fykh"),
           {{"prefix", LikeLiteral(text) + '%'}, {"contains", '%' + LikeLiteral(text) + '%'}});
}

// Returns the message to show, empty when the card may be served. A lost card is refused before
// the expiry date is read.
QString ServingRefusal(Tdbhouse &db, const QString &fykh) {
    if (IsCardLost(db, fykh)) return QStringLiteral("此会员已挂失,不能消费！");
    const QDate yxrq = DateFromText(
        db.Scalar(QStringLiteral("select yxrq from fy_khkhb where fykh= :fykh "), {{"fykh", fykh}})
            .toString());
    // An empty or unreadable yxrq gives an invalid date and so no expiry refusal. The comparison
    // is strict, so a card whose yxrq is today is still served.
    if (yxrq.isValid() && Today() > yxrq) return QStringLiteral("此会员已过有效日期,不能消费！");
    return {};
}

bool AsksMemberPassword(Tdbhouse &db, const QString &fykh) {
    // The walk-in card is never asked for a password; any other card is asked only when its fymm
    // is non-empty.
    if (fykh == kWalkInCard) return false;
    return !db.Scalar(QStringLiteral("select fymm from fy_khkhb where fykh= :fykh "), {{"fykh", fykh}})
                .toString()
                .isEmpty();
}

void OpenConsumptions(TQuery &q, const QString &fykh) {
    // The walk-in card gathers tens of thousands of rows a year: the list reads them as it scrolls.
    // A re-issued card shows the history of the numbers it replaced as well.
    const CardHistory h = CardHistoryOf(q.Database(), fykh, QStringLiteral("drq"));
    // Pages in descending iid: each page takes rows with iid below :after, up to kConsumptionPage
    // of them, and "iid" names the column the next page continues from. h.condition and h.params
    // cover the card and the numbers it replaced.
    q.OpenPaged(QStringLiteral("select iid,pzhm,sj,ysje,ssje,xhcs,sdjf,fkfs,bzsm from fy_xhhzb where %1 "
                               "and iid < :after order by iid desc limit :limit")
                    .arg(h.condition),
                h.params, QStringLiteral("iid"), kConsumptionPage);
}

void OpenConsumptionLines(TQuery &q, const QString &pzhm) {
    // The lines of one voucher, in the order they were entered.
    q.Open(QStringLiteral("select spmc,dj,sl,hjje from fy_xhmxb where pzhm= :pzhm order by iid"),
           {{"pzhm", pzhm}});
}

void OpenRedemptions(TQuery &q, const QString &fykh) {
    const CardHistory h = CardHistoryOf(q.Database(), fykh, QStringLiteral("drq"));
    // Unlike the consumption list, this list is opened whole. The grid shows only some columns,
    // but UndoRedemption reads iid and spmc from the current row.
    q.Open(QStringLiteral("select * from fy_jfdhb where %1 order by iid").arg(h.condition), h.params);
}

ConsumptionTotals ReadConsumptionTotals(Tdbhouse &db, const QString &fykh) {
    // qsum serves only this read and is closed before the function returns.
    TQuery &q = db.qsum;
    const CardHistory h = CardHistoryOf(db, fykh, QStringLiteral("drq"));
    // The aliases are the names read back through Field just below.
    q.Open(QStringLiteral("select sum(ssje) as expr1000,sum(xhcs) as expr1001,sum(sdjf) as expr1002 from "
                          "fy_xhhzb where %1")
               .arg(h.condition),
           h.params);
    // The totals are kept as QVariants, so a card with no rows keeps null sums and RefreshTotals
    // shows blank panels.
    ConsumptionTotals t{q.Field(QStringLiteral("expr1000")), q.Field(QStringLiteral("expr1001")),
                        q.Field(QStringLiteral("expr1002"))};
    q.Close();
    return t;
}

double CountsLeft(Tdbhouse &db, const QString &fykh) {
    return db
        .Scalar(QStringLiteral("select sum(kycs) as expr1000 from fy_csxhxmb_bak where fykh= :fykh "),
                {{"fykh", fykh}})
        .toDouble();
}

// Reads the head row of voucher pzhm. A count payment rebuilds the count voucher from the card and
// its xhcs, and any other payment rebuilds the consumption voucher from pzhm alone.
bool ReprintVoucher(Tdbhouse &db, const QString &pzhm) {
    TQuery &q = db.qed;
    q.Open(QStringLiteral("select fykh,fyxm,fkfs,xhcs from fy_xhhzb where pzhm= :pzhm "), {{"pzhm", pzhm}});
    // This payment type alone decides which layout is printed.
    const bool counts = q.AsString(QStringLiteral("fkfs")) == QStringLiteral("次数");
    Buyer member;
    member.fykh = q.AsString(QStringLiteral("fykh"));
    member.fyxm = q.AsString(QStringLiteral("fyxm"));
    // The fields are copied into locals here, before the query is closed on the next line.
    const CountResult result{pzhm, q.AsFloat(QStringLiteral("xhcs"))};
    q.Close();
    // The print result is returned; the reprint button does not use it.
    return counts ? PrintVoucher(CountVoucherLayout(CountVoucherOf(db, member, result)))
                  : PrintVoucher(ConsumptionVoucherLayout(ConsumptionVoucherOf(db, pzhm)));
}

// ---------------------------------------------------------------------------------------------

TFormxhmm::TFormxhmm(const QString &fykh, QWidget *parent) : QDialog(parent), fykh_(fykh) {
    // Password dialog for the card fykh_; it is accepted only through Confirm.
    setWindowTitle(QStringLiteral("会员密码输入"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("请输入会员密码："), this));
    edPassword = new QLineEdit(this);
    edPassword->setEchoMode(QLineEdit::Password);
    layout->addWidget(edPassword);
    layout->addWidget(
        new QLabel(QStringLiteral("提示：会员密码不区分大小写；示例数据的会员都没有设置密码。"), this));
    AddOkBackRow(layout, this, &btnOk, &btnCancel);
    btnCancel->setText(QStringLiteral("取消"));
    // With auto-default off, Enter in the password field reaches Confirm through ChainEnter
    // instead of pressing whichever button holds focus.
    for (QPushButton *b : {btnOk, btnCancel}) b->setAutoDefault(false);
    ChainEnter({edPassword}, [this] { Confirm(); });
    OnClick(btnOk, [this] { Confirm(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    edPassword->setFocus();
}

void TFormxhmm::Confirm() {
    // A wrong password keeps the dialog open with the text selected for retyping. Only a match
    // accepts the dialog.
    if (!MemberPasswordMatches(*dbhouse, fykh_, edPassword->text())) {
        ShowMessage(QStringLiteral("密码输入不对！"));
        edPassword->selectAll();
        edPassword->setFocus();
        return;
    }
    accept();
}

// ---------------------------------------------------------------------------------------------

TFormfykh::TFormfykh(QWidget *parent) : QWidget(parent) {
    // The member box is built first because the consumption tab links edLookup to its grid with
    // DownIntoGrid. The history and lines boxes share the height 3 to 1.
    setWindowTitle(QStringLiteral("会员消费"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(BuildMember());
    layout->addWidget(BuildHistory(), 3);
    layout->addWidget(BuildLines(), 1);
    AddFunctionKeys();
    // Clear leaves buyer_ empty and the list queries closed, so the screen opens with no card.
    Clear();
    edLookup->setFocus();
}

TFormfykh::~TFormfykh() {
    // The screen's shared queries are closed only while the database object still exists; qsum and
    // qed are already closed by the functions that use them.
    if (!dbhouse) return;
    for (TQuery *q : {&dbhouse->qfygl, &dbhouse->qxhhz, &dbhouse->qxhmx, &dbhouse->qsjts, &dbhouse->qdhcx})
        q->Close();
}

// The counter's buttons answer their function keys wherever the focus is on the screen, the
// buttons of a tab not in view as well.
void TFormfykh::AddFunctionKeys() {
    const std::pair<Qt::Key, QPushButton *> keys[] = {
        {Qt::Key_F2, btnNewConsumption}, {Qt::Key_F3, btnCountConsumption}, {Qt::Key_F4, btnAmountReversal},
        {Qt::Key_F5, btnCountReversal},  {Qt::Key_F6, btnRedeem},           {Qt::Key_F7, btnReprint}};
    for (const auto &[key, button] : keys) {
        auto *shortcut = new QShortcut(QKeySequence(key), this);
        // WidgetWithChildrenShortcut makes each key work wherever focus sits inside this screen,
        // and click() runs the same handler as a mouse click.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, button, &QPushButton::click);
    }
}

QWidget *TFormfykh::BuildMember() {
    auto *box = new QGroupBox(QStringLiteral("会员卡信息"), this);
    auto *layout = new QVBoxLayout(box);
    auto *lookup = new QHBoxLayout;
    edLookup = new QLineEdit(box);
    // Input stops at the same length that OpenMemberLookup guards against.
    edLookup->setMaxLength(kSearchTextLength);
    ChainEnter({edLookup}, [this] { Lookup(); });
    btnSearch = new QPushButton(QStringLiteral("查询"), box);
    btnBrowse = new QPushButton(QStringLiteral("游览"), box);
    btnAddMember = new QPushButton(QStringLiteral("添加会员"), box);
    btnClear = new QPushButton(QStringLiteral("清除界面信息"), box);
    lookup->addWidget(new QLabel(QStringLiteral("请输入会员卡号或姓名\n或拼音助记符或电话\n或车牌号"), box));
    lookup->addWidget(edLookup, 1);
    for (QPushButton *b : {btnSearch, btnBrowse, btnAddMember, btnClear}) lookup->addWidget(b);
    layout->addLayout(lookup);

    auto *grid = new QGridLayout;
    int i = 0;
    // Fields are laid out four to a row, with each label and its edit side by side: entry i goes
    // to row i/4 and columns (i%4)*2 and (i%4)*2+1. For example, the sixth entry (i=5) lands in
    // row 1, columns 2 and 3.
    for (const auto &[caption, column] : kMemberFields) {
        auto *e = new QLineEdit(box);
        e->setReadOnly(true);
        // Click focus keeps the read-only fields out of the Tab order.
        e->setFocusPolicy(Qt::ClickFocus);
        // fields_ is keyed by column name, so ShowMember fills each edit from the field of the
        // same name.
        fields_.insert(QLatin1String(column), e);
        auto *label = new QLabel(QString::fromUtf8(caption), box);
        grid->addWidget(label, i / 4, (i % 4) * 2);
        grid->addWidget(e, i / 4, (i % 4) * 2 + 1);
        // The card state is kept, not shown.
        if (QLatin1String(column) == QLatin1String("sfky")) {
            label->hide();
            e->hide();
        }
        ++i;
    }
    layout->addLayout(grid);

    OnClick(btnSearch, [this] { Lookup(); });
    OnClick(btnBrowse, [this] { Browse(); });
    OnClick(btnAddMember, [this] { AddMember(); });
    OnClick(btnClear, [this] {
        Clear();
        edLookup->setFocus();
    });
    return box;
}

QWidget *TFormfykh::BuildHistory() {
    auto *box = new QGroupBox(QStringLiteral("会员消费信息"), this);
    auto *layout = new QVBoxLayout(box);
    PageControl1 = new QTabWidget(box);
    PageControl1->addTab(BuildConsumptionTab(), QStringLiteral("消费列表"));
    PageControl1->addTab(BuildRemindersTab(), QStringLiteral("提醒记录"));
    PageControl1->addTab(BuildRedemptionsTab(), QStringLiteral("兑换商品"));
    layout->addWidget(PageControl1);
    // A tab change reloads only the reminder and redemption lists, and only while a card is shown;
    // the consumption list stays as loaded.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] {
        if (!Card().isEmpty()) RunEntry([this] { ReloadTabLists(); });
    });
    return box;
}

QWidget *TFormfykh::BuildConsumptionTab() {
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    // Created before the list, so that Tab meets the buttons first, as they stand on the screen.
    auto *buttons = new QHBoxLayout;
    btnNewConsumption = new QPushButton(QStringLiteral("新增消费(F2)"), page);
    btnCountConsumption = new QPushButton(QStringLiteral("计次消费(F3)"), page);
    btnAmountReversal = new QPushButton(QStringLiteral("金额消费冲正(F4)"), page);
    btnCountReversal = new QPushButton(QStringLiteral("次数消费冲正(F5)"), page);
    btnReprint = new QPushButton(QStringLiteral("补打消费单(F7)"), page);
    for (QPushButton *b :
         {btnNewConsumption, btnCountConsumption, btnAmountReversal, btnCountReversal, btnReprint})
        buttons->addWidget(b);
    buttons->addStretch();
    gridConsumptions = new QTableView(page);
    GridModel *model = BindGrid(gridConsumptions, dbhouse->qxhhz,
                                {{"sj", QStringLiteral("消费时间"), 150},
                                 {"ssje", QStringLiteral("消费金额"), 90},
                                 {"xhcs", QStringLiteral("消费次数"), 80},
                                 {"sdjf", QStringLiteral("所得积分"), 80},
                                 {"fkfs", QStringLiteral("付款方式"), 90},
                                 {"bzsm", QStringLiteral("备注说明"), 200}},
                                false);
    // Rows whose ysje is below zero are drawn red. ysje is read from the query even though it is
    // not a shown column.
    model->SetRowColour([model](int row) {
        return model->Value(row, QStringLiteral("ysje")).toDouble() < 0 ? QColor(Qt::red) : QColor(Qt::black);
    });
    status_ = new QStatusBar(page);
    status_->setSizeGripEnabled(false);
    // Null entries leave empty value panels after each caption; RefreshTotals writes the totals
    // into panels 1, 3 and 5.
    const char *const captions[] = {"金额合计：", nullptr, "次数合计：", nullptr, "积分合计：", nullptr};
    for (int i = 0; i < 6; ++i) {
        panels_[i] = new QLabel(captions[i] ? QString::fromUtf8(captions[i]) : QString(), status_);
        panels_[i]->setMinimumWidth(captions[i] ? 70 : 110);
        status_->addWidget(panels_[i]);
    }
    layout->addLayout(buttons);
    layout->addWidget(gridConsumptions, 1);
    layout->addWidget(status_);

    DownIntoGrid(edLookup, gridConsumptions);
    // Moving the current row of the consumption list reloads the detail lines of that voucher.
    connect(gridConsumptions->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { RunEntry([this] { LoadLines(); }); });
    OnClick(btnNewConsumption, [this] { NewConsumption(EntryMode::Consumption); });
    OnClick(btnCountConsumption, [this] { CountConsumption(false); });
    OnClick(btnCountReversal, [this] { CountConsumption(true); });
    OnClick(btnAmountReversal, [this] { NewConsumption(EntryMode::Reversal); });
    OnClick(btnReprint, [this] {
        // pzhm is taken from the current row even though the grid does not show it; with no
        // current row there is nothing to reprint.
        const QVariant pzhm = CurrentValue(gridConsumptions, QStringLiteral("pzhm"));
        if (pzhm.isNull()) return ShowMessage(QStringLiteral("请先在消费列表中选择要补打的消费！"));
        ReprintVoucher(*dbhouse, pzhm.toString());
    });
    return page;
}

QWidget *TFormfykh::BuildRemindersTab() {
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    gridReminders = new QTableView(page);
    BindGrid(gridReminders, dbhouse->qsjts,
             {{"sjmc", QStringLiteral("名称"), 140},
              {"fyxm", QStringLiteral("会员姓名"), 100},
              {"dqrq", QStringLiteral("到期时间"), 100},
              {"bzsm", QStringLiteral("备注说明"), 240}},
             false);
    btnReminderAdd = new QPushButton(QStringLiteral("添加"), page);
    btnReminderEdit = new QPushButton(QStringLiteral("修改"), page);
    btnReminderDelete = new QPushButton(QStringLiteral("删除"), page);
    layout->addLayout(ButtonRow({btnReminderAdd, btnReminderEdit, btnReminderDelete}, true));
    layout->addWidget(gridReminders, 1);
    OnClick(btnReminderAdd, [this] { AddReminder(); });
    OnClick(btnReminderEdit, [this] { EditReminder(); });
    OnClick(btnReminderDelete, [this] { DeleteReminder(); });
    return page;
}

QWidget *TFormfykh::BuildRedemptionsTab() {
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    gridRedemptions = new QTableView(page);
    BindGrid(gridRedemptions, dbhouse->qdhcx,
             {{"drq", QStringLiteral("兑换日期"), 100},
              {"spmc", QStringLiteral("商品名称"), 160},
              {"dhsl", QStringLiteral("兑换数量"), 80},
              {"dhjf", QStringLiteral("兑换分数"), 80},
              {"xjf", QStringLiteral("剩余积分"), 80}},
             false);
    btnRedeem = new QPushButton(QStringLiteral("新增商品(F6)"), page);
    btnUndoRedemption = new QPushButton(QStringLiteral("删除商品"), page);
    layout->addLayout(ButtonRow({btnRedeem, btnUndoRedemption}, true));
    layout->addWidget(gridRedemptions, 1);
    OnClick(btnRedeem, [this] { Redeem(); });
    OnClick(btnUndoRedemption, [this] { UndoRedemption(); });
    return page;
}

QWidget *TFormfykh::BuildLines() {
    auto *box = new QGroupBox(QStringLiteral("会员消费商品详细列表"), this);
    auto *layout = new QVBoxLayout(box);
    gridLines = new QTableView(box);
    BindGrid(gridLines, dbhouse->qxhmx,
             {{"spmc", QStringLiteral("商品名称"), 200},
              {"dj", QStringLiteral("单价"), 90},
              {"sl", QStringLiteral("数量"), 80},
              {"hjje", QStringLiteral("金额"), 100}},
             false);
    layout->addWidget(gridLines);
    return box;
}

QString TFormfykh::Card() const {
    // Every action uses this as its test for a shown card: an empty number means no card.
    return buyer_.fykh;
}

bool TFormfykh::RequireCard() {
    // Shows kNoCard and returns focus to the search field when no card is shown.
    if (!Card().isEmpty()) return true;
    ShowMessage(kNoCard);
    edLookup->setFocus();
    return false;
}

void TFormfykh::Clear() {
    edLookup->clear();
    for (QLineEdit *e : std::as_const(fields_)) e->clear();
    // Resetting buyer_ makes Card() empty. qfygl is not closed here because each function that
    // opens it closes it.
    buyer_ = {};
    for (TQuery *q : {&dbhouse->qxhhz, &dbhouse->qxhmx, &dbhouse->qsjts, &dbhouse->qdhcx}) q->Close();
}

void TFormfykh::Lookup() {
    // Empty text finds no exact card and then lists every member, since every LIKE pattern reduces
    // to '%'.
    const QString text = edLookup->text();
    // A whole card number (the walk-in's "0000" above all) is served at once, without the
    // picker of every plate and phone that merely contains it.
    QString chosen = ExactCard(*dbhouse, text);
    if (chosen.isEmpty()) {
        TQuery &members = dbhouse->qfygl;
        OpenMemberLookup(members, text);
        if (members.IsEmpty()) {
            members.Close();
            ShowMessage(QStringLiteral("没有您需要查询的数据！"));
            return;
        }
        // An empty pick leaves the member already shown, as ShowChosen handles it.
        chosen = PickMember(members);
    }
    ShowChosen(chosen);
}

void TFormfykh::Browse() {
    TQuery &members = dbhouse->qfygl;
    OpenMemberLookup(members, QString());
    // Browse opens the picker on every member.
    ShowChosen(PickMember(members));
}

// Shows the member chosen (an empty choice keeps the one shown), then checks it and loads
// everything of the member now shown, so that no list of another member stays.
void TFormfykh::ShowChosen(const QString &fykh) {
    // ShowMember runs only for a real pick. The check and the reloads always run, so the lists
    // match whoever is on screen.
    if (!fykh.isEmpty()) ShowMember(fykh);
    if (!Checked()) return;
    LoadLists();
    RefreshTotals();
    edLookup->setFocus();
    edLookup->selectAll();
}

// The only match, or the one the operator picks; empty when the picker is left with "返回".
QString TFormfykh::PickMember(TQuery &members) {
    // A single match is taken as row 0 without the picker, and a negative ChosenRow means the
    // picker was left without a choice.
    int row = 0;
    if (members.RecordCount() > 1) {
        TFormhykxx picker(members, this);
        picker.exec();
        row = picker.ChosenRow();
    }
    const QString fykh = row < 0 ? QString() : members.Value(row, QStringLiteral("fykh")).toString();
    // The member list is closed before returning, leaving qfygl free for ShowMember.
    members.Close();
    return fykh;
}

void TFormfykh::ShowMember(const QString &fykh) {
    TQuery &q = dbhouse->qfygl;
    q.Open(QStringLiteral("select * from fy_khkhb where fykh= :fykh "), {{"fykh", fykh}});
    for (auto it = fields_.cbegin(); it != fields_.cend(); ++it) {
        // A card number with no row clears every field and buyer_.
        const QVariant v = q.IsEmpty() ? QVariant() : q.Field(it.key());
        // Double values go through FormatGeneral; all others are shown as their text.
        it.value()->setText(v.typeId() == QMetaType::Double ? FormatGeneral(v.toDouble()) : v.toString());
    }
    buyer_ = q.IsEmpty() ? Buyer{} : BuyerOfRow(q, 0);
    q.Close();
    // The level discounts are read into buyer_ only for a card that was found.
    if (!buyer_.fykh.isEmpty()) ReadLevelDiscounts(*dbhouse, buyer_);
}

bool TFormfykh::Checked() {
    // With no card shown there is nothing to refuse.
    if (Card().isEmpty()) return true;
    const QString refusal = ServingRefusal(*dbhouse, Card());
    if (refusal.isEmpty()) return true;
    // A refused card is taken off the screen entirely before the hint is shown.
    Clear();
    ShowHint(refusal);
    edLookup->setFocus();
    return false;
}

void TFormfykh::LoadLists() {
    // The consumption list is reloaded only here; the two tab lists also reload on a tab change.
    OpenConsumptions(dbhouse->qxhhz, Card());
    ReloadTabLists();
}

void TFormfykh::ReloadTabLists() {
    OpenMemberEvents(dbhouse->qsjts, Card());
    OpenRedemptions(dbhouse->qdhcx, Card());
}

void TFormfykh::LoadLines() {
    const QVariant pzhm = CurrentValue(gridConsumptions, QStringLiteral("pzhm"));
    // With no current voucher, the lines query is closed and the detail grid empties.
    if (pzhm.isNull())
        dbhouse->qxhmx.Close();
    else
        OpenConsumptionLines(dbhouse->qxhmx, pzhm.toString());
}

void TFormfykh::RefreshTotals() {
    // With no card, default totals are used, so all three value panels show blank.
    const ConsumptionTotals t =
        Card().isEmpty() ? ConsumptionTotals{} : ReadConsumptionTotals(*dbhouse, Card());
    panels_[1]->setText(SumText(t.ssje));
    panels_[3]->setText(SumText(t.xhcs));
    panels_[5]->setText(SumText(t.sdjf));
}

bool TFormfykh::PasswordPasses() {
    if (!AsksMemberPassword(*dbhouse, Card())) return true;
    TFormxhmm password(Card(), this);
    // Only an accepted password dialog lets the transaction go on.
    return password.exec() == QDialog::Accepted;
}

void TFormfykh::NewConsumption(EntryMode mode) {
    if (!RequireCard()) return;
    // The work table holds one purchase at a time; lines left by an abandoned one go.
    dbhouse->Exec(QStringLiteral("delete from fy_xhmxlsb"));
    if (!PasswordPasses()) return;
    TFormxzxh entry(buyer_, mode, this);
    entry.exec();
    // After a reversal the totals of the card stay in view; after a sale they go with it.
    if (mode == EntryMode::Reversal) RefreshTotals();
    Clear();
    if (mode == EntryMode::Consumption) RefreshTotals();
    edLookup->setFocus();
}

void TFormfykh::CountConsumption(bool reversal) {
    if (!RequireCard()) return;
    // Only a sale on an ordinary card is refused when no counts are left; reversals and the
    // walk-in card skip the check.
    if (!reversal && Card() != kWalkInCard && CountsLeft(*dbhouse, Card()) <= 0) {
        ShowMessage(QStringLiteral("没有可用次了！"));
        return;
    }
    dbhouse->Exec(QStringLiteral("delete from fy_xhmxlsb"));
    if (!PasswordPasses()) return;
    TFormcsxh window(buyer_, reversal ? CountMode::Reversal : CountMode::Consumption, this);
    window.exec();
    // The totals are refreshed before Clear, so the card's totals stay in the panels.
    RefreshTotals();
    Clear();
    edLookup->setFocus();
}

void TFormfykh::Redeem() {
    if (!RequireCard()) return;
    // Points are the member's value: the password is asked as for every other transaction.
    if (!PasswordPasses()) return;
    // Rows an ended program left for this card held nothing permanent; they go.
    RunEntry([this] { ReleaseRedemptions(*dbhouse, Card()); });
    TFormdhsp window(buyer_, this);
    window.exec();
    Clear();
    // The card is already cleared, so this leaves the total panels blank.
    RefreshTotals();
    edLookup->setFocus();
}

void TFormfykh::UndoRedemption() {
    if (!RequireCard()) return;
    const QVariant iid = CurrentValue(gridRedemptions, QStringLiteral("iid"));
    // Without a selected row, nothing is asked or done.
    if (iid.isNull()) return;
    const QString spmc = CurrentValue(gridRedemptions, QStringLiteral("spmc")).toString();
    if (!AskYesNo(QStringLiteral("您确定要删除兑换商品名称为：") + spmc + QStringLiteral("的记录吗？")))
        return;
    // The leading :: calls the free UndoRedemption of the redemption module, not this member
    // function of the same name.
    RunEntry([&] { ::UndoRedemption(*dbhouse, Card(), iid.toInt()); });
    ShowMember(Card());  // the points came back
    // The card stays shown, and only its reminder and redemption lists are reloaded.
    ReloadTabLists();
}

void TFormfykh::AddMember() {
    // Issuing cards belongs to 会员管理: the counter opens it only for those who hold that.
    if (!MayOpen(QStringLiteral("s_fygl"))) return;
    TFormxzfyk issue(this);
    issue.exec();
    edLookup->setFocus();
}

void TFormfykh::AddReminder() {
    if (!RequireCard()) return;
    TFormxzsjxh event(this);
    event.SetMember(buyer_.fykh, buyer_.fyxm);
    event.exec();
    // The reminder list is reloaded however the dialog ended.
    OpenMemberEvents(dbhouse->qsjts, Card());
}

void TFormfykh::EditReminder() {
    // An empty reminder list returns silently, before the card check.
    if (dbhouse->qsjts.IsEmpty()) return;
    if (!RequireCard()) return;
    TFormxzsjxh event(this);
    event.SetMember(buyer_.fykh, buyer_.fyxm);
    // The editor is seeded from the current row's sjmc, dqrq and bzsm.
    event.SetEvent(CurrentValue(gridReminders, QStringLiteral("sjmc")).toString(),
                   DateFromText(CurrentValue(gridReminders, QStringLiteral("dqrq")).toString()),
                   CurrentValue(gridReminders, QStringLiteral("bzsm")).toString());
    event.exec();
    OpenMemberEvents(dbhouse->qsjts, Card());
}

void TFormfykh::DeleteReminder() {
    if (dbhouse->qsjts.IsEmpty()) return;
    // The list is reloaded only when DeleteMemberEvent reports that it removed the row.
    if (DeleteMemberEvent(*dbhouse, CurrentValue(gridReminders, QStringLiteral("iid")).toInt(),
                          CurrentValue(gridReminders, QStringLiteral("sjmc")).toString()))
        OpenMemberEvents(dbhouse->qsjts, Card());
}
