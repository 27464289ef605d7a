#include "cards/jcxf.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include "cards/xzfwcs.h"
#include "core/clock.h"
#include "core/convert.h"
#include "core/pinyin.h"
#include "data/dbware.h"
#include "settlement/jffs1.h"
#include "settlement/membercard.h"
#include "ui/entry.h"
#include "ui/grid.h"
#include "ui/helpwindow.h"
#include "ui/messages.h"

namespace {
const QList<GridColumn> kCountColumns = {
    {"fwmc", QStringLiteral("服务名称"), 120},   {"bcjf", QStringLiteral("本次交费"), 80},
    {"kycs", QStringLiteral("可用次数"), 70},    {"jfrq", QStringLiteral("交费日期"), 90},
    {"pyzjh", QStringLiteral("拼音助记符"), 80},
};

void AddToBalance(Tdbhouse &db, const QString &fykh, const QString &fyxm, const TQuery &basket, int row) {
    const QString fwmc = basket.Value(row, QStringLiteral("fwmc")).toString();
    // No row gives an invalid value; a row whose fee is empty a null one.
    const QVariant heldFee =
        db.Scalar(QStringLiteral("select bcjf from fy_csxhxmb_bak where fykh= :fykh and fwmc= :fwmc "),
                  {{"fykh", fykh}, {"fwmc", fwmc}});
    const double fee = basket.Value(row, QStringLiteral("bcjf")).toDouble();
    const Params values{{"pyzjh", PinyinInitials(fwmc)},
                        {"kycs", basket.Value(row, QStringLiteral("kycs")).toDouble()},
                        {"bcjf", RoundTo(2, heldFee.toDouble() + fee)},
                        {"jfrq", basket.Value(row, QStringLiteral("jfrq"))},
                        {"fykh", fykh},
                        {"fwmc", fwmc}};
    if (heldFee.isValid()) {
        db.Exec(QStringLiteral(
                    "update  fy_csxhxmb_bak set pyzjh= :pyzjh,kycs=kycs+ :kycs,bcjf= :bcjf,jfrq= :jfrq "
                    "where fykh= :fykh and fwmc= :fwmc "),
                values);
        return;
    }
    Params insert = values;
    insert << std::pair<QString, QVariant>{"fyxm", fyxm};
    db.Exec(QStringLiteral("insert into fy_csxhxmb_bak(fykh,fyxm,fwmc,pyzjh,kycs,bcjf,jfrq) "
                           "values(:fykh,:fyxm,:fwmc,:pyzjh,:kycs,:bcjf,:jfrq)"),
            insert);
}
}  // namespace

CountTopUpResult TopUpCounts(Tdbhouse &db, const CountTopUpInput &in, const Payment &payment) {
    const QString &fykh = in.fykh;
    Transaction t(db, QStringLiteral("计次续费"));
    const MemberRow member = ReadMember(db, fykh, QStringLiteral("计次续费"));
    CountTopUpResult result;
    result.balance = member.kxhje;
    result.countsBefore = member.ycs;
    result.countsSold = SumBasket(db, fykh).counts;

    TQuery &basket = db.qcsxh;
    basket.Open(QStringLiteral("select * from fy_csxhxmb where fykh= :fykh "), {{"fykh", fykh}});
    for (int i = 0; i < basket.RecordCount(); ++i) AddToBalance(db, fykh, member.fyxm, basket, i);
    basket.Close();

    WriteBasketCounts(db, {.jylsh = payment.jylsh,
                           .fykh = fykh,
                           .fyxm = member.fyxm,
                           .fydj = member.fydj,
                           .lb = QStringLiteral("计次充值")});
    WriteMoneyIn(db,
                 {member, payment.sfje, QString(), QStringLiteral("计次充值"), member.kxhje, member.kxhje},
                 payment);
    db.Exec(QStringLiteral("update fy_khkhb set ycs= ycs+ :ycs where fykh= :fykh "),
            {{"ycs", result.countsSold}, {"fykh", fykh}});
    db.Exec(QStringLiteral("delete from fy_csxhxmb where fykh= :fykh "), {{"fykh", fykh}});
    t.commit();
    return result;
}

TFormjcxf::TFormjcxf(const QString &fykh, const QString &fyxm, const QString &yhfs, QWidget *parent)
    : QDialog(parent), fykh_(fykh), fyxm_(fyxm) {
    SetHelpEntry(this, QStringLiteral("jcxf"));
    setWindowTitle(QStringLiteral("计次续费"));
    resize(640, 440);
    auto *layout = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    PageControl1->addTab(BuildBalancesTab(), QStringLiteral("该会员计次消费情况"));
    PageControl1->addTab(BuildBasketTab(), QStringLiteral("添加新的计次项目"));
    layout->addWidget(PageControl1);
    edCard->setText(fykh);
    edName->setText(fyxm);
    edScheme->setText(yhfs);
    connect(PageControl1, &QTabWidget::currentChanged, this, &TFormjcxf::Reload);
    Reload();
}

TFormjcxf::~TFormjcxf() {
    if (!dbhouse) return;
    dbhouse->qxcsls.Close();
    dbhouse->qxcs.Close();
}

QWidget *TFormjcxf::BuildBalancesTab() {
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    auto *form = new QFormLayout;
    edCard = new QLineEdit(page);
    edName = new QLineEdit(page);
    edScheme = new QLineEdit(page);
    for (QLineEdit *e : {edCard, edName, edScheme}) e->setReadOnly(true);
    edScheme->hide();
    form->addRow(QStringLiteral("会员卡号"), edCard);
    form->addRow(QStringLiteral("会员姓名"), edName);
    layout->addLayout(form);
    layout->addWidget(new QLabel(QStringLiteral("该会员已经存在的计次项目"), page));
    gridBalances = new QTableView(page);
    BindGrid(gridBalances, dbhouse->qxcs, kCountColumns);
    layout->addWidget(gridBalances);
    btnNewItem = new QPushButton(QStringLiteral("添加新的计次项目"), page);
    layout->addWidget(btnNewItem, 0, Qt::AlignRight);
    connect(btnNewItem, &QPushButton::clicked, this, [this] { PageControl1->setCurrentIndex(1); });
    return page;
}

QWidget *TFormjcxf::BuildBasketTab() {
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    auto *hint = new QLabel(QStringLiteral("提示：新增新增后请点“保存”按钮"), page);
    hint->setStyleSheet(QStringLiteral("color: red"));
    layout->addWidget(hint);
    btnAdd = new QPushButton(QStringLiteral("新增"), page);
    btnEdit = new QPushButton(QStringLiteral("修改"), page);
    btnDelete = new QPushButton(QStringLiteral("删除"), page);
    btnSave = new QPushButton(QStringLiteral("保存"), page);
    layout->addLayout(ButtonRow({btnAdd, btnEdit, btnDelete, btnSave}, true));
    gridBasket = new QTableView(page);
    BindGrid(gridBasket, dbhouse->qxcsls, kCountColumns);
    layout->addWidget(gridBasket);
    OnClick(btnAdd, [this] { AddItem(); });
    OnClick(btnEdit, [this] { EditItem(); });
    OnClick(btnDelete, [this] { DeleteItem(); });
    OnClick(btnSave, [this] { Save(); });
    return page;
}

void TFormjcxf::Reload() {
    dbhouse->qxcs.Open(QStringLiteral("select * from fy_csxhxmb_bak where fykh= :fykh "), {{"fykh", fykh_}});
    dbhouse->qxcsls.Open(QStringLiteral("select * from fy_csxhxmb where fykh= :fykh "), {{"fykh", fykh_}});
}

void TFormjcxf::AddItem() {
    TFormxzfwcs dialog(BasketKind::TopUp, fykh_, fyxm_, this);
    dialog.exec();
    Reload();
}

void TFormjcxf::EditItem() {
    const int row = CurrentRow(gridBasket);
    if (row < 0) return;
    TQuery &q = dbhouse->qxcsls;
    TFormxzfwcs dialog(BasketKind::TopUp, fykh_, fyxm_, this);
    dialog.SetEditing(q.Value(row, QStringLiteral("fwmc")).toString(),
                      FormatGeneral(q.Value(row, QStringLiteral("kycs")).toDouble()),
                      FormatGeneral(q.Value(row, QStringLiteral("bcjf")).toDouble()));
    dialog.exec();
    Reload();
}

void TFormjcxf::DeleteItem() {
    const int row = CurrentRow(gridBasket);
    if (row < 0) return;
    const QString fwmc = dbhouse->qxcsls.Value(row, QStringLiteral("fwmc")).toString();
    if (!AskYesNo(QStringLiteral("您确定要删除名称为：") + fwmc + QStringLiteral("的记录吗？"))) return;
    dbhouse->Exec(QStringLiteral("delete from fy_csxhxmb where fwmc= :fwmc "), {{"fwmc", fwmc}});
    Reload();
}

void TFormjcxf::Save() {
    if (dbhouse->qxcsls.IsEmpty()) return;
    const BasketTotals totals = SumBasket(*dbhouse, fykh_);
    const MemberRow member = ReadMember(*dbhouse, fykh_, QStringLiteral("计次续费"));
    TFormjffs1 settlement(this);
    settlement.SetMember(fykh_, fyxm_);
    settlement.SetDueAll(totals.fee);
    settlement.SetReceiptSource({0, QString(), totals.counts, member.ycs});
    settlement.SetOperation([this](Tdbhouse &db, const Payment &p) { TopUpCounts(db, {fykh_}, p); });
    settlement.exec();
    accept();
}
