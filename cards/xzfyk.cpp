#include "cards/xzfyk.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "cards/membercard.h"
#include "consumption/jffsbk.h"
#include "consumption/scpz.h"
#include "core/Global.h"
#include "core/clock.h"
#include "core/convert.h"
#include "core/passwordhash.h"
#include "core/pinyin.h"
#include "data/dbware.h"
#include "data/schema.h"
#include "reminders/xzsj.h"
#include "ui/datebutton.h"
#include "ui/entry.h"
#include "ui/grid.h"
#include "ui/keyfilters.h"
#include "ui/messages.h"

namespace {
const QString kOperation = QStringLiteral("办卡");

bool CardExists(Tdbhouse &db, const QString &fykh) {
    return db.Scalar(QStringLiteral("select count(*) as expr1001 from fy_khkhb where fykh= :fykh "),
                     {{"fykh", fykh}})
               .toInt() > 0;
}

// The basket carries the card number typed when each item was added; the balances take the
// number actually saved.
void KeepCountItems(Tdbhouse &db, const IssueInput &in) {
    db.Exec(QStringLiteral("update fy_csxhxmb set fykh= :fykh,fyxm= :fyxm "),
            {{"fykh", in.fykh}, {"fyxm", in.fyxm}});
    const QString columns = ColumnNames(QStringLiteral("fy_csxhxmb"), false).join(',');
    db.Exec(QStringLiteral("insert into fy_csxhxmb_bak(%1) select %1 from fy_csxhxmb ").arg(columns));
}

// The description decides whether the member takes part in conversion, so it is the stored
// one of the scheme named, not what the window last showed.
QString SchemeDescription(Tdbhouse &db, const QString &yhfs) {
    const QVariant yhsm =
        db.Scalar(QStringLiteral("select yhsm from fy_yhfsszb where yhmc= :yhmc "), {{"yhmc", yhfs}});
    return yhsm.isNull() ? QStringLiteral("") : yhsm.toString();  // no such scheme: an empty description
}

void InsertMember(Tdbhouse &db, const IssueInput &in, const QString &yhfssm) {
    db.Exec(
        QStringLiteral(
            "insert into fy_khkhb(fykh,fyxm,fydj,fymm,fyzk,yhfs,ckje,kxhje,fyjf,yxrq,sfky,sfzzsj,bzsm,"
            "cphm,csrq,dwzy,lxdh,xslc,email,ppxh,clys,lxdz,qtxx,drq,sj,pyzjh,yhfssm) values(:fykh,:fyxm,"
            ":fydj,:fymm,:fyzk,:yhfs,:ckje,:kxhje,:fyjf,:yxrq,:sfky,:sfzzsj,:bzsm,:cphm,:csrq,:dwzy,:lxdh,"
            ":xslc,:email,:ppxh,:clys,:lxdz,:qtxx,:drq,:sj,:pyzjh,:yhfssm)"),
        {{"fykh", in.fykh},
         {"fyxm", in.fyxm},
         {"fydj", in.fydj},
         {"fymm", in.fymm},
         {"fyzk", in.fyzk},
         {"yhfs", in.yhfs},
         {"ckje", RoundTo(2, in.ckje)},
         {"kxhje", RoundTo(2, in.kxhje)},
         {"fyjf", in.fyjf},
         {"yxrq", in.yxrq.isValid() ? QVariant(in.yxrq) : QVariant()},
         {"sfky", QStringLiteral("是")},
         {"sfzzsj", QStringLiteral("是")},
         {"bzsm", in.bzsm},
         {"cphm", in.cphm},
         {"csrq", in.csrq},
         {"dwzy", in.dwzy},
         {"lxdh", in.lxdh},
         {"xslc", in.xslc.isEmpty() ? QStringLiteral("0") : in.xslc},
         {"email", in.email},
         {"ppxh", in.ppxh},
         {"clys", in.clys},
         {"lxdz", in.lxdz},
         {"qtxx", in.qtxx},
         {"drq", in.drq},
         {"sj", Now()},
         {"pyzjh", PinyinInitials(in.fyxm)},
         {"yhfssm", yhfssm}});
}

QString Fixed2(double v) {
    return QString::number(v, 'f', 2);
}
}  // namespace

QString IssueRefusal(Tdbhouse &db, const IssueInput &in) {
    if (db.Scalar(QStringLiteral("select count(*) as expr1001 from fy_zzszb where jbmc= :jbmc "),
                  {{"jbmc", in.fydj}})
            .toInt() == 0)
        return QStringLiteral("会员等级不能为空！");
    if (CardExists(db, in.fykh)) return QStringLiteral("存在相同会员卡号不能保存！");
    return {};
}

QString IssueRemark(const Payment &payment, double countFee) {
    QString remark = QStringLiteral("办卡充值") + FormatGeneral(payment.sfje) + QStringLiteral("元");
    if (countFee == 0) return remark;
    const bool counted = payment.method == PayMethod::Cash || payment.method == PayMethod::Mobile;
    return remark + (counted ? QStringLiteral("包括次数充值") : QStringLiteral("消费收费")) +
           FormatGeneral(countFee) + QStringLiteral("元");
}

void IssueCard(Tdbhouse &db, const IssueInput &in, const Payment &payment) {
    Transaction t(db, kOperation);
    if (CardExists(db, in.fykh))
        throw DbError(kOperation, QString(), QStringLiteral("存在相同会员卡号不能保存！"));
    const BasketTotals counts = SumBasket(db);
    KeepCountItems(db, in);
    const QString yhfssm = SchemeDescription(db, in.yhfs);
    const MemberRow member{in.fykh, in.fyxm, in.fydj, in.yhfs, yhfssm, in.cphm, in.ppxh, 0, 0};
    WriteMoneyIn(
        db, {member, in.kxhje, IssueRemark(payment, counts.fee), QStringLiteral("办卡充值"), 0, payment.sfje},
        payment);
    InsertMember(db, in, yhfssm);
    if (counts.counts != 0)
        db.Exec(QStringLiteral("update fy_khkhb set ycs=ycs+ :ycs where fykh= :fykh "),
                {{"ycs", counts.counts}, {"fykh", in.fykh}});
    EmptyBasket(db);
    db.Exec(QStringLiteral("insert into fy_gsb(fykh,fyxm,gsbz,gsrq) values(:fykh,:fyxm,:gsbz,:gsrq)"),
            {{"fykh", in.fykh}, {"fyxm", in.fyxm}, {"gsbz", QStringLiteral("否")}, {"gsrq", QString("")}});
    t.commit();
}

IssueVoucher IssueVoucherOf(const IssueInput &in, const BasketTotals &counts) {
    IssueVoucher v;
    v.kh = in.fykh;
    v.ckr = in.fyxm;
    v.bkrq = in.drq.toString(QStringLiteral("yy-MM-dd"));
    v.jbr = CurrentOperator;
    v.cxx = Fixed2(in.ckje);
    v.cxd = AmountInWords(Fixed2(in.ckje));
    v.gzxx = Fixed2(in.kxhje);
    v.gzdx = AmountInWords(Fixed2(in.kxhje));
    if (counts.fee != 0)
        v.qcs = QStringLiteral("计次收费：") + Fixed2(counts.fee) + QStringLiteral("可用次数：") +
                FormatGeneral(counts.counts);
    return v;
}

// ---------------------------------------------------------------------------------------------

TFormxzfyk::TFormxzfyk(QWidget *parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("会员卡信息"));
    resize(720, 560);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(BuildMain());
    PageControl1 = new QTabWidget(this);
    PageControl1->addTab(BuildDetails(), QStringLiteral("详细信息"));
    PageControl1->addTab(BuildReminders(), QStringLiteral("到期提醒"));
    PageControl1->addTab(BuildCounts(), QStringLiteral("该会员的计次项目"));
    layout->addWidget(PageControl1, 1);
    auto *note =
        new QLabel(QStringLiteral("提示：如果会员卡只作为次数卡用，请在储值金额和可消费金额栏输入0，消费次数"
                                  "项目添加好后，请点击“保存”按钮！"),
                   this);
    note->setWordWrap(true);
    note->setStyleSheet(QStringLiteral("color: red"));
    layout->addWidget(note);
    auto *buttons = new QHBoxLayout;
    btnPrint = DialogButton(QStringLiteral("打印会员信息"), this);
    btnSave = DialogButton(QStringLiteral("保存"), this);
    btnBack = DialogButton(QStringLiteral("返回"), this);
    buttons->addStretch();
    for (QPushButton *b : {btnPrint, btnSave, btnBack}) buttons->addWidget(b);
    layout->addLayout(buttons);

    const auto guarded = [this](void (TFormxzfyk::*action)()) {
        return [this, action] {
            try {
                (this->*action)();
            } catch (const DbError &e) {
                ShowError(e.UserText());
            }
        };
    };
    connect(btnSave, &QPushButton::clicked, this, guarded(&TFormxzfyk::Save));
    connect(btnPrint, &QPushButton::clicked, this, guarded(&TFormxzfyk::Print));
    connect(btnBack, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnReminderAdd, &QPushButton::clicked, this, guarded(&TFormxzfyk::AddReminder));
    connect(btnReminderEdit, &QPushButton::clicked, this, guarded(&TFormxzfyk::EditReminder));
    connect(btnReminderDelete, &QPushButton::clicked, this, guarded(&TFormxzfyk::DeleteReminder));
    connect(btnCountAdd, &QPushButton::clicked, this, guarded(&TFormxzfyk::AddCount));
    connect(btnCountEdit, &QPushButton::clicked, this, guarded(&TFormxzfyk::EditCount));
    connect(btnCountDelete, &QPushButton::clicked, this, guarded(&TFormxzfyk::DeleteCount));
    connect(cbLevel, &QComboBox::currentTextChanged, this, guarded(&TFormxzfyk::LevelChosen));
    connect(cbScheme, &QComboBox::currentTextChanged, this, guarded(&TFormxzfyk::SchemeChosen));
    connect(edDeposit, &QLineEdit::editingFinished, this, guarded(&TFormxzfyk::ProposeSpendable));
    connect(edBirthday, &QLineEdit::editingFinished, this, &TFormxzfyk::BirthdayLeft);
    connect(ckValidUntil, &QCheckBox::toggled, this, [this](bool on) {
        edValidUntil->setReadOnly(!on);
        if (!on) edValidUntil->clear();
    });
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] {
        try {
            ReloadReminders();
            ReloadCounts(true);
        } catch (const DbError &e) {
            ShowError(e.UserText());
        }
    });
    ChainEnter();
    try {
        EmptyBasket(*dbhouse);
        Reset();
    } catch (const DbError &e) {
        ShowError(e.UserText());
    }
}

TFormxzfyk::~TFormxzfyk() {
    if (!dbhouse) return;
    dbhouse->qts.Close();
    dbhouse->qxcsls.Close();
}

QWidget *TFormxzfyk::BuildMain() {
    auto *page = new QWidget(this);
    auto *grid = new QGridLayout(page);
    const auto edit = [&](const QString &caption, int row, int column) {
        auto *e = new QLineEdit(page);
        grid->addWidget(new QLabel(caption, page), row, column);
        grid->addWidget(e, row, column + 1);
        return e;
    };
    const auto combo = [&](const QString &caption, int row, int column) {
        auto *c = new QComboBox(page);
        c->setEditable(true);
        grid->addWidget(new QLabel(caption, page), row, column);
        grid->addWidget(c, row, column + 1);
        return c;
    };
    edCard = edit(QStringLiteral("会员卡号"), 0, 0);
    edName = edit(QStringLiteral("会员姓名"), 0, 2);
    cbLevel = combo(QStringLiteral("会员等级"), 1, 0);
    edPassword = edit(QStringLiteral("会员密码"), 1, 2);
    edConfirm = edit(QStringLiteral("确认密码"), 2, 2);
    edPassword->setEchoMode(QLineEdit::Password);
    edConfirm->setEchoMode(QLineEdit::Password);
    edDiscount = edit(QStringLiteral("会员折扣"), 2, 0);
    edDiscount->setReadOnly(true);
    edDiscount->setPlaceholderText(QStringLiteral("0.8为打八折"));
    cbScheme = combo(QStringLiteral("优惠方式"), 3, 0);
    lbScheme = new QLabel(QStringLiteral("..."), page);
    grid->addWidget(lbScheme, 3, 2, 1, 2);
    edDeposit = edit(QStringLiteral("储值金额"), 4, 0);
    edSpendable = edit(QStringLiteral("可消费金额"), 4, 2);
    for (QLineEdit *e : {edDeposit, edSpendable}) InstallKeyFilter(e, KeyFilter::UnsignedDecimalEsc);
    auto *amountNote =
        new QLabel(QStringLiteral("提示：如果只作为计次卡的话，储值金额和可消费金额都写0"), page);
    amountNote->setStyleSheet(QStringLiteral("color: red"));
    grid->addWidget(amountNote, 5, 0, 1, 4);
    edPoints = edit(QStringLiteral("会员积分"), 6, 0);
    InstallKeyFilter(edPoints, KeyFilter::UnsignedDecimalEsc);
    ckValidUntil = new QCheckBox(QStringLiteral("有效日期到"), page);
    edValidUntil = new QLineEdit(page);
    edValidUntil->setReadOnly(true);
    grid->addWidget(ckValidUntil, 6, 2);
    grid->addWidget(edValidUntil, 6, 3);
    edRemark = edit(QStringLiteral("备注"), 7, 0);
    grid->addWidget(AttachDatePicker(edValidUntil, edRemark), 6, 4);
    return page;
}

QWidget *TFormxzfyk::BuildDetails() {
    auto *page = new QWidget(this);
    auto *grid = new QGridLayout(page);
    const auto edit = [&](const QString &caption, int row, int column) {
        auto *e = new QLineEdit(page);
        grid->addWidget(new QLabel(caption, page), row, column);
        grid->addWidget(e, row, column + 1);
        return e;
    };
    edPlate = edit(QStringLiteral("车牌号"), 0, 0);
    edBirthday = edit(QStringLiteral("出生日期"), 0, 2);
    edBirthday->setPlaceholderText(QStringLiteral("(格式如03-09)"));
    grid->addWidget(new QLabel(QStringLiteral("(生日:3月9号)"), page), 1, 3);
    edEmployer = edit(QStringLiteral("单位职业"), 1, 0);
    edPhone = edit(QStringLiteral("联系电话"), 2, 0);
    edMileage = edit(QStringLiteral("行驶里程"), 2, 2);
    edEmail = edit(QStringLiteral("邮箱地址"), 3, 0);
    edBrand = edit(QStringLiteral("车辆品牌"), 3, 2);
    cbColour = new QComboBox(page);
    cbColour->setEditable(true);
    cbColour->addItems({"黑色", "深红色", "绿色", "橄榄色", "藏青色", "紫色", "青色", "灰色", "银色", "红色",
                        "浅绿色", "黄色", "蓝色", "紫红色", "白色"});
    grid->addWidget(new QLabel(QStringLiteral("车辆颜色"), page), 4, 0);
    grid->addWidget(cbColour, 4, 1);
    edAddress = edit(QStringLiteral("联系地址"), 4, 2);
    edOther = edit(QStringLiteral("其它信息"), 5, 0);
    edJoined = edit(QStringLiteral("加入日期"), 5, 2);
    grid->addWidget(AttachDatePicker(edJoined), 5, 4);
    grid->setRowStretch(6, 1);
    return page;
}

namespace {
// A tab holding three buttons over a list, the shape of the reminder and count tabs.
QWidget *ListTab(QWidget *parent, const QStringList &captions, QPushButton **buttons, QTableView **grid) {
    auto *page = new QWidget(parent);
    auto *layout = new QVBoxLayout(page);
    auto *row = new QHBoxLayout;
    for (int i = 0; i < captions.size(); ++i) {
        buttons[i] = DialogButton(captions[i], page);
        row->addWidget(buttons[i]);
    }
    row->addStretch();
    layout->addLayout(row);
    *grid = new QTableView(page);
    layout->addWidget(*grid);
    return page;
}
}  // namespace

QWidget *TFormxzfyk::BuildReminders() {
    QPushButton *b[3];
    QWidget *page = ListTab(this, {QStringLiteral("添加"), QStringLiteral("修改"), QStringLiteral("删除")}, b,
                            &gridReminders);
    btnReminderAdd = b[0];
    btnReminderEdit = b[1];
    btnReminderDelete = b[2];
    BindGrid(gridReminders, dbhouse->qts,
             {{"sjmc", QStringLiteral("名称"), 140},
              {"dqrq", QStringLiteral("到期时间"), 100},
              {"bzsm", QStringLiteral("备注说明"), 220}},
             false);
    return page;
}

QWidget *TFormxzfyk::BuildCounts() {
    QPushButton *b[3];
    QWidget *page = ListTab(this, {QStringLiteral("新增"), QStringLiteral("修改"), QStringLiteral("删除")}, b,
                            &gridCounts);
    btnCountAdd = b[0];
    btnCountEdit = b[1];
    btnCountDelete = b[2];
    BindGrid(gridCounts, dbhouse->qxcsls,
             {{"fwmc", QStringLiteral("服务名称"), 140},
              {"bcjf", QStringLiteral("交费金额"), 90},
              {"kycs", QStringLiteral("可用次数"), 80},
              {"jfrq", QStringLiteral("交费日期"), 100}},
             false);
    return page;
}

void TFormxzfyk::ChainEnter() {
    ::ChainEnter({edCard,      edName,   cbLevel,  edPassword, edConfirm,  edDiscount, cbScheme, edDeposit,
                  edSpendable, edPoints, edRemark, edPlate,    edBirthday, edEmployer, edPhone,  edMileage,
                  edEmail,     edBrand,  cbColour, edAddress,  edOther,    edJoined},
                 [this] { Save(); });
}

void TFormxzfyk::Reset() {
    const auto fill = [](QComboBox *combo, const QString &sql, const QString &field) {
        TQuery &q = dbhouse->qfydj;
        q.Open(sql);
        combo->blockSignals(true);
        combo->clear();
        for (int i = 0; i < q.RecordCount(); ++i) combo->addItem(q.Value(i, field).toString());
        combo->setCurrentText(QString());
        combo->blockSignals(false);
        q.Close();
    };
    fill(cbLevel, QStringLiteral("select jbmc from fy_zzszb order by iid"), QStringLiteral("jbmc"));
    fill(cbScheme, QStringLiteral("select yhmc from fy_yhfsszb order by iid"), QStringLiteral("yhmc"));
    for (QLineEdit *e : findChildren<QLineEdit *>()) {
        if (e == cbLevel->lineEdit() || e == cbScheme->lineEdit()) continue;
        e->clear();
    }
    cbColour->setCurrentText(QString());
    lbScheme->setText(QStringLiteral("..."));
    ckValidUntil->setChecked(false);
    edJoined->setText(DateText(Today()));
    ReloadReminders();
    ReloadCounts(true);
}

void TFormxzfyk::LevelChosen() {
    const QVariant fwzk = dbhouse->Scalar(QStringLiteral("select fwzk from fy_zzszb where jbmc= :jbmc "),
                                          {{"jbmc", cbLevel->currentText()}});
    edDiscount->setText(fwzk.isNull() ? QString() : FormatGeneral(fwzk.toDouble()));
}

void TFormxzfyk::SchemeChosen() {
    // The label shows what the save will store; a typed name that is no scheme has none.
    lbScheme->setText(SchemeDescription(*dbhouse, cbScheme->currentText()));
}

void TFormxzfyk::ProposeSpendable() {
    double deposit = 0;
    if (cbScheme->currentText().isEmpty() || !ParseAmount(edDeposit->text(), &deposit)) return;
    const QVariant factor = dbhouse->Scalar(QStringLiteral("select ckyhl from fy_yhfsszb where yhmc= :yhmc "),
                                            {{"yhmc", cbScheme->currentText()}});
    if (!factor.isNull()) edSpendable->setText(FormatGeneral(RoundTo(2, deposit * factor.toDouble())));
}

void TFormxzfyk::BirthdayLeft() {
    if (edBirthday->text().isEmpty() || edBirthday->text().size() == 5) return;
    edBirthday->clear();
    ShowMessage(QStringLiteral("生日格式不对，格式如下：月-日 03-20"));
}

bool TFormxzfyk::ReadForm(IssueInput *in) {
    if (IsBlank(edCard->text())) return Refuse(edCard, QStringLiteral("会员卡号不能为空！"));
    if (IsBlank(cbLevel->currentText())) return Refuse(cbLevel, QStringLiteral("会员等级不能为空！"));
    if (edPassword->text() != edConfirm->text())
        return Refuse(edPassword, QStringLiteral("会员密码和确认密码不能为空！"));
    if (IsBlank(edDeposit->text())) return Refuse(edDeposit, QStringLiteral("储值金额不能为空！"));
    if (IsBlank(edSpendable->text())) return Refuse(edSpendable, QStringLiteral("可消费金额不能为空！"));
    if (IsBlank(edPoints->text())) edPoints->setText(QStringLiteral("0"));
    if (!ReadAmount(edDeposit, QStringLiteral("储值金额"), NumberSign::Unsigned, &in->ckje) ||
        !ReadAmount(edSpendable, QStringLiteral("可消费金额"), NumberSign::Unsigned, &in->kxhje) ||
        !ReadNumber(edPoints, QStringLiteral("会员积分"), NumberSign::Unsigned, &in->fyjf))
        return false;
    in->drq = DateFromText(edJoined->text());
    if (!in->drq.isValid()) return Refuse(edJoined, QStringLiteral("加入日期不是正确的日期！"));
    if (ckValidUntil->isChecked() && !IsBlank(edValidUntil->text())) {
        in->yxrq = DateFromText(edValidUntil->text());
        if (!in->yxrq.isValid()) return Refuse(edValidUntil, QStringLiteral("有效日期不是正确的日期！"));
    }
    ParseAmount(edDiscount->text(), &in->fyzk);
    in->fykh = edCard->text();
    in->fyxm = edName->text();
    in->fydj = cbLevel->currentText();
    in->fymm = HashMemberPassword(edConfirm->text());
    in->yhfs = cbScheme->currentText();
    in->bzsm = edRemark->text();
    in->cphm = edPlate->text();
    in->csrq = edBirthday->text();
    in->dwzy = edEmployer->text();
    in->lxdh = edPhone->text();
    in->xslc = IsBlank(edMileage->text()) ? QStringLiteral("0") : edMileage->text();
    in->email = edEmail->text();
    in->ppxh = edBrand->text();
    in->clys = cbColour->currentText();
    in->lxdz = edAddress->text();
    in->qtxx = edOther->text();
    return true;
}

void TFormxzfyk::Save() {
    IssueInput in;
    if (!ReadForm(&in)) return;
    const QString refusal = IssueRefusal(*dbhouse, in);
    if (!refusal.isEmpty()) {
        ShowMessage(refusal);
        (refusal.startsWith(QStringLiteral("会员等级")) ? static_cast<QWidget *>(cbLevel) : edCard)
            ->setFocus();
        return;
    }
    const BasketTotals counts = SumBasket(*dbhouse);
    TFormjffsbk settlement(this);
    settlement.SetMember(in.fykh, in.fyxm);
    settlement.SetAmountToSettle(FormatGeneral(in.ckje + counts.fee));
    settlement.SetOperation([in](Tdbhouse &db, const Payment &p) { IssueCard(db, in, p); });
    settlement.exec();
    if (!settlement.Confirmed()) return;
    Reset();
    emit cardIssued();
    edCard->setFocus();
}

void TFormxzfyk::Print() {
    IssueInput in;
    if (!ReadForm(&in)) return;
    const VoucherLayout layout = IssueVoucherLayout(IssueVoucherOf(in, SumBasket(*dbhouse)));
    for (int i = 0; i < ShopParams.dyfs; ++i) PreviewVoucher(layout);
}

void TFormxzfyk::ReloadReminders() {
    OpenMemberEvents(dbhouse->qts, edCard->text());
}

void TFormxzfyk::ReloadCounts(bool ofCard) {
    if (ofCard)
        dbhouse->qxcsls.Open(QStringLiteral("select * from fy_csxhxmb where fykh= :fykh  order by iid "),
                             {{"fykh", edCard->text()}});
    else
        dbhouse->qxcsls.Open(QStringLiteral("select * from fy_csxhxmb order by iid "));
}

bool TFormxzfyk::CardTyped() {
    return !IsBlank(edCard->text()) || Refuse(edCard, QStringLiteral("会员卡号不能为空！"));
}

void TFormxzfyk::AddReminder() {
    if (!CardTyped()) return;
    TFormxzsj dialog(this);
    dialog.SetMember(edCard->text(), edName->text());
    dialog.exec();
    ReloadReminders();
}

void TFormxzfyk::EditReminder() {
    if (!CardTyped()) return;
    const int row = CurrentRow(gridReminders);
    if (row < 0) return;
    TQuery &q = dbhouse->qts;
    TFormxzsj dialog(this);
    dialog.SetMember(edCard->text(), edName->text());
    dialog.SetEvent(q.Value(row, QStringLiteral("sjmc")).toString(),
                    DateFromText(q.Value(row, QStringLiteral("dqrq")).toString()),
                    q.Value(row, QStringLiteral("bzsm")).toString());
    dialog.exec();
    ReloadReminders();
}

void TFormxzfyk::DeleteReminder() {
    const int row = CurrentRow(gridReminders);
    if (row < 0) return;
    TQuery &q = dbhouse->qts;
    if (DeleteMemberEvent(*dbhouse, q.Value(row, QStringLiteral("iid")).toInt(),
                          q.Value(row, QStringLiteral("sjmc")).toString()))
        ReloadReminders();
}

void TFormxzfyk::AddCount() {
    if (!CardTyped()) return;
    TFormxzfwcs dialog(BasketKind::Issue, edCard->text(), edName->text(), this);
    dialog.exec();
    ReloadCounts(false);
}

void TFormxzfyk::EditCount() {
    if (!CardTyped()) return;
    const int row = CurrentRow(gridCounts);
    if (row < 0) return;
    TQuery &q = dbhouse->qxcsls;
    TFormxzfwcs dialog(BasketKind::Issue, edCard->text(), edName->text(), this);
    dialog.SetEditing(q.Value(row, QStringLiteral("fwmc")).toString(),
                      FormatGeneral(q.Value(row, QStringLiteral("kycs")).toDouble()),
                      FormatGeneral(q.Value(row, QStringLiteral("bcjf")).toDouble()));
    dialog.exec();
    ReloadCounts(false);
}

void TFormxzfyk::DeleteCount() {
    const int row = CurrentRow(gridCounts);
    if (row < 0) return;
    TQuery &q = dbhouse->qxcsls;
    if (!AskYesNo(QStringLiteral("您确定要删除名称为：") + q.Value(row, QStringLiteral("fwmc")).toString() +
                  QStringLiteral("的记录吗？")))
        return;
    dbhouse->Exec(QStringLiteral("delete from fy_csxhxmb where iid= :iid "),
                  {{"iid", q.Value(row, QStringLiteral("iid"))}});
    ReloadCounts(false);
}
