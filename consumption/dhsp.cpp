#include "consumption/dhsp.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QTableView>
#include <QVBoxLayout>

#include "core/Global.h"
#include "core/clock.h"
#include "core/convert.h"
#include "data/dbware.h"
#include "data/schema.h"
#include "settlement/membercard.h"
#include "ui/entry.h"
#include "ui/grid.h"
#include "ui/helpwindow.h"
#include "ui/messages.h"
#include "ui/rightcheck.h"

namespace {
const QString kOperation = QStringLiteral("积分兑换");
const QString kShort = QStringLiteral("该会员积分不够了，不能再对换产品！");

double HeldPoints(Tdbhouse &db, const QString &fykh) {
    return db
        .Scalar(QStringLiteral("select coalesce(sum(dhjf),0) from fy_jfdhlsb where fykh= :fykh "),
                {{"fykh", fykh}})
        .toDouble();
}
}  // namespace

double PointsLeft(Tdbhouse &db, const QString &fykh) {
    const double points =
        db.Scalar(QStringLiteral("select coalesce(fyjf,0) from fy_khkhb where fykh= :fykh "),
                  {{"fykh", fykh}})
            .toDouble();
    return points - HeldPoints(db, fykh);
}

void OpenRedemptionGoods(TQuery &q, const QString &text) {
    q.Open(
        QStringLiteral("select g.iid,g.spmc,coalesce(g.kcsl,0)-coalesce((select sum(w.dhsl) from fy_jfdhlsb "
                       "w where w.spmc=g.spmc),0) as kcsl,g.dhjf from fy_dhspszb g where g.spmc like "
                       ":t||'%' escape '\\' or g.pyzjh like :t||'%' escape '\\' order by g.iid"),
        {{"t", LikeLiteral(text)}});
}

QString SelectRedemption(Tdbhouse &db, const QString &fykh, const QString &fyxm, const QString &spmc) {
    Transaction t(db, kOperation);
    const double p =
        db.Scalar(QStringLiteral(
                      "select coalesce(dhjf,0) from fy_dhspszb where spmc= :spmc order by iid limit 1"),
                  {{"spmc", spmc}})
            .toDouble();
    const double left = PointsLeft(db, fykh) - p;
    if (left < 0) return kShort;
    const int merged = db.Exec(QStringLiteral("update fy_jfdhlsb set dhsl=dhsl+1,dhjf=dhjf+ :p,xjf=xjf- :p "
                                              "where fykh= :fykh and spmc= :spmc "),
                               {{"p", p}, {"fykh", fykh}, {"spmc", spmc}});
    if (merged == 0)
        db.Exec(QStringLiteral("insert into fy_jfdhlsb(fykh,fyxm,spmc,dhsl,dhjf,xjf,drq,sj,czy) "
                               "values(:fykh,:fyxm,:spmc,1,:p,:xjf,:drq,:sj,:czy)"),
                {{"fykh", fykh},
                 {"fyxm", fyxm},
                 {"spmc", spmc},
                 {"p", p},
                 {"xjf", left},
                 {"drq", Today()},
                 {"sj", Now()},
                 {"czy", CurrentOperator}});
    t.commit();
    return {};
}

void RemoveRedemption(Tdbhouse &db, const QString &fykh, const QString &spmc) {
    db.Exec(QStringLiteral("delete from fy_jfdhlsb where fykh= :fykh and spmc= :spmc "),
            {{"fykh", fykh}, {"spmc", spmc}});
}

void ReleaseRedemptions(Tdbhouse &db, const QString &fykh) {
    db.Exec(QStringLiteral("delete from fy_jfdhlsb where fykh= :fykh "), {{"fykh", fykh}});
}

bool SaveRedemption(Tdbhouse &db, const QString &fykh) {
    Transaction t(db, kOperation);
    const double held = HeldPoints(db, fykh);
    if (db.Scalar(QStringLiteral("select count(*) from fy_jfdhlsb where fykh= :fykh "), {{"fykh", fykh}})
            .toInt() == 0)
        return false;
    if (PointsLeft(db, fykh) < 0) throw EntryError(kShort, QString());
    db.Exec(QStringLiteral("update fy_khkhb set fyjf=coalesce(fyjf,0)- :held where fykh= :fykh "),
            {{"held", held}, {"fykh", fykh}});
    db.Exec(
        QStringLiteral("update fy_dhspszb set kcsl=coalesce(kcsl,0)-(select sum(w.dhsl) from fy_jfdhlsb w "
                       "where w.fykh= :fykh and w.spmc=fy_dhspszb.spmc) where spmc in (select spmc from "
                       "fy_jfdhlsb where fykh= :fykh)"),
        {{"fykh", fykh}});
    static const QString copy = [] {
        const QString list = ColumnNames(QStringLiteral("fy_jfdhlsb"), false).join(u',');
        return QStringLiteral(
                   "insert into fy_jfdhb(%1) select %1 from fy_jfdhlsb where fykh= :fykh order by iid")
            .arg(list);
    }();
    db.Exec(copy, {{"fykh", fykh}});
    ReleaseRedemptions(db, fykh);
    t.commit();
    return true;
}

RedemptionVoucher PendingRedemptionVoucher(Tdbhouse &db, const QString &fykh, const QString &fyxm) {
    RedemptionVoucher v{fykh, fyxm, Now().toString(QStringLiteral("yyyy-MM-dd hh:mm")), {}, {}, {}};
    TQuery &q = db.qed;
    q.Open(QStringLiteral("select spmc,dhsl,dhjf from fy_jfdhlsb where fykh= :fykh order by iid"),
           {{"fykh", fykh}});
    for (q.First(); !q.Eof(); q.Next())
        v.lines << RedemptionVoucherLine{q.AsString(QStringLiteral("spmc")),
                                         q.AsFloat(QStringLiteral("dhsl")),
                                         q.AsFloat(QStringLiteral("dhjf"))};
    q.Close();
    v.used = FormatGeneral(HeldPoints(db, fykh));
    v.left = FormatGeneral(PointsLeft(db, fykh));
    return v;
}

void UndoRedemption(Tdbhouse &db, const QString &fykh, int iid) {
    Transaction t(db, kOperation);
    TQuery &q = db.qed;
    q.Open(QStringLiteral("select spmc,dhsl,dhjf from fy_jfdhb where iid= :iid "), {{"iid", iid}});
    if (q.IsEmpty()) throw EntryError(QStringLiteral("该兑换记录已不存在！"), QString());
    const QString spmc = q.AsString(QStringLiteral("spmc"));
    const double dhsl = q.AsFloat(QStringLiteral("dhsl")), dhjf = q.AsFloat(QStringLiteral("dhjf"));
    q.Close();
    // The row may carry a number the card had before a re-issue: the points go to the card now.
    const CardHistory h = CardHistoryOf(db, fykh, QStringLiteral("drq"));
    Params params = h.params;
    params << std::pair{QStringLiteral("iid"), QVariant(iid)};
    if (db.Scalar(QStringLiteral("select count(*) from fy_jfdhb where iid= :iid and %1").arg(h.condition),
                  params)
            .toInt() == 0)
        throw EntryError(QStringLiteral("该兑换记录不是此会员的，不能删除！"), QString());
    db.Exec(QStringLiteral("update fy_dhspszb set kcsl=coalesce(kcsl,0)+ :dhsl where spmc= :spmc "),
            {{"dhsl", dhsl}, {"spmc", spmc}});
    if (db.Exec(QStringLiteral("update fy_khkhb set fyjf=coalesce(fyjf,0)+ :dhjf where fykh= :fykh "),
                {{"dhjf", dhjf}, {"fykh", fykh}}) != 1)
        throw EntryError(QStringLiteral("会员卡号") + fykh + QStringLiteral("不存在！"), QString());
    db.Exec(QStringLiteral("delete from fy_jfdhb where iid= :iid "), {{"iid", iid}});
    t.commit();
}

// ---------------------------------------------------------------------------------------------

TFormdhsp::TFormdhsp(const Buyer &buyer, QWidget *parent)
    : QDialog(parent), fykh_(buyer.fykh), fyxm_(buyer.fyxm) {
    SetHelpEntry(this, QStringLiteral("dhsp"));
    setWindowTitle(QStringLiteral("商品兑换"));
    resize(760, 480);
    goods_ = new TQuery(*dbhouse, QStringLiteral("dhsp goods"));
    chosen_ = new TQuery(*dbhouse, QStringLiteral("dhsp chosen"));
    auto *layout = new QHBoxLayout(this);

    auto *goodsBox = new QGroupBox(QStringLiteral("兑换商品列表"), this);
    auto *goodsLayout = new QVBoxLayout(goodsBox);
    auto *search = new QHBoxLayout;
    edSearch = new QLineEdit(goodsBox);
    edSearch->setMaxLength(kSearchTextLength);
    search->addWidget(new QLabel(QStringLiteral("输入商品名称或助记符："), goodsBox));
    search->addWidget(edSearch, 1);
    goodsLayout->addLayout(search);
    gridGoods = new QTableView(goodsBox);
    BindGrid(gridGoods, *goods_,
             {{"spmc", QStringLiteral("商品名称"), 110},
              {"kcsl", QStringLiteral("库存数量"), 70},
              {"dhjf", QStringLiteral("兑换积分"), 70}});
    goodsLayout->addWidget(gridGoods, 1);
    layout->addWidget(goodsBox, 1);

    auto *middle = new QVBoxLayout;
    btnChoose = DialogButton(QStringLiteral("选择》"), this);
    btnRemove = DialogButton(QStringLiteral("《删除"), this);
    middle->addStretch();
    middle->addWidget(btnChoose);
    middle->addWidget(btnRemove);
    middle->addStretch();
    layout->addLayout(middle);

    auto *chosenBox = new QGroupBox(QStringLiteral("已选择商品"), this);
    auto *chosenLayout = new QVBoxLayout(chosenBox);
    gridChosen = new QTableView(chosenBox);
    BindGrid(gridChosen, *chosen_,
             {{"spmc", QStringLiteral("商品名称"), 110},
              {"dhsl", QStringLiteral("兑换数量"), 70},
              {"dhjf", QStringLiteral("兑换积分"), 70}});
    chosenLayout->addWidget(gridChosen, 1);
    lbPointsLeft = new QLabel(chosenBox);
    chosenLayout->addWidget(lbPointsLeft);
    btnSave = DialogButton(QStringLiteral("保存"), chosenBox);
    btnCancel = DialogButton(QStringLiteral("取消"), chosenBox);
    chosenLayout->addLayout(ButtonRow({btnSave, btnCancel}));
    layout->addWidget(chosenBox, 1);

    OnClick(btnChoose, [this] { Choose(); });
    OnClick(btnRemove, [this] { Remove(); });
    OnClick(btnSave, [this] { Save(); });
    OnClick(btnCancel, [this] { reject(); });
    connect(edSearch, &QLineEdit::textChanged, this, [this] { Reload(); });
    ChainEnter({edSearch}, [this] { Choose(); });
    DownIntoGrid(edSearch, gridGoods);
    Reload();
    edSearch->setFocus();
}

TFormdhsp::~TFormdhsp() {
    delete goods_;
    delete chosen_;
}

void TFormdhsp::Reload() {
    const QVariant chosen = CurrentValue(gridGoods, QStringLiteral("spmc"));
    OpenRedemptionGoods(*goods_, edSearch->text());
    chosen_->Open(QStringLiteral("select iid,spmc,dhsl,dhjf from fy_jfdhlsb where fykh= :fykh order by iid"),
                  {{"fykh", fykh_}});
    if (!chosen.isNull()) SelectWhere(gridGoods, QStringLiteral("spmc"), chosen);
    lbPointsLeft->setText(QStringLiteral("会员剩余积分：") + FormatGeneral(PointsLeft(*dbhouse, fykh_)));
}

void TFormdhsp::Choose() {
    const QVariant spmc = CurrentValue(gridGoods, QStringLiteral("spmc"));
    if (spmc.isNull()) return;
    RunEntry([&] { RefuseIf(SelectRedemption(*dbhouse, fykh_, fyxm_, spmc.toString())); });
    Reload();
}

void TFormdhsp::Remove() {
    const QVariant spmc = CurrentValue(gridChosen, QStringLiteral("spmc"));
    if (spmc.isNull()) return;
    RunEntry([&] { RemoveRedemption(*dbhouse, fykh_, spmc.toString()); });
    Reload();
}

void TFormdhsp::Save() {
    bool stored = false;
    RedemptionVoucher voucher;
    if (!RunEntry([&] {
            voucher = PendingRedemptionVoucher(*dbhouse, fykh_, fyxm_);
            RequireRightOf(this);
            stored = SaveRedemption(*dbhouse, fykh_);
        }) ||
        !stored)
        return;
    saved_ = true;
    PrintVoucher(RedemptionVoucherLayout(voucher));
    accept();
}

void TFormdhsp::reject() {
    if (!saved_) RunEntry([this] { ReleaseRedemptions(*dbhouse, fykh_); });
    QDialog::reject();
}
