/*
 * Stored-value top-up: a dialog for one member plus the data functions it calls. The operator
 * types the amount charged and the amount credited; leaving the charged box proposes a credited
 * amount from the scheme factor ckyhl. Print previews a voucher computed from the stored balance
 * without saving. Save hands the amounts to the TFormjffs2 settlement dialog, whose operation
 * callback runs TopUpStoredValue with the chosen payment inside one Transaction.
 */
#include "cards/fyxf.h"

#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/Global.h"
#include "core/clock.h"
#include "core/convert.h"
#include "data/dbware.h"
#include "settlement/jffs2.h"
#include "settlement/scpz.h"
#include "stats/czcx.h"
#include "ui/entry.h"
#include "ui/helpwindow.h"
#include "ui/keyfilters.h"
#include "ui/messages.h"

// The member is read inside the transaction, so the new balance starts from the stored one. For
// example, 100.5 stored plus 50.25 credited gives balanceAfter 150.75.
TopUpResult TopUpStoredValue(Tdbhouse &db, const TopUpInput &in, const Payment &payment) {
    Transaction t(db, QStringLiteral("会员续费"));
    const MemberRow member = ReadMember(db, in.fykh, QStringLiteral("会员续费"));
    const TopUpResult result{member.kxhje, RoundTo(2, member.kxhje + in.credited)};
    // Over the amount limit, the top-up is refused before anything is written.
    const QString limit = AmountLimitRefusal(QStringLiteral("充值后的卡内余额"), result.balanceAfter);
    if (!limit.isEmpty()) throw EntryError(limit, QStringLiteral("credited"));
    db.Exec(QStringLiteral("update fy_khkhb set kxhje= :kxhje  where fykh= :fykh "),
            {{"kxhje", result.balanceAfter}, {"fykh", in.fykh}});
    // The money-in record carries the member, the credited amount, the remark and both balances.
    WriteMoneyIn(db,
                 {member, in.credited, in.remark, QStringLiteral("储值卡充值"), result.balanceBefore,
                  result.balanceAfter},
                 payment);
    t.commit();
    return result;
}

QString ProposeCredited(Tdbhouse &db, const QString &yhfs, const QString &charged) {
    double amount = 0;
    // Text that does not parse as an amount is returned unchanged.
    if (!ParseAmount(charged, &amount)) return charged;
    // The factor is the ckyhl of the member's scheme; a missing scheme reads as 0.
    const double factor =
        db.Scalar(QStringLiteral("select ckyhl from fy_yhfsszb where yhmc= :yhmc "), {{"yhmc", yhfs}})
            .toDouble();
    const double credited = amount * factor;
    // For example, charged "100" with factor 1.2 proposes "120". A zero product, from no scheme, a
    // zero factor or a zero charge, keeps the charged text.
    return credited == 0 ? charged : FormatGeneral(RoundTo(2, credited));
}

// Nothing is written; the new balance uses the same rounding as TopUpStoredValue.
TopUpVoucher TopUpVoucherBeforeSaving(Tdbhouse &db, const QString &fykh, double credited) {
    const MemberRow member = ReadMember(db, fykh, QStringLiteral("会员续费"));
    TopUpVoucher v;
    const double after = RoundTo(2, member.kxhje + credited);
    v.khkh = member.fykh;
    v.khmc = member.fyxm;
    v.czrq = Today().toString(QStringLiteral("yyyy-MM-dd"));
    v.bcczje = QStringLiteral("充值金额");
    v.bccz = FormatGeneral(credited);
    v.xye = FormatGeneral(after);
    v.yye = FormatGeneral(RoundTo(2, member.kxhje));
    // The amount in words is that of the new balance, not of the credited amount.
    v.dx = AmountInWords(FormatGeneral(after));
    return v;
}

TFormfyxf::TFormfyxf(const MemberRow &member, QWidget *parent) : QDialog(parent), member_(member) {
    SetHelpEntry(this, QStringLiteral("fyxf"));
    setWindowTitle(QStringLiteral("会员续费"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    const auto field = [&](const QString &caption, const QString &value, bool editable) {
        auto *e = new QLineEdit(value, this);
        e->setReadOnly(!editable);
        // Tab walks only the boxes the operator types into.
        if (!editable) e->setFocusPolicy(Qt::ClickFocus);
        form->addRow(caption, e);
        return e;
    };
    edCard = field(QStringLiteral("会员卡号"), member.fykh, false);
    edName = field(QStringLiteral("会员姓名"), member.fyxm, false);
    edLevel = field(QStringLiteral("会员等级"), member.fydj, false);
    edScheme = field(QStringLiteral("优惠方式"), member.yhfssm, false);
    edBalance = field(QStringLiteral("卡内余额"), FormatGeneral(RoundTo(2, member.kxhje)), false);
    edCharged = field(QStringLiteral("收费金额"), QString(), true);
    edCredited = field(QStringLiteral("实际续费"), QString(), true);
    edRemark = field(QStringLiteral("备注说明"), QString(), true);
    // Both amounts accept a sign, so a negative top-up can be typed.
    InstallKeyFilter(edCharged, KeyFilter::SignedDecimal);
    InstallKeyFilter(edCredited, KeyFilter::SignedDecimal);
    layout->addLayout(form);

    auto *buttons = new QHBoxLayout;
    btnPrint = DialogButton(QStringLiteral("打印小票"), this);
    btnSave = DialogButton(QStringLiteral("保存"), this);
    btnHistory = DialogButton(QStringLiteral("查看交费记录"), this);
    btnBack = DialogButton(QStringLiteral("返回"), this);
    for (QPushButton *b : {btnPrint, btnSave, btnHistory, btnBack}) buttons->addWidget(b);
    layout->addLayout(buttons);

    // The proposal runs when the charged box loses focus or takes Enter.
    connect(edCharged, &QLineEdit::editingFinished, this, &TFormfyxf::ProposeOnLeave);
    ChainEnter({edCharged, edCredited, edRemark}, [this] { Save(); });
    edCharged->setFocus();
    OnClick(btnPrint, [this] { Print(); });
    OnClick(btnSave, [this] { Save(); });
    OnClick(btnHistory, [this] { ShowHistory(); });
    connect(btnBack, &QPushButton::clicked, this, &QDialog::reject);
}

void TFormfyxf::ProposeOnLeave() {
    // An empty charged amount leaves the credited box as it is.
    if (edCharged->text().isEmpty()) return;
    RunEntry([this] { edCredited->setText(ProposeCredited(*dbhouse, member_.yhfs, edCharged->text())); });
}

double TFormfyxf::Credited() {
    if (IsBlank(edCard->text())) Refuse(edCard, QStringLiteral("会员卡不能为空！"));
    if (IsBlank(edCharged->text())) Refuse(edCharged, QStringLiteral("续费金额不能为空！"));
    if (IsBlank(edCredited->text())) Refuse(edCredited, QStringLiteral("实际续费金额不能为空！"));
    // The charged amount is validated here, though only the credited amount is returned; its error
    // is therefore reported first.
    ReadAmount(edCharged, QStringLiteral("续费金额"), NumberSign::Signed);
    return ReadAmount(edCredited, QStringLiteral("实际续费金额"), NumberSign::Signed);
}

void TFormfyxf::Print() {
    const double credited = Credited();
    const VoucherLayout layout =
        TopUpVoucherLayout(TopUpVoucherBeforeSaving(*dbhouse, member_.fykh, credited));
    // The voucher is previewed ShopParams.dyfs times; zero shows none.
    for (int i = 0; i < ShopParams.dyfs; ++i) PreviewVoucher(layout);
}

void TFormfyxf::Save() {
    const double credited = Credited();
    // Read again because Credited returns only the credited amount.
    const double charged = ReadAmount(edCharged, QStringLiteral("续费金额"), NumberSign::Signed);
    const TopUpInput input{member_.fykh, credited, edRemark->text()};
    TFormjffs2 settlement(this);
    settlement.SetMember(member_.fykh, member_.fyxm);
    // The settlement is due the charged amount; the credited amount goes only into the balance.
    settlement.SetDueAll(charged);
    settlement.SetReceiptSource({credited, edCharged->text(), 0, 0});
    // input is captured by value, so the operation does not depend on this dialog's edits after
    // they were read.
    settlement.SetOperation([input](Tdbhouse &db, const Payment &p) { TopUpStoredValue(db, input, p); });
    settlement.exec();
    // The top-up dialog closes once the settlement dialog does.
    accept();
}

void TFormfyxf::ShowHistory() {
    // The history query opens without this member being passed to it.
    TFormczcx query(this);
    query.exec();
}
