/*
 * Checks a card-and-password claim against fy_khkhb, records or lifts a card loss in fy_gsb, and
 * hosts the dialog that drives both. ClaimedMemberName is the one check; RequireClaim turns its
 * empty answer into an EntryError, and ReportCardLost and LiftCardLoss each run it inside one
 * Transaction before writing. TFormfygs builds a fresh CardClaim from its edits on every lookup
 * and action. Act runs the chosen step through RunEntry with a map from the field names that
 * EntryError carries ("fykh", "fymm") to the edits, and closes the dialog only when the step
 * finished.
 */
#include "cards/fygs.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/clock.h"
#include "core/passwordhash.h"
#include "data/dbware.h"
#include "settlement/membercard.h"
#include "ui/entry.h"
#include "ui/helpwindow.h"
#include "ui/messages.h"

namespace {
// A missing card and a wrong password get the same message, so the operator is not told which of
// the two failed.
const QString kWrongClaim = QStringLiteral("密码输入不对或卡号输入不对！");

// The member's name; refuses a claim that does not hold.
QString RequireClaim(Tdbhouse &db, const CardClaim &claim) {
    RefuseWalkInCard(claim.fykh);
    const std::optional<QString> fyxm = ClaimedMemberName(db, claim);
    // Thrown against "fymm" even when the card number does not exist, so the error lands on the
    // password box.
    if (!fyxm) throw EntryError(kWrongClaim, QStringLiteral("fymm"));
    return *fyxm;
}
}  // namespace

std::optional<QString> ClaimedMemberName(Tdbhouse &db, const CardClaim &claim) {
    TQuery &q = db.qmm;
    // Uses the shared qmm query; fymm is read only to be compared with the typed password.
    q.Open(QStringLiteral("select fyxm,fymm from fy_khkhb where fykh= :fykh "), {{"fykh", claim.fykh}});
    std::optional<QString> fyxm;
    // No row gives nullopt whatever the claim says; with a row, chosenInList skips the password
    // test entirely. For example, a card picked in the list with an empty password still yields
    // its name.
    if (!q.IsEmpty() && (claim.chosenInList || VerifyMemberPassword(claim.password, q.AsString("fymm"))))
        fyxm = q.AsString("fyxm");
    // Closed before returning, so the shared qmm query is not left open after each check.
    q.Close();
    return fyxm;
}

void ReportCardLost(Tdbhouse &db, const CardClaim &claim) {
    // The claim check and both writes sit inside this Transaction; commit is reached only when
    // nothing threw.
    Transaction t(db, QStringLiteral("会员挂失"));
    const QString fyxm = RequireClaim(db, claim);
    const Params lost{{"gsbz", QStringLiteral("是")}, {"gsrq", Today()}, {"fykh", claim.fykh}};
    // Update first; zero affected rows means the card has no fy_gsb row yet, so one is inserted
    // with the same flag and date plus the member name.
    if (db.Exec(QStringLiteral("update fy_gsb set  gsbz= :gsbz,gsrq= :gsrq where fykh= :fykh "), lost) == 0)
        db.Exec(QStringLiteral("insert into fy_gsb(fykh,fyxm,gsbz,gsrq) values(:fykh,:fyxm,:gsbz,:gsrq )"),
                Params(lost) << std::pair<QString, QVariant>{"fyxm", fyxm});
    t.commit();
}

void LiftCardLoss(Tdbhouse &db, const CardClaim &claim) {
    Transaction t(db, QStringLiteral("会员解挂失"));
    // Rebuilt with chosenInList false, so lifting a loss always demands the password, even for the
    // card chosen in the list.
    RequireClaim(db, {claim.fykh, claim.password, false});
    // Checked after the claim, so a wrong password is reported before "not yet lost".
    if (!IsCardLost(db, claim.fykh))
        throw EntryError(QStringLiteral("此会员还没有挂失！"), QStringLiteral("fykh"));
    // The loss date is cleared to an empty string, not to null.
    db.Exec(QStringLiteral("update fy_gsb set  gsbz= :gsbz,gsrq= :gsrq where fykh= :fykh "),
            {{"gsbz", QStringLiteral("否")}, {"gsrq", QString("")}, {"fykh", claim.fykh}});
    t.commit();
}

// ---------------------------------------------------------------------------------------------

TFormfygs::TFormfygs(LossStep step, const QString &fykh, const QString &fyxm, QWidget *parent)
    : QDialog(parent), step_(step), listCard_(fykh) {
    SetHelpEntry(this, QStringLiteral("fygs"));
    // One dialog serves both steps; this flag picks the title, the action caption and whether the
    // lookup hint is shown.
    const bool report = step == LossStep::Report;
    setWindowTitle(report ? QStringLiteral("会员挂失") : QStringLiteral("会员解挂失"));
    auto *layout = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    edCard = new QLineEdit(fykh, this);
    edPassword = new QLineEdit(this);
    edPassword->setEchoMode(QLineEdit::Password);
    edName = new QLineEdit(fyxm, this);
    edName->setReadOnly(true);
    grid->addWidget(new QLabel(QStringLiteral("会员卡号"), this), 0, 0);
    grid->addWidget(edCard, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("会员密码"), this), 1, 0);
    grid->addWidget(edPassword, 1, 1);
    // The name box sits beside the password and only ever shows the result of a lookup.
    grid->addWidget(edName, 1, 2);
    layout->addLayout(grid);
    if (!report)
        layout->addWidget(new QLabel(QStringLiteral("请先输入会员卡号和会员密码再点击“查询会员”按钮"), this));
    btnQuery = DialogButton(QStringLiteral("查询会员"), this);
    btnAction = DialogButton(report ? QStringLiteral("挂失") : QStringLiteral("解挂失"), this);
    btnBack = DialogButton(QStringLiteral("返回"), this);
    layout->addLayout(ButtonRow({btnQuery, btnAction, btnBack}));
    AddReturnFirstHint(layout, this);

    // Leaving either box looks the name up again, so the name follows every edit of card or
    // password.
    for (QLineEdit *e : {edCard, edPassword})
        connect(e, &QLineEdit::editingFinished, this, [this] { RunEntry([this] { LookUpName(); }); });
    connect(btnQuery, &QPushButton::clicked, this, [this] { RunEntry([this] { Query(); }); });
    connect(btnAction, &QPushButton::clicked, this, &TFormfygs::Act);
    connect(btnBack, &QPushButton::clicked, this, &QDialog::reject);
    // Act is reached both from the action button and from this Enter chain.
    ChainEnter({edCard, edPassword}, [this] { Act(); });
    edCard->setFocus();
}

CardClaim TFormfygs::Claim() const {
    // Only a loss report takes the list's choice for the member's word.
    const bool chosen = step_ == LossStep::Report && !listCard_.isEmpty() && edCard->text() == listCard_;
    return {edCard->text(), edPassword->text(), chosen};
}

bool TFormfygs::LookUpName() {
    // An empty card skips the lookup and leaves whatever name was shown.
    if (edCard->text().isEmpty()) return false;
    const std::optional<QString> fyxm = ClaimedMemberName(*dbhouse, Claim());
    // A failed claim clears the name box rather than keeping a stale name.
    edName->setText(fyxm.value_or(QString()));
    return fyxm.has_value();
}

void TFormfygs::Query() {
    // Unlike LookUpName's false return, an empty card here shows no message at all.
    if (edCard->text().isEmpty()) return;
    if (!LookUpName()) ShowMessage(QStringLiteral("没有查询到您需要的会员信息！"));
}

void TFormfygs::Act() {
    const bool report = step_ == LossStep::Report;
    // done is false when the step threw; the dialog then stays open for a correction.
    const bool done = RunEntry(
        [this, report] {
            if (report)
                ReportCardLost(*dbhouse, Claim());
            else
                LiftCardLoss(*dbhouse, Claim());
        },
        {{"fykh", edCard}, {"fymm", edPassword}});
    if (!done) return;
    ShowMessage(report ? QStringLiteral("会员挂失成功！") : QStringLiteral("会员解挂失成功！"));
    // Reached only after a committed report or lift.
    accept();
}
