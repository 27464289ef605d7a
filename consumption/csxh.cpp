#include "consumption/csxh.h"

#include <cmath>
#include <limits>

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "consumption/xzxh.h"
#include "core/Global.h"
#include "core/clock.h"
#include "core/convert.h"
#include "data/dbware.h"
#include "data/serials.h"
#include "settlement/jffsxh.h"
#include "settlement/membercard.h"
#include "settlement/scpz.h"
#include "ui/entry.h"
#include "ui/grid.h"
#include "ui/helpwindow.h"
#include "ui/keyfilters.h"
#include "ui/messages.h"
#include "ui/rightcheck.h"

namespace {
const QString kOperation = QStringLiteral("次数消费");
const QString kNo = QStringLiteral("否");
}  // namespace

void OpenCountsShown(TQuery &q, const QString &fykh) {
    // The walk-in card keeps no counts, so its uses hold nothing.
    q.Open(
        QStringLiteral("select b.fwmc,coalesce(b.kycs,0)-case when b.fykh= :walkin then 0 else "
                       "coalesce((select sum(w.xhcs) from fy_xhmxlsb w where w.spmc=b.fwmc),0) end as kycs "
                       "from fy_csxhxmb_bak b where b.fykh= :fykh order by b.iid"),
        {{"walkin", kWalkInCard}, {"fykh", fykh}});
}

QList<CountService> CountsShown(Tdbhouse &db, const QString &fykh) {
    TQuery q(db, QStringLiteral("counts"));
    OpenCountsShown(q, fykh);
    QList<CountService> services;
    for (q.First(); !q.Eof(); q.Next())
        services << CountService{q.AsString(QStringLiteral("fwmc")), q.AsFloat(QStringLiteral("kycs"))};
    return services;
}

QString CountQuantityRefusal(const QString &text, double shown, CountMode mode, double *quantity) {
    double q = 0;
    if (!ParseAmount(text, &q) || q < 1 || q != std::floor(q) || q > 1e9)
        return QStringLiteral("消费次数必须是数字！");
    if (mode == CountMode::Consumption && q > shown) return QStringLiteral("没有可用次了！");
    *quantity = q;
    return {};
}

void AddCountLine(Tdbhouse &db, const Buyer &m, const QString &fwmc, double quantity, CountMode mode,
                  const QString &ygxm) {
    const double q = mode == CountMode::Reversal ? -quantity : quantity;
    Transaction t(db, kOperation);
    const int merged =
        db.Exec(QStringLiteral("update fy_xhmxlsb set sl=sl+ :q,xhcs=xhcs+ :q where spmc= :spmc "),
                {{"q", q}, {"spmc", fwmc}});
    if (merged == 0) {
        db.Exec(QStringLiteral(
                    "insert into fy_xhmxlsb(pzhm,fykh,fyxm,spmc,pyzjh,sslb,dj,zzl,sl,zhdj,hjje,xhcs,"
                    "fkfs,ygxm,ygtcfs,ygtcbl,ygtcje,tsrq,sftsjl,sfcl,drq,sj,czy,cphm,ppxh,yhfs,fydj) "
                    "select :pzhm,:fykh,:fyxm,fwmc,pyzjh,sslb,0,0,:q,0,0,:q,'',:ygxm,:ygtcfs,0,0,:tsrq,"
                    ":no,:no,:drq,:sj,:czy,:cphm,:ppxh,:yhfs,:fydj from fy_csxhxmb_bak where fykh= :fykh "
                    "and fwmc= :spmc order by iid limit 1"),
                {{"pzhm", NextSerial(db, SerialKind::Consumption)},
                 {"fykh", m.fykh},
                 {"fyxm", m.fyxm},
                 {"q", q},
                 {"ygxm", ygxm},
                 {"ygtcfs", QStringLiteral("无提成")},
                 {"tsrq", Today().addDays(720)},
                 {"no", kNo},
                 {"drq", Today()},
                 {"sj", Now()},
                 {"czy", CurrentOperator},
                 {"cphm", m.cphm},
                 {"ppxh", m.ppxh},
                 {"yhfs", m.yhfs},
                 {"fydj", m.fydj},
                 {"spmc", fwmc}});
    }
    t.commit();
}

void DeleteCountLines(Tdbhouse &db, const QString &spmc) {
    db.Exec(QStringLiteral("delete from fy_xhmxlsb where spmc= :spmc "), {{"spmc", spmc}});
}

CountResult ConfirmCounts(Tdbhouse &db, const Buyer &m, const QString &bzsm) {
    Transaction t(db, kOperation);
    if (db.Scalar(QStringLiteral("select count(*) from fy_xhmxlsb")).toInt() == 0) return {};
    CountResult r;
    r.pzhm = NextSerial(db, SerialKind::Consumption);
    r.total = db.Scalar(QStringLiteral("select sum(xhcs) from fy_xhmxlsb")).toDouble();
    // Read again under the write lock: another counter may have used the counts meanwhile.
    if (m.fykh != kWalkInCard &&
        db.Scalar(
              QStringLiteral("select count(*) from fy_xhmxlsb w where w.xhcs>0 and w.xhcs>coalesce((select "
                             "sum(b.kycs) from fy_csxhxmb_bak b where b.fykh= :fykh and b.fwmc=w.spmc),0)"),
              {{"fykh", m.fykh}})
                .toInt() > 0)
        throw EntryError(QStringLiteral("没有可用次了！"), QString());
    CopyLines(db, r.pzhm);
    db.Exec(QStringLiteral("insert into fy_xhhzb(pzhm,fykh,fyxm,ysje,ssje,fkfs,xsje,ckje,xykje,djjfkje,sdjf,"
                           "xhcs,drq,sj,bzsm,czy,cphm,ppxh,yhfs,fydj) values(:pzhm,:fykh,:fyxm,0,0,:fkfs,0,0,"
                           "0,0,0,:xhcs,:drq,:sj,:bzsm,:czy,:cphm,:ppxh,:yhfs,:fydj)"),
            {{"pzhm", r.pzhm},
             {"fykh", m.fykh},
             {"fyxm", m.fyxm},
             {"fkfs", QStringLiteral("次数")},
             {"xhcs", r.total},
             {"drq", Today()},
             {"sj", Now()},
             {"bzsm", bzsm},
             {"czy", CurrentOperator},
             {"cphm", m.cphm},
             {"ppxh", m.ppxh},
             {"yhfs", m.yhfs},
             {"fydj", m.fydj}});
    // The walk-in card keeps no counts: its lines are for the record only.
    if (m.fykh != kWalkInCard) {
        db.Exec(QStringLiteral("update fy_csxhxmb_bak set kycs=coalesce(kycs,0)-(select sum(w.xhcs) from "
                               "fy_xhmxlsb w where w.spmc=fy_csxhxmb_bak.fwmc) where fykh= :fykh and fwmc in "
                               "(select spmc from fy_xhmxlsb)"),
                {{"fykh", m.fykh}});
        db.Exec(QStringLiteral("update fy_khkhb set ycs=coalesce(ycs,0)- :t where fykh= :fykh "),
                {{"t", r.total}, {"fykh", m.fykh}});
    }
    db.Exec(QStringLiteral("delete from fy_xhmxlsb"));
    t.commit();
    return r;
}

CountVoucher CountVoucherOf(Tdbhouse &db, const Buyer &m, const CountResult &r) {
    CountVoucher v;
    v.czpzh = r.pzhm;
    v.khkh = m.fykh;
    v.khmc = m.fyxm;
    v.czrq = Today().toString(QStringLiteral("yy-MM-dd"));
    v.bccz = FormatGeneral(r.total);
    v.yye = FormatGeneral(
        db.Scalar(QStringLiteral("select ycs from fy_khkhb where fykh= :fykh "), {{"fykh", m.fykh}})
            .toDouble());
    return v;
}

CountVoucher PendingCountVoucher(Tdbhouse &db, const Buyer &m) {
    const double held = db.Scalar(QStringLiteral("select coalesce(sum(xhcs),0) from fy_xhmxlsb")).toDouble();
    CountVoucher v;
    v.czpzh = NextSerial(db, SerialKind::Consumption);
    v.khkh = m.fykh;
    v.khmc = m.fyxm;
    v.czrq = Today().toString(QStringLiteral("yy-MM-dd"));
    v.bccz = FormatGeneral(held);
    v.yye = FormatGeneral(
        db.Scalar(QStringLiteral("select ycs from fy_khkhb where fykh= :fykh "), {{"fykh", m.fykh}})
            .toDouble() -
        held);
    return v;
}

// ---------------------------------------------------------------------------------------------

TFormcsxh::TFormcsxh(const Buyer &member, CountMode mode, QWidget *parent)
    : QDialog(parent), member_(member), mode_(mode) {
    SetHelpEntry(this, QStringLiteral("csxh"));
    const bool reversal = mode == CountMode::Reversal;
    setWindowTitle(reversal ? QStringLiteral("次数消费冲正") : QStringLiteral("次数消费"));
    resize(760, 520);
    services_ = new TQuery(*dbhouse, QStringLiteral("csxh services"));
    lines_ = new TQuery(*dbhouse, QStringLiteral("csxh lines"));
    auto *layout = new QVBoxLayout(this);
    QStringList help = {QStringLiteral("提示：无卡用户可用次数不参与计算，记录消费明细用！")};
    if (!reversal)
        help = QStringList{QStringLiteral(
                   "先点中左边列表一行记录，再点“添加”按钮，要删除添加的记录，则先选择右边"
                   "的一行记录，再点“删除”按钮！")}
               << help << QStringLiteral("数据选择好后，点“确定”按钮(先选择服务员工)再点添加按钮！");
    for (const QString &line : help) layout->addWidget(new QLabel(line, this));

    auto *box =
        new QGroupBox(reversal ? QStringLiteral("会员次数消费冲正") : QStringLiteral("会员次数消费"), this);
    auto *grid = new QGridLayout(box);
    const auto field = [&](const QString &caption, const QString &value, int row, int col, bool readOnly) {
        auto *e = new QLineEdit(value, box);
        e->setReadOnly(readOnly);
        if (readOnly) e->setFocusPolicy(Qt::NoFocus);
        grid->addWidget(new QLabel(caption, box), row, col * 2);
        grid->addWidget(e, row, col * 2 + 1);
        return e;
    };
    edQuantity = field(QStringLiteral("消费次数："), QStringLiteral("1"), 0, 0, false);
    InstallKeyFilter(edQuantity, KeyFilter::UnsignedDecimal);
    edCard = field(QStringLiteral("会员卡号："), member.fykh, 0, 1, true);
    edName = field(QStringLiteral("会员姓名："), member.fyxm, 0, 2, true);
    edPlate = field(QStringLiteral("车牌号："), member.cphm, 1, 0, true);
    edRemark = field(QStringLiteral("备注说明："), QString(), 1, 1, false);
    cbEmployee = new QComboBox(box);
    cbEmployee->setEditable(true);
    FillEmployees(*dbhouse, cbEmployee);
    grid->addWidget(new QLabel(QStringLiteral("服务员工："), box), 1, 4);
    grid->addWidget(cbEmployee, 1, 5);
    layout->addWidget(box);

    auto *lists = new QHBoxLayout;
    gridServices = new QTableView(this);
    BindGrid(gridServices, *services_,
             {{"fwmc", QStringLiteral("服务名称"), 160}, {"kycs", QStringLiteral("可用次数"), 80}});
    gridLines = new QTableView(this);
    BindGrid(gridLines, *lines_,
             {{"spmc", QStringLiteral("服务名称"), 160}, {"xhcs", QStringLiteral("消费次数"), 80}});
    auto *middle = new QVBoxLayout;
    btnAdd = DialogButton(QStringLiteral("添加》"), this);
    btnDelete = DialogButton(QStringLiteral("《删除"), this);
    middle->addStretch();
    middle->addWidget(btnAdd);
    middle->addWidget(btnDelete);
    middle->addStretch();
    lists->addWidget(gridServices, 1);
    lists->addLayout(middle);
    lists->addWidget(gridLines, 1);
    layout->addLayout(lists, 1);
    auto *buttons = new QHBoxLayout;
    btnOk = DialogButton(QStringLiteral("确定"), this);
    btnCancel = DialogButton(QStringLiteral("取消"), this);
    buttons->addStretch();
    if (!reversal) {
        btnPrint = DialogButton(QStringLiteral("打印次数消费"), this);
        buttons->addWidget(btnPrint);
        OnClick(btnPrint,
                [this] { PreviewVoucher(CountVoucherLayout(PendingCountVoucher(*dbhouse, member_))); });
    }
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);

    // Tab follows the screen: the services, the buttons between the lists, the uses held.
    QList<QWidget *> order{edQuantity, edRemark, cbEmployee, gridServices, btnAdd, btnDelete, gridLines};
    if (btnPrint) order << btnPrint;
    order << btnOk << btnCancel;
    for (qsizetype i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);

    SetVoucherPrinter([](const CountVoucher &v) { PrintVoucher(CountVoucherLayout(v)); });
    OnClick(btnAdd, [this] { Add(); });
    OnClick(btnDelete, [this] { Delete(); });
    OnClick(btnOk, [this] { Confirm(); });
    OnClick(btnCancel, [this] { reject(); });
    ChainEnter({edQuantity}, [this] { Add(); });
    ChainEnter({gridServices}, [this] { Add(); });
    DownIntoGrid(edQuantity, gridServices);
    // The employee is chosen before adding, so Enter there confirms only once uses are held.
    ChainEnter({edRemark, cbEmployee}, [this] {
        if (lines_->RecordCount() > 0)
            Confirm();
        else
            edQuantity->setFocus();
    });
    Reload();
    edQuantity->setFocus();
    edQuantity->selectAll();
}

TFormcsxh::~TFormcsxh() {
    delete services_;
    delete lines_;
}

void TFormcsxh::Reload() {
    const QVariant chosen = CurrentValue(gridServices, QStringLiteral("fwmc"));
    OpenCountsShown(*services_, member_.fykh);
    lines_->Open(QStringLiteral("select iid,spmc,xhcs from fy_xhmxlsb order by iid"));
    if (!chosen.isNull()) SelectWhere(gridServices, QStringLiteral("fwmc"), chosen);
}

void TFormcsxh::Add() {
    const QVariant fwmc = CurrentValue(gridServices, QStringLiteral("fwmc"));
    const double shown = CurrentValue(gridServices, QStringLiteral("kycs")).toDouble();
    if (fwmc.isNull() || IsBlank(edQuantity->text())) return;
    // The walk-in card's uses are recorded, not counted: nothing limits them.
    const bool walkIn = member_.fykh == kWalkInCard;
    if (mode_ == CountMode::Consumption && shown <= 0 && !walkIn) return;
    double quantity = 0;
    const QString refusal = CountQuantityRefusal(
        edQuantity->text(), walkIn ? std::numeric_limits<double>::infinity() : shown, mode_, &quantity);
    RefuseIf(refusal, edQuantity);
    AddCountLine(*dbhouse, member_, fwmc.toString(), quantity, mode_, ChosenName(cbEmployee));
    Reload();
}

void TFormcsxh::Delete() {
    const QVariant spmc = CurrentValue(gridLines, QStringLiteral("spmc"));
    if (spmc.isNull()) return;
    if (!AskYesNo(QStringLiteral("您确定要删除服务名称为：") + spmc.toString() + QStringLiteral("记录吗？")))
        return;
    RunEntry([&] { DeleteCountLines(*dbhouse, spmc.toString()); });
    Reload();
}

void TFormcsxh::Confirm() {
    CountResult r;
    if (!RunEntry([&] {
            RequireRightOf(this);
            r = ConfirmCounts(*dbhouse, member_, edRemark->text());
        }))
        return;
    confirmed_ = true;
    // Asked after the commit, so the voucher carries the stored serial and the counts now left.
    if (mode_ == CountMode::Consumption && !r.pzhm.isEmpty() &&
        AskYesNo(QStringLiteral("您是否需要打印次报表")) && printVoucher_)
        printVoucher_(CountVoucherOf(*dbhouse, member_, r));
    accept();
}

void TFormcsxh::reject() {
    if (!confirmed_) RunEntry([] { dbhouse->Exec(QStringLiteral("delete from fy_xhmxlsb")); });
    QDialog::reject();
}
