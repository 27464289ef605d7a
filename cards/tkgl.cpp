/*
 * Returns a member card in one transaction: it checks card, password and loss status, and records
 * the refund in fy_tkb. It then writes negative fy_bdjlb rows for the counts and points left and
 * deletes the card's rows. The dialog shows name, refund and forfeited counts as the boxes are
 * left. Confirm checks, asks, checks the operator's right and calls ReturnCard, which checks once
 * more before writing.
 */
#include "cards/tkgl.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/Global.h"
#include "core/clock.h"
#include "core/convert.h"
#include "core/passwordhash.h"
#include "data/dbware.h"
#include "settlement/membercard.h"
#include "ui/entry.h"
#include "ui/helpwindow.h"
#include "ui/messages.h"
#include "ui/rightcheck.h"

namespace {
// The member row of a card whose password matches, if any.
bool ReadClaimedMember(Tdbhouse &db, const CardReturnInput &in, CardReturnCheck *member) {
    // Uses the qtkcx query and closes it before returning. The card counts as found only when its
    // row exists and the typed password verifies against the stored hash; the refund is the
    // spendable balance rounded to two places, so 35.456 gives 35.46.
    TQuery &q = db.qtkcx;
    q.Open(QStringLiteral("select * from fy_khkhb where fykh= :fykh "), {{"fykh", in.fykh}});
    const bool found = !q.IsEmpty() && VerifyMemberPassword(in.password, q.AsString(QStringLiteral("fymm")));
    if (found) *member = {q.AsString(QStringLiteral("fyxm")), RoundTo(2, q.AsFloat(QStringLiteral("kxhje")))};
    q.Close();
    return found;
}

// What the card still holds is forfeited: recorded, so that past counts and points can be worked
// out after its rows are gone.
void ForfeitCountsAndPoints(Tdbhouse &db, const QString &fykh) {
    // One parameter set serves both inserts, so the count rows and the points row share the same
    // time and operator.
    const Params at{{"sj", Now()}, {"czy", CurrentOperator}, {"fykh", fykh}};
    // One row per service with a non-zero count left, as a negative change: 3 left gives bdsl -3
    // with bdje 0. This must run before ReturnCard deletes fy_csxhxmb_bak and fy_khkhb, which this
    // select reads.
    db.Exec(QStringLiteral("insert into fy_bdjlb(jylsh,fykh,fyxm,lx,fwmc,bdsl,bdje,fydj,lb,sj,czy) select "
                           "'',b.fykh,k.fyxm,'次数',b.fwmc,-b.kycs,0,k.fydj,'退卡',:sj,:czy from "
                           "fy_csxhxmb_bak b join fy_khkhb k on k.fykh=b.fykh where b.fykh= :fykh and "
                           "b.kycs<>0 order by b.iid"),
            at);
    // Points likewise: 120 points give one row with bdsl -120, and no row is written when points
    // are 0.
    db.Exec(QStringLiteral("insert into fy_bdjlb(jylsh,fykh,fyxm,lx,fwmc,bdsl,bdje,fydj,lb,sj,czy) select "
                           "'',fykh,fyxm,'积分','',-fyjf,0,fydj,'退卡',:sj,:czy from fy_khkhb where "
                           "fykh= :fykh and fyjf<>0"),
            at);
}
}  // namespace

CardReturnCheck CheckCardReturn(Tdbhouse &db, const CardReturnInput &in) {
    // Checks run in order: blank card, walk-in card, card and password, then loss. The first
    // failure throws with field fykh or fymm, so the caller can mark the right box.
    RequireText(in.fykh, QStringLiteral("会员卡号不能为空！"), QStringLiteral("fykh"));
    RefuseWalkInCard(in.fykh);
    CardReturnCheck member;
    // A wrong password and an unknown card give the same message, on the password field.
    if (!ReadClaimedMember(db, in, &member))
        throw EntryError(QStringLiteral("没有找到您需要的会员卡！"), QStringLiteral("fymm"));
    if (IsCardLost(db, in.fykh))
        throw EntryError(QStringLiteral("此会员卡已挂失，不能进行操作了！"), QStringLiteral("fykh"));
    return member;
}

QString ForfeitedCounts(Tdbhouse &db, const QString &fykh) {
    TQuery &q = db.qed;
    // Only positive counts are listed, while the forfeit rows cover any non-zero count.
    q.Open(QStringLiteral("select fwmc,kycs from fy_csxhxmb_bak where fykh= :fykh and kycs>0 order by iid"),
           {{"fykh", fykh}});
    QStringList counts;
    // Each entry reads as name, space, count and 次, for example 洗车 3次; entries are joined with 、.
    for (q.First(); !q.Eof(); q.Next())
        counts << q.AsString(QStringLiteral("fwmc")) + u' ' +
                      FormatGeneral(q.AsFloat(QStringLiteral("kycs"))) + QStringLiteral("次");
    q.Close();
    return counts.join(QStringLiteral("、"));
}

CardReturnCheck ReturnCard(Tdbhouse &db, const CardReturnInput &in) {
    // Everything below belongs to this transaction and is kept only once commit at the end is
    // reached.
    Transaction t(db, QStringLiteral("退卡"));
    // Read again under the write lock: the refund is the balance at the moment of the return.
    const CardReturnCheck member = CheckCardReturn(db, in);
    db.Exec(QStringLiteral(
                "insert into fy_tkb(fykh,fyxm,tkje,tkrq,czy,sj) values(:fykh,:fyxm,:tkje,:tkrq,:czy,:sj)"),
            {{"fykh", in.fykh},
             {"fyxm", member.fyxm},
             {"tkje", member.tkje},
             {"tkrq", Today()},
             {"czy", CurrentOperator},
             {"sj", Now()}});
    ForfeitCountsAndPoints(db, in.fykh);
    // The three deletes run after the forfeit rows have been read from these tables; fy_tkb and
    // fy_bdjlb keep the card's history.
    for (const char *table : {"fy_gsb", "fy_csxhxmb_bak", "fy_khkhb"})
        db.Exec(QStringLiteral("delete from %1 where fykh= :fykh ").arg(QLatin1String(table)),
                {{"fykh", in.fykh}});
    t.commit();
    return member;
}

// ---------------------------------------------------------------------------------------------

TFormtkgl::TFormtkgl(const QString &fykh, const QString &fyxm, double kxhje, QWidget *parent)
    : QDialog(parent) {
    SetHelpEntry(this, QStringLiteral("tkgl"));
    setWindowTitle(QStringLiteral("退卡管理"));
    auto *layout = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    const auto box = [&](const QString &caption, const QString &text, int row) {
        auto *e = new QLineEdit(text, this);
        grid->addWidget(new QLabel(caption, this), row, 0);
        grid->addWidget(e, row, 1);
        return e;
    };
    edCard = box(QStringLiteral("请输入会员卡号"), fykh, 0);
    edPassword = box(QStringLiteral("会员密码"), QString(), 1);
    edPassword->setEchoMode(QLineEdit::Password);
    edName = box(QStringLiteral("会员姓名"), fyxm, 2);
    // The refund is prefilled only when a card number is given.
    edRefund = box(QStringLiteral("应退余额"), fykh.isEmpty() ? QString() : FormatGeneral(kxhje), 3);
    for (QLineEdit *e : {edName, edRefund}) e->setReadOnly(true);
    layout->addLayout(grid);
    lbForfeited = new QLabel(this);
    lbForfeited->setWordWrap(true);
    layout->addWidget(lbForfeited);
    btnOk = DialogButton(QStringLiteral("确定"), this);
    btnBack = DialogButton(QStringLiteral("返回"), this);
    layout->addLayout(ButtonRow({btnOk, btnBack}));
    AddReturnFirstHint(layout, this);

    // Leaving the card box fills the name and forfeited counts but leaves the refund box as it is;
    // leaving the password box refreshes the refund too.
    connect(edCard, &QLineEdit::editingFinished, this, [this] { RunEntry([this] { LookUp(false); }); });
    connect(edPassword, &QLineEdit::editingFinished, this, [this] { RunEntry([this] { LookUp(true); }); });
    connect(btnOk, &QPushButton::clicked, this, &TFormtkgl::Confirm);
    connect(btnBack, &QPushButton::clicked, this, &QDialog::reject);
    ChainEnter({edCard, edPassword, edName}, [this] { Confirm(); });
    edCard->setFocus();
}

void TFormtkgl::LookUp(bool withRefund) {
    // An empty card box skips the lookup and leaves the shown values in place.
    if (edCard->text().isEmpty()) return;
    CardReturnCheck member;
    const bool found = ReadClaimedMember(*dbhouse, {edCard->text(), edPassword->text()}, &member);
    edName->setText(found ? member.fyxm : QString());
    if (withRefund) edRefund->setText(found ? FormatGeneral(member.tkje) : QString());
    // Counts are shown only for a card whose password matched; otherwise the label is emptied.
    const QString forfeited = found ? ForfeitedCounts(*dbhouse, edCard->text()) : QString();
    lbForfeited->setText(forfeited.isEmpty() ? QString() : QStringLiteral("退卡后作废的次数：") + forfeited);
}

void TFormtkgl::Confirm() {
    const CardReturnInput in{edCard->text(), edPassword->text()};
    // Maps the field names in CheckCardReturn's errors to the boxes RunEntry should mark.
    const QHash<QString, QWidget *> boxes{{"fykh", edCard}, {"fymm", edPassword}};
    // The check comes before the question, so a wrong card or password is reported without asking
    // first.
    if (!RunEntry([&in] { CheckCardReturn(*dbhouse, in); }, boxes)) return;
    if (!AskDestructive(QStringLiteral("您确定要对此会员进行退卡操作？"))) return;
    if (!RunEntry(
            [&] {
                // The right check sits in the same RunEntry as the return, so a refusal stops
                // before any write.
                RequireRightOf(this);
                ReturnCard(*dbhouse, in);
            },
            boxes))
        return;
    ShowMessage(QStringLiteral("退卡成功！"));
    accept();
}
