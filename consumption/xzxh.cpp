#include "consumption/xzxh.h"

#include <cmath>

#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTableView>
#include <QVBoxLayout>

#include "core/Global.h"
#include "core/clock.h"
#include "core/convert.h"
#include "data/dbware.h"
#include "data/serials.h"
#include "settlement/jffsxh.h"
#include "settlement/jffsxhtk.h"
#include "settlement/membercard.h"
#include "ui/entry.h"
#include "ui/grid.h"
#include "ui/helpwindow.h"
#include "ui/keyfilters.h"
#include "ui/messages.h"

namespace {
const QString kService = QStringLiteral("服务类");
const QString kYes = QStringLiteral("是");
const QString kNo = QStringLiteral("否");
// Items without a reminder setting are reminded of after two years.
constexpr int kDefaultReminderDays = 720;

bool IsEnter(QEvent *e) {
    if (e->type() != QEvent::KeyPress) return false;
    const int key = static_cast<QKeyEvent *>(e)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// The catalogue item a line is made of.
struct CatalogueItem {
    QString sslb, spmc, pyzjh;
    double xsdj = 0, jhdj = 0;
};

CatalogueItem ReadItem(Tdbhouse &db, const QString &spmc) {
    TQuery &q = db.qed;
    q.Open(QStringLiteral("select sslb,spmc,pyzjh,xsdj,jhdj from fy_spmcszb where spmc= :spmc order by iid"),
           {{"spmc", spmc}});
    if (q.IsEmpty())
        throw DbError(QStringLiteral("消费信息"), q.Sql(),
                      QStringLiteral("商品") + spmc + QStringLiteral("不存在！"));
    CatalogueItem item{q.AsString(QStringLiteral("sslb")), q.AsString(QStringLiteral("spmc")),
                       q.AsString(QStringLiteral("pyzjh")), q.AsFloat(QStringLiteral("xsdj")),
                       q.AsFloat(QStringLiteral("jhdj"))};
    q.Close();
    return item;
}

// The follow-up reminder a line of the item carries: (date, whether it is reminded of).
std::pair<QDate, bool> ReminderOf(Tdbhouse &db, const QString &spmc, EntryMode mode) {
    const QVariant days =
        mode == EntryMode::Reversal
            ? QVariant()
            : db.Scalar(QStringLiteral("select tsjg from fy_spxhhtsb where spmc= :spmc "), {{"spmc", spmc}});
    if (days.isNull()) return {Today().addDays(kDefaultReminderDays), false};
    return {Today().addDays(qint64(days.toDouble())), true};
}

// A reversal books the items' cost back.
double Cost(double jhdj, double quantity, EntryMode mode) {
    return Cents(jhdj * quantity) * (mode == EntryMode::Reversal ? -1 : 1);
}

// Reads an unsigned number box; a blank box gives `blank`, or is refused when `blank` is NaN.
// Unit prices are money and stay below a billion.
double BoxNumber(QLineEdit *box, const QString &caption, double blank, bool money = false) {
    if (IsBlank(box->text()) && std::isnan(blank))
        throw EntryError(caption + QStringLiteral("必须是数字！"), caption);
    const QString refusal = money ? AmountRefusal(box->text(), caption, NumberSign::Unsigned) : QString();
    if (!refusal.isEmpty()) throw EntryError(refusal, caption);
    return EntryNumber(box->text(), caption, caption, NumberSign::Unsigned, blank);
}
}  // namespace

bool IsService(const QString &sslb) {
    return sslb == kService;
}

void OpenCatalogueSearch(TQuery &q, const QString &text) {
    const QString pattern = '%' + LikeLiteral(text) + '%';
    q.Open(QStringLiteral("select * from fy_spmcszb where spmc like :spmc escape '\\' or pyzjh like :pyzjh "
                          "escape '\\' order by iid"),
           {{"spmc", pattern}, {"pyzjh", pattern}});
}

int AddPurchaseLine(Tdbhouse &db, const Buyer &member, const QString &spmc, double quantity, EntryMode mode) {
    const CatalogueItem item = ReadItem(db, spmc);
    const double zzl = IsService(item.sslb) ? member.fwzk : member.cpzk;
    const auto [tsrq, reminded] = ReminderOf(db, spmc, mode);
    db.Exec(
        QStringLiteral("insert into fy_xhmxlsb(pzhm,fykh,fyxm,spmc,pyzjh,sslb,dj,zzl,sl,zhdj,hjje,cbje,xhcs,"
                       "fkfs,ygxm,ygtcfs,ygtcbl,ygtcje,tsrq,sftsjl,sfcl,drq,sj,czy,cphm,ppxh,yhfs,fydj) "
                       "values(:pzhm,:fykh,:fyxm,:spmc,:pyzjh,:sslb,:dj,:zzl,:sl,:zhdj,:hjje,:cbje,0,'','',"
                       ":ygtcfs,0,0,:tsrq,:sftsjl,:sfcl,:drq,:sj,:czy,:cphm,:ppxh,:yhfs,:fydj)"),
        {{"pzhm", NextSerial(db, SerialKind::Consumption)},
         {"fykh", member.fykh},
         {"fyxm", member.fyxm},
         {"spmc", item.spmc},
         {"pyzjh", item.pyzjh},
         {"sslb", item.sslb},
         {"dj", item.xsdj},
         {"zzl", zzl},
         {"sl", quantity},
         {"zhdj", Cents(item.xsdj * zzl)},
         {"hjje", Cents(item.xsdj * zzl * quantity)},
         {"cbje", Cost(item.jhdj, quantity, mode)},
         {"ygtcfs", QStringLiteral("无提成")},
         {"tsrq", tsrq},
         {"sftsjl", reminded ? kYes : kNo},
         {"sfcl", kNo},
         {"drq", Today()},
         {"sj", Now()},
         {"czy", CurrentOperator},
         {"cphm", member.cphm},
         {"ppxh", member.ppxh},
         {"yhfs", member.yhfs},
         {"fydj", member.fydj}});
    return db.Scalar(QStringLiteral("select last_insert_rowid()")).toInt();
}

void ChangeLineQuantity(Tdbhouse &db, int iid, double quantity, EntryMode mode) {
    TQuery &q = db.qed;
    q.Open(QStringLiteral("select w.dj,w.zzl,w.cbje,s.jhdj from fy_xhmxlsb w left join fy_spmcszb s on "
                          "s.spmc=w.spmc where w.iid= :iid order by s.iid"),
           {{"iid", iid}});
    if (q.IsEmpty()) return;
    const double amount =
        Cents(q.AsFloat(QStringLiteral("dj")) * q.AsFloat(QStringLiteral("zzl")) * quantity);
    // A line whose item left the catalogue keeps its cost.
    const QVariant jhdj = q.Field(QStringLiteral("jhdj"));
    const double cost =
        jhdj.isNull() ? q.AsFloat(QStringLiteral("cbje")) : Cost(jhdj.toDouble(), quantity, mode);
    q.Close();
    db.Exec(QStringLiteral("update fy_xhmxlsb set sl= :sl,hjje= :hjje,cbje= :cbje where iid= :iid "),
            {{"sl", quantity}, {"hjje", amount}, {"cbje", cost}, {"iid", iid}});
}

void ChangeLinePrice(Tdbhouse &db, int iid, double price) {
    TQuery &q = db.qed;
    q.Open(QStringLiteral("select zzl,sl from fy_xhmxlsb where iid= :iid "), {{"iid", iid}});
    if (q.IsEmpty()) return;
    const double zzl = q.AsFloat(QStringLiteral("zzl")), sl = q.AsFloat(QStringLiteral("sl"));
    q.Close();
    db.Exec(QStringLiteral("update fy_xhmxlsb set dj= :dj,zhdj= :zhdj,hjje= :hjje where iid= :iid "),
            {{"dj", price}, {"zhdj", Cents(price * zzl)}, {"hjje", Cents(price * zzl * sl)}, {"iid", iid}});
}

void DeleteLine(Tdbhouse &db, int iid) {
    db.Exec(QStringLiteral("delete from fy_xhmxlsb where iid= :iid "), {{"iid", iid}});
}

void SetServingEmployee(Tdbhouse &db, const QString &ygxm) {
    db.Exec(QStringLiteral("update fy_xhmxlsb set ygxm= :ygxm "), {{"ygxm", ygxm}});
}

double LinesTotal(Tdbhouse &db) {
    return Cents(db.Scalar(QStringLiteral("select sum(hjje) as expr1000 from fy_xhmxlsb")).toDouble());
}

void OpenLines(TQuery &q) {
    q.Open(QStringLiteral("select * from fy_xhmxlsb order by iid"));
}

// ---------------------------------------------------------------------------------------------

TFormdcxhspr::TFormdcxhspr(TQuery &items, QWidget *parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("商品信息"));
    resize(620, 380);
    auto *layout = new QVBoxLayout(this);
    DBGrid1 = new QTableView(this);
    BindGrid(DBGrid1, items,
             {{"spmc", QStringLiteral("商品名称"), 160},
              {"spdw", QStringLiteral("单位"), 50},
              {"xsdj", QStringLiteral("单价"), 70},
              {"spsl", QStringLiteral("数量"), 60},
              {"sslb", QStringLiteral("类别"), 90}});
    layout->addWidget(DBGrid1);
    auto *row = new QHBoxLayout;
    edQuantity = new QLineEdit(QStringLiteral("1"), this);
    edQuantity->setMaximumWidth(100);
    InstallKeyFilter(edQuantity, KeyFilter::UnsignedDecimal);
    row->addWidget(new QLabel(QStringLiteral("消费数量："), this));
    row->addWidget(edQuantity);
    row->addStretch();
    layout->addLayout(row);
    AddOkBackRow(layout, this, &btnOk, &btnBack);
    for (QPushButton *b : {btnOk, btnBack}) b->setAutoDefault(false);
    connect(btnOk, &QPushButton::clicked, this, &TFormdcxhspr::Choose);
    connect(btnBack, &QPushButton::clicked, this, &QDialog::reject);
    connect(DBGrid1, &QTableView::doubleClicked, this, &TFormdcxhspr::Choose);
    ChainEnter({edQuantity}, [this] { Choose(); });
    DBGrid1->installEventFilter(this);
    DBGrid1->setFocus();
}

bool TFormdcxhspr::eventFilter(QObject *watched, QEvent *event) {
    if (watched == DBGrid1 && IsEnter(event)) {
        Choose();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

QString TFormdcxhspr::Quantity() const {
    return edQuantity->text();
}

void TFormdcxhspr::Choose() {
    chosen_ = CurrentRow(DBGrid1);
    if (chosen_ >= 0) accept();
}

// ---------------------------------------------------------------------------------------------

TFormxzxh::TFormxzxh(const Buyer &member, EntryMode mode, QWidget *parent)
    : QDialog(parent), member_(member), mode_(mode) {
    SetHelpEntry(this, QStringLiteral("xzxh"));
    setWindowTitle(mode == EntryMode::Reversal ? QStringLiteral("消费冲正信息") : QStringLiteral("消费信息"));
    resize(800, 600);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(BuildMember());
    layout->addWidget(BuildLines(), 1);
    layout->addWidget(BuildTotals());
    ChainKeys();
    LoadEmployees();
    OpenLines(dbhouse->qxhmxlsb);
    RefreshTotals();
    edSearch->setFocus();
}

TFormxzxh::~TFormxzxh() {
    if (!dbhouse) return;
    dbhouse->qxhmxlsb.Close();
    dbhouse->qdcxhsp.Close();
}

QGroupBox *TFormxzxh::BuildMember() {
    auto *box = new QGroupBox(QStringLiteral("会员卡信息"), this);
    auto *grid = new QGridLayout(box);
    const auto field = [&](const QString &caption, const QString &value, int row, int col) {
        auto *e = new QLineEdit(value, box);
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
        grid->addWidget(new QLabel(caption, box), row, col * 2);
        grid->addWidget(e, row, col * 2 + 1);
        return e;
    };
    edCard = field(QStringLiteral("会员卡号："), member_.fykh, 0, 0);
    edName = field(QStringLiteral("会员姓名："), member_.fyxm, 0, 1);
    edLevel = field(QStringLiteral("会员等级："), member_.fydj, 0, 2);
    edPoints = field(QStringLiteral("会员积分："), FormatGeneral(member_.fyjf), 0, 3);
    edProductDiscount = field(QStringLiteral("产品折扣："), FormatGeneral(member_.cpzk), 1, 0);
    edServiceDiscount = field(QStringLiteral("服务折扣："), FormatGeneral(member_.fwzk), 1, 1);
    edBalance = field(QStringLiteral("卡内余额："), FormatGeneral(member_.kxhje), 1, 2);
    return box;
}

QGroupBox *TFormxzxh::BuildLines() {
    auto *box = new QGroupBox(QStringLiteral("添加详细消费项目"), this);
    auto *layout = new QVBoxLayout(box);
    auto *search = new QHBoxLayout;
    edSearch = new QLineEdit(box);
    edSearch->setMaxLength(kSearchTextLength);
    btnSearch = DialogButton(QStringLiteral("查询"), box);
    search->addWidget(new QLabel(QStringLiteral("请输入商品拼音助记符或名称"), box));
    search->addWidget(edSearch, 1);
    search->addWidget(btnSearch);
    layout->addLayout(search);

    DBGrid1 = new QTableView(box);
    BindGrid(DBGrid1, dbhouse->qxhmxlsb,
             {{"spmc", QStringLiteral("商品名称"), 180},
              {"dj", QStringLiteral("单价"), 80},
              {"zzl", QStringLiteral("打折率"), 70},
              {"sl", QStringLiteral("数量"), 60},
              {"zhdj", QStringLiteral("折后单价"), 80},
              {"hjje", QStringLiteral("金额"), 90}});
    layout->addWidget(DBGrid1, 1);

    auto *change = new QHBoxLayout;
    edQuantity = new QLineEdit(QStringLiteral("1"), box);
    edPrice = new QLineEdit(QStringLiteral("0"), box);
    for (QLineEdit *e : {edQuantity, edPrice}) {
        e->setMaximumWidth(90);
        InstallKeyFilter(e, KeyFilter::UnsignedDecimal);
    }
    btnDelete = DialogButton(QStringLiteral("删除"), box);
    btnSaveQuantity = DialogButton(QStringLiteral("修改数量保存"), box);
    btnSavePrice = DialogButton(QStringLiteral("修改单价保存"), box);
    lbTotal = new QLabel(box);
    lbTotal->setStyleSheet(QStringLiteral("color: blue; font-weight: bold;"));
    change->addWidget(new QLabel(QStringLiteral("修改消费数量"), box));
    change->addWidget(edQuantity);
    change->addWidget(new QLabel(QStringLiteral("修改单价"), box));
    change->addWidget(edPrice);
    for (QPushButton *b : {btnDelete, btnSaveQuantity, btnSavePrice}) change->addWidget(b);
    change->addStretch();
    change->addWidget(new QLabel(QStringLiteral("金额合计："), box));
    change->addWidget(lbTotal);
    layout->addLayout(change);

    OnClick(btnSearch, [this] { Search(); });
    OnClick(btnDelete, [this] { DeleteSelected(); });
    OnClick(btnSaveQuantity, [this] { SaveQuantity(); });
    OnClick(btnSavePrice, [this] { SavePrice(); });
    connect(DBGrid1, &QTableView::clicked, this, &TFormxzxh::LineClicked);
    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        if (DBGrid1->hasFocus()) LineClicked();
    });
    return box;
}

QGroupBox *TFormxzxh::BuildTotals() {
    const bool reversal = mode_ == EntryMode::Reversal;
    auto *box =
        new QGroupBox(reversal ? QStringLiteral("冲正消费及打折") : QStringLiteral("消费合计备注说明"), this);
    auto *layout = new QHBoxLayout(box);
    edAmount = new QLineEdit(box);
    edAmount->setReadOnly(true);
    edAmount->setFocusPolicy(Qt::NoFocus);
    edAmount->setMaximumWidth(100);
    edRemark = new QLineEdit(box);
    cbEmployee = new QComboBox(box);
    cbEmployee->setEditable(true);
    cbEmployee->setMaxVisibleItems(30);
    cbEmployee->setMinimumWidth(120);
    btnSettle = DialogButton(QStringLiteral("收费确定(F12)"), box);
    auto *settle = new QShortcut(QKeySequence(Qt::Key_F12), this);
    connect(settle, &QShortcut::activated, btnSettle, &QPushButton::click);
    btnBack = DialogButton(QStringLiteral("返回"), box);
    layout->addWidget(
        new QLabel(reversal ? QStringLiteral("冲正金额：") : QStringLiteral("消费金额："), box));
    layout->addWidget(edAmount);
    layout->addWidget(new QLabel(QStringLiteral("元"), box));
    layout->addWidget(
        new QLabel(reversal ? QStringLiteral("冲正备注：") : QStringLiteral("消费备注："), box));
    layout->addWidget(edRemark, 1);
    layout->addWidget(new QLabel(QStringLiteral("服务员工"), box));
    layout->addWidget(cbEmployee);
    layout->addWidget(btnSettle);
    layout->addWidget(btnBack);
    OnClick(btnSettle, [this] { Settle(); });
    connect(btnBack, &QPushButton::clicked, this, &QDialog::reject);
    return box;
}

void TFormxzxh::ChainKeys() {
    // A reversal searches only from 查询: Enter in its product box just moves to that button.
    // With the purchase entered, Enter in the emptied product box goes on to the employee.
    if (mode_ == EntryMode::Reversal)
        ChainEnter({edSearch, btnSearch}, [this] {
            if (IsBlank(edSearch->text()) && dbhouse->qxhmxlsb.RecordCount() > 0)
                return cbEmployee->setFocus();
            btnSearch->click();
        });
    else
        ChainEnter({edSearch}, [this] {
            if (IsBlank(edSearch->text()) && dbhouse->qxhmxlsb.RecordCount() > 0)
                return cbEmployee->setFocus();
            Search();
        });
    DownIntoGrid(edSearch, DBGrid1);
    ChainEnter({edQuantity}, [this] { SaveQuantity(); });
    ChainEnter({edPrice}, [this] { SavePrice(); });
    ChainEnter({edRemark, cbEmployee}, [this] { Settle(); });
}

void FillEmployees(Tdbhouse &db, QComboBox *box) {
    TQuery &q = db.qyg;
    q.Open(QStringLiteral("select ygxm from fy_ygb order by ygxm"));
    for (q.First(); !q.Eof(); q.Next()) box->addItem(q.AsString(QStringLiteral("ygxm")));
    q.Close();
    box->setCurrentIndex(-1);
    box->setEditText(QString());
    CompleteByInitials(box);
}

void TFormxzxh::LoadEmployees() {
    FillEmployees(*dbhouse, cbEmployee);
}

void TFormxzxh::Search() {
    TQuery &items = dbhouse->qdcxhsp;
    OpenCatalogueSearch(items, edSearch->text());
    bool added = false;
    if (items.IsEmpty()) {
        ShowMessage(QStringLiteral("没有查询到您需要的数据！"));
    } else if (items.RecordCount() > 1) {
        TFormdcxhspr picker(items, this);
        added = picker.exec() == QDialog::Accepted;
        if (added)
            AddLine(items.Value(picker.ChosenRow(), QStringLiteral("spmc")).toString(), picker.Quantity());
    } else {
        if (IsBlank(edQuantity->text())) edQuantity->setText(QStringLiteral("1"));
        AddLine(items.Value(0, QStringLiteral("spmc")).toString(), edQuantity->text());
        added = true;
    }
    RefreshTotals();
    edSearch->setFocus();
    // An item added leaves the box empty for the next one (Enter there then goes on to the
    // employee); a text that found nothing stays selected to be typed over.
    if (added)
        edSearch->clear();
    else
        edSearch->selectAll();
}

void TFormxzxh::AddLine(const QString &spmc, const QString &quantity) {
    const double sl = EntryNumber(quantity, QStringLiteral("消费数量"), QString(), NumberSign::Unsigned, 1);
    const int iid = AddPurchaseLine(*dbhouse, member_, spmc, sl, mode_);
    Reselect(iid);
}

void TFormxzxh::LineClicked() {
    if (SelectedLine() < 0) return;
    edQuantity->setText(FormatGeneral(CurrentValue(DBGrid1, QStringLiteral("sl")).toDouble()));
    edPrice->setText(FormatGeneral(CurrentValue(DBGrid1, QStringLiteral("dj")).toDouble()));
}

int TFormxzxh::SelectedLine() const {
    const QVariant iid = CurrentValue(DBGrid1, QStringLiteral("iid"));
    return iid.isNull() ? -1 : iid.toInt();
}

void TFormxzxh::Reselect(int iid) {
    OpenLines(dbhouse->qxhmxlsb);
    SelectWhere(DBGrid1, QStringLiteral("iid"), iid);
}

void TFormxzxh::SaveQuantity() {
    const int iid = SelectedLine();
    if (iid < 0) return;
    ChangeLineQuantity(*dbhouse, iid, BoxNumber(edQuantity, QStringLiteral("消费数量"), NAN), mode_);
    Reselect(iid);
    RefreshTotals();
    ShowMessage(QStringLiteral("修改成功！"));
    edQuantity->setText(QStringLiteral("1"));
}

void TFormxzxh::SavePrice() {
    const int iid = SelectedLine();
    if (iid < 0) return;
    if (IsBlank(edPrice->text())) edPrice->setText(QStringLiteral("0"));
    ChangeLinePrice(*dbhouse, iid, BoxNumber(edPrice, QStringLiteral("单价"), 0, true));
    Reselect(iid);
    RefreshTotals();
    ShowMessage(QStringLiteral("修改成功！"));
    edQuantity->setText(QStringLiteral("1"));
    edPrice->setText(QStringLiteral("0"));
}

void TFormxzxh::DeleteSelected() {
    const int iid = SelectedLine();
    if (iid < 0) return;
    DeleteLine(*dbhouse, iid);
    OpenLines(dbhouse->qxhmxlsb);
    RefreshTotals();
}

void TFormxzxh::RefreshTotals() {
    const QString total = FormatGeneral(LinesTotal(*dbhouse));
    lbTotal->setText(total);
    edAmount->setText(total);
}

void TFormxzxh::Settle() {
    if (edAmount->text().isEmpty()) edAmount->setText(QStringLiteral("0"));
    const double due = ReadAmount(edAmount, QStringLiteral("应收金额"), NumberSign::Unsigned);
    const QString employee = ChosenName(cbEmployee);
    if (employee.isEmpty() && !AskYesNo(QStringLiteral("服务员工为空，您确定要保存吗？"))) return;
    SetServingEmployee(*dbhouse, employee);
    const ConsumptionInput in{member_, edRemark->text(), CurrentPointsRule()};
    if (mode_ == EntryMode::Reversal) {
        TFormjffsxhtk settlement(this);
        settlement.SetReversal(in);
        RunSettlementWindow(settlement, due);
    } else {
        TFormjffsxh settlement(this);
        settlement.SetConsumption(in);
        RunSettlementWindow(settlement, due);
    }
    accept();
}

void TFormxzxh::RunSettlementWindow(TFormjffs &settlement, double due) {
    settlement.SetAmountToSettle(due);
    // The walk-in card keeps no balance: its payment starts on cash.
    settlement.SelectMethod(member_.fykh == kWalkInCard ? PayMethod::Cash : PayMethod::StoredValue);
    settlement.exec();
}
