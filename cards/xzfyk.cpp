/*
 * Issues a new member card together with its count items. The count items are staged in the basket
 * through TFormxzfwcs and listed in a grid bound to the shared qxcsls query. Save reads and checks
 * the form, totals the basket, and opens the settlement dialog for the deposit plus the count fee.
 * It hands that dialog IssueCard, which performs every write inside the settlement's transaction
 * and ends by emptying the basket. The basket is emptied when the form opens, and the form is
 * reset only after a confirmed payment. Print builds a voucher from the same reading of the form
 * without saving anything.
 */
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

#include "core/Global.h"
#include "core/clock.h"
#include "core/convert.h"
#include "core/passwordhash.h"
#include "core/pinyin.h"
#include "data/dbware.h"
#include "data/schema.h"
#include "reminders/xzsj.h"
#include "settlement/jffsbk.h"
#include "settlement/membercard.h"
#include "settlement/scpz.h"
#include "ui/datebutton.h"
#include "ui/entry.h"
#include "ui/grid.h"
#include "ui/helpwindow.h"
#include "ui/keyfilters.h"
#include "ui/messages.h"

namespace {
// Used as the transaction name, as the category of the card-change records and as the source named
// in DbError.
const QString kOperation = QStringLiteral("办卡");

bool CardExists(Tdbhouse &db, const QString &fykh) {
    return db.Scalar(QStringLiteral("select count(*) as expr1001 from fy_khkhb where fykh= :fykh "),
                     {{"fykh", fykh}})
               .toInt() > 0;
}

// The basket carries the card number typed when each item was added; the balances take the
// number actually saved.
void KeepCountItems(Tdbhouse &db, const IssueInput &in) {
    // Moves every basket row to the saved card and name, then copies the whole basket into
    // fy_csxhxmb_bak. The same column list is used on both sides, so both tables must have those
    // columns.
    db.Exec(QStringLiteral("update fy_csxhxmb set fykh= :fykh,fyxm= :fyxm "),
            {{"fykh", in.fykh}, {"fyxm", in.fyxm}});
    const QString columns = ColumnNames(QStringLiteral("fy_csxhxmb"), false).join(',');
    db.Exec(QStringLiteral("insert into fy_csxhxmb_bak(%1) select %1 from fy_csxhxmb ").arg(columns));
}

void InsertMember(Tdbhouse &db, const IssueInput &in, const QString &yhfssm) {
    // A new card is always written as usable, and sfzzsj is set to the same value. Without an
    // expiry date yxrq is null, and an empty xslc is stored as "0". The deposit and the spendable
    // amount are rounded to two places, and sj takes the current time.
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
    // Two fixed decimals, e.g. 100 becomes "100.00". The voucher's figures and its amounts in
    // words are both built from this text.
    return QString::number(v, 'f', 2);
}
}  // namespace

QString IssueRefusal(Tdbhouse &db, const IssueInput &in) {
    // Checks run in this order: level, then surrounding spaces in the card number, then
    // duplicates. Save uses the level message's prefix to focus the level box, and focuses the
    // card box for every other refusal. A card typed as " 001" is refused before any lookup.
    if (!LevelExists(db, in.fydj)) return QStringLiteral("会员等级不能为空！");
    if (in.fykh != in.fykh.trimmed()) return QStringLiteral("会员卡号前后不能有空格！");
    if (CardExists(db, in.fykh)) return QStringLiteral("存在相同会员卡号不能保存！");
    return {};
}

QString IssueRemark(const Payment &payment, double countFee) {
    QString remark = QStringLiteral("办卡充值") + FormatGeneral(payment.sfje) + QStringLiteral("元");
    // With no count fee only the deposit part is written. A cash or mobile payment appends the
    // including-counts phrase with the count fee, and any other method appends the
    // consumption-charge phrase.
    if (countFee == 0) return remark;
    const bool counted = payment.method == PayMethod::Cash || payment.method == PayMethod::Mobile;
    return remark + (counted ? QStringLiteral("包括次数充值") : QStringLiteral("消费收费")) +
           FormatGeneral(countFee) + QStringLiteral("元");
}

void IssueCard(Tdbhouse &db, const IssueInput &in, const Payment &payment) {
    Transaction t(db, kOperation);
    // The duplicate check is repeated inside the transaction because the same number may have been
    // saved between IssueRefusal and the confirmed payment.
    if (CardExists(db, in.fykh))
        throw DbError(kOperation, QString(), QStringLiteral("存在相同会员卡号不能保存！"));
    // The totals are read before KeepCountItems and EmptyBasket change the table. Summing the
    // whole table is enough because KeepCountItems moves every row to this card anyway.
    const BasketTotals counts = SumBasket(db);
    KeepCountItems(db, in);
    const CardChange issued{
        .jylsh = payment.jylsh, .fykh = in.fykh, .fyxm = in.fyxm, .fydj = in.fydj, .lb = kOperation};
    WriteBasketCounts(db, issued);
    // A points change is recorded only when the opening points are non-zero.
    if (in.fyjf != 0) {
        CardChange points = issued;
        points.bdsl = in.fyjf;
        WriteCardChange(db, points);
    }
    const QString yhfssm = SchemeDescription(db, in.yhfs);
    const MemberRow member{in.fykh, in.fyxm, in.fydj, in.yhfs, yhfssm, in.cphm, in.ppxh, 0, 0};
    WriteMoneyIn(
        db, {member, in.kxhje, IssueRemark(payment, counts.fee), QStringLiteral("办卡充值"), 0, payment.sfje},
        payment);
    InsertMember(db, in, yhfssm);
    // This runs after InsertMember because it updates the member row that insert creates. It also
    // has to come before EmptyBasket, because the count total was read from the basket.
    if (counts.counts != 0)
        db.Exec(QStringLiteral("update fy_khkhb set ycs=ycs+ :ycs where fykh= :fykh "),
                {{"ycs", counts.counts}, {"fykh", in.fykh}});
    EmptyBasket(db);
    // Each new card also gets a row in fy_gsb, written as not lost and with an empty date.
    db.Exec(QStringLiteral("insert into fy_gsb(fykh,fyxm,gsbz,gsrq) values(:fykh,:fyxm,:gsbz,:gsrq)"),
            {{"fykh", in.fykh}, {"fyxm", in.fyxm}, {"gsbz", QStringLiteral("否")}, {"gsrq", QString("")}});
    t.commit();
}

IssueVoucher IssueVoucherOf(const IssueInput &in, const BasketTotals &counts) {
    IssueVoucher v;
    v.kh = in.fykh;
    v.ckr = in.fyxm;
    // The issue date uses a two-digit year.
    v.bkrq = in.drq.toString(QStringLiteral("yy-MM-dd"));
    v.jbr = CurrentOperator;
    v.cxx = Fixed2(in.ckje);
    v.cxd = AmountInWords(Fixed2(in.ckje));
    v.gzxx = Fixed2(in.kxhje);
    v.gzdx = AmountInWords(Fixed2(in.kxhje));
    // The count line is printed only when counts were sold for a fee.
    if (counts.fee != 0)
        v.qcs = QStringLiteral("计次收费：") + Fixed2(counts.fee) + QStringLiteral("可用次数：") +
                FormatGeneral(counts.counts);
    return v;
}

// ---------------------------------------------------------------------------------------------

TFormxzfyk::TFormxzfyk(QWidget *parent) : TMemberForm(Purpose::Issue, parent) {
    SetHelpEntry(this, QStringLiteral("xzfyk"));
    setWindowTitle(QStringLiteral("会员卡信息"));
    resize(720, 560);
    PageControl1->addTab(BuildCounts(), QStringLiteral("该会员的计次项目"));
    FinishLayout(
        QStringLiteral("提示：如果会员卡只作为次数卡用，请在储值金额和可消费金额栏输入0，消费次数"
                       "项目添加好后，请点击“保存”按钮！"));
    OnClick(btnCountAdd, [this] { AddCount(); });
    OnClick(btnCountEdit, [this] { EditCount(); });
    OnClick(btnCountDelete, [this] { DeleteCount(); });
    connect(edDeposit, &QLineEdit::editingFinished, this,
            [this] { RunEntry([this] { ProposeSpendable(); }); });
    // The basket is emptied when the form opens, so items left over from an unfinished issue do
    // not join this card.
    RunEntry([this] {
        EmptyBasket(*dbhouse);
        Reset();
    });
}

TFormxzfyk::~TFormxzfyk() {
    // The grid is bound to the shared qxcsls query, which is closed when the form goes away. The
    // check covers the case where dbhouse is already null.
    if (dbhouse) dbhouse->qxcsls.Close();
}

QWidget *TFormxzfyk::BuildCounts() {
    QPushButton *b[3];
    QWidget *page =
        ListTab({QStringLiteral("新增"), QStringLiteral("修改"), QStringLiteral("删除")}, b, &gridCounts);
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

void TFormxzfyk::TabChanged() {
    ReloadReminders();
    // Shows only the rows of the card currently typed.
    ReloadCounts(true);
}

void TFormxzfyk::Reset() {
    FillLists();
    for (QLineEdit *e : findChildren<QLineEdit *>()) {
        // The editors inside the level and scheme combo boxes are skipped, so the text that
        // FillLists just set is not wiped.
        if (e == cbLevel->lineEdit() || e == cbScheme->lineEdit()) continue;
        e->clear();
    }
    cbColour->setCurrentText(QString());
    lbScheme->setText(QStringLiteral("..."));
    ckValidUntil->setChecked(false);
    // The join date defaults to today, and the counts list is filtered by the card box, which is
    // now empty.
    edJoined->setText(DateText(Today()));
    ReloadReminders();
    ReloadCounts(true);
}

void TFormxzfyk::ProposeSpendable() {
    double deposit = 0;
    // The proposed spendable amount is the deposit times the scheme's ckyhl, rounded to two
    // places: a deposit of 100 with a factor of 1.2 gives 120. With no scheme, an unreadable
    // deposit or a null factor, the box is left as it is.
    if (cbScheme->currentText().isEmpty() || !ParseAmount(edDeposit->text(), &deposit)) return;
    const QVariant factor = dbhouse->Scalar(QStringLiteral("select ckyhl from fy_yhfsszb where yhmc= :yhmc "),
                                            {{"yhmc", cbScheme->currentText()}});
    if (!factor.isNull()) edSpendable->setText(FormatGeneral(RoundTo(2, deposit * factor.toDouble())));
}

IssueInput TFormxzfyk::ReadForm() {
    IssueInput in;
    RequireCard();
    CheckLevelAndPassword();
    if (IsBlank(edDeposit->text())) Refuse(edDeposit, QStringLiteral("储值金额不能为空！"));
    if (IsBlank(edSpendable->text())) Refuse(edSpendable, QStringLiteral("可消费金额不能为空！"));
    // A blank points box is filled with "0" so that the unsigned number check passes.
    if (IsBlank(edPoints->text())) edPoints->setText(QStringLiteral("0"));
    in.ckje = ReadAmount(edDeposit, QStringLiteral("储值金额"), NumberSign::Unsigned);
    in.kxhje = ReadAmount(edSpendable, QStringLiteral("可消费金额"), NumberSign::Unsigned);
    in.fyjf = ReadNumber(edPoints, QStringLiteral("会员积分"), NumberSign::Unsigned);
    in.drq = DateFromText(edJoined->text());
    if (!in.drq.isValid()) Refuse(edJoined, QStringLiteral("加入日期不是正确的日期！"));
    in.yxrq = ReadValidUntil();
    ReadDetails(&in);
    // The password is hashed last, after every check, so a refused form does not pay for the
    // hashing.
    in.fymm = HashMemberPassword(edConfirm->text());
    return in;
}

void TFormxzfyk::Save() {
    const IssueInput in = ReadForm();
    const QString refusal = IssueRefusal(*dbhouse, in);
    RefuseIf(refusal,
             refusal.startsWith(QStringLiteral("会员等级")) ? static_cast<QWidget *>(cbLevel) : edCard);
    const BasketTotals counts = SumBasket(*dbhouse);
    TFormjffsbk settlement(this);
    settlement.SetMember(in.fykh, in.fyxm);
    // The amount to settle is the deposit plus the basket fee: a deposit of 200 and count items
    // costing 50 settle 250. The lambda captures a copy of the input, so edits made while the
    // settlement is open do not change what is saved.
    settlement.SetAmountToSettle(in.ckje + counts.fee);
    settlement.SetOperation([in](Tdbhouse &db, const Payment &p) { IssueCard(db, in, p); });
    settlement.exec();
    // If the payment is not confirmed, the form and the basket stay as they were so the issue can
    // be tried again.
    if (!settlement.Confirmed()) return;
    Reset();
    emit cardIssued();
    edCard->setFocus();
}

void TFormxzfyk::Print() {
    const IssueInput in = ReadForm();
    const VoucherLayout layout = IssueVoucherLayout(IssueVoucherOf(in, SumBasket(*dbhouse)));
    // The voucher is previewed as many times as the shop's dyfs setting. ReadForm's checks still
    // apply, but nothing is written.
    for (int i = 0; i < ShopParams.dyfs; ++i) PreviewVoucher(layout);
}

void TFormxzfyk::ReloadCounts(bool ofCard) {
    // true filters by the card box, while false lists the whole basket. After an add or edit the
    // whole basket is shown, since the dialog has just moved every row to this card.
    if (ofCard)
        dbhouse->qxcsls.Open(QStringLiteral("select * from fy_csxhxmb where fykh= :fykh  order by iid "),
                             {{"fykh", edCard->text()}});
    else
        dbhouse->qxcsls.Open(QStringLiteral("select * from fy_csxhxmb order by iid "));
}

void TFormxzfyk::AddCount() {
    // RequireCard comes first so the dialog's add functions get a card number to stamp on the
    // basket.
    RequireCard();
    TFormxzfwcs dialog(BasketKind::Issue, edCard->text(), edName->text(), this);
    dialog.exec();
    ReloadCounts(false);
}

void TFormxzfyk::EditCount() {
    RequireCard();
    const int row = CurrentRow(gridCounts);
    // With no row selected nothing happens. The counts and fee are formatted with FormatGeneral
    // into the dialog's text boxes.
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
    // Deletes by iid, so only the selected row goes, even when another row has the same service
    // name. No card number is needed to delete.
    dbhouse->Exec(QStringLiteral("delete from fy_csxhxmb where iid= :iid "),
                  {{"iid", q.Value(row, QStringLiteral("iid"))}});
    ReloadCounts(false);
}
