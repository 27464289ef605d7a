#include "cards/gsbb.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/clock.h"
#include "core/convert.h"
#include "core/passwordhash.h"
#include "data/dbware.h"
#include "settlement/membercard.h"
#include "ui/entry.h"
#include "ui/helpwindow.h"
#include "ui/messages.h"

namespace {
const QString kOperation = QStringLiteral("补办卡");

void RefuseReissue(Tdbhouse &db, const ReissueInput &in) {
    RequireText(in.old.fykh, QStringLiteral("原会员卡号不能为空！"), QStringLiteral("fykh"));
    RequireText(in.newCard, QStringLiteral("现会员卡号不能为空！"), QStringLiteral("xfykh"));
    RefuseBlanksAroundCard(in.newCard, QStringLiteral("xfykh"));
    RefuseWalkInCard(in.old.fykh);
    if (db.Scalar(QStringLiteral("select count(*) as expr1001 from fy_khkhb where fykh= :fykh "),
                  {{"fykh", in.newCard}})
            .toInt() > 0)
        throw EntryError(QStringLiteral("输入的新卡号在会员卡表中已经存在！"), QStringLiteral("xfykh"));
    if (!IsCardLost(db, in.old.fykh))
        throw EntryError(QStringLiteral("此会员卡还没有挂失，不能进行操作了！"), QStringLiteral("fykh"));
    if (!ClaimedMemberName(db, in.old))
        throw EntryError(QStringLiteral(" 原会员卡号和密码输入不对！"), QStringLiteral("fymm"));
}

void RecordReissue(Tdbhouse &db, const ReissueInput &in) {
    TQuery &q = db.qw;
    q.Open(QStringLiteral("select * from fy_khkhb where fykh= :fykh "), {{"fykh", in.old.fykh}});
    const auto money = [&q](const char *field) { return RoundTo(2, q.AsFloat(QLatin1String(field))); };
    db.Exec(QStringLiteral("insert into fy_hkb(fykh,fyxm,xfykh,yckje,ykxhje,yljxhje,yfyjf,hkrq,sj) "
                           "values(:fykh,:fyxm,:xfykh,:yckje,:ykxhje,:yljxhje,:yfyjf,:hkrq,:sj)"),
            {{"fykh", in.old.fykh},
             {"fyxm", q.AsString(QStringLiteral("fyxm"))},
             {"xfykh", in.newCard},
             {"yckje", money("ckje")},
             {"ykxhje", money("kxhje")},
             {"yljxhje", money("ljxhje")},
             {"yfyjf", q.AsFloat(QStringLiteral("fyjf"))},
             {"hkrq", Today()},
             {"sj", Now()}});
    q.Close();
}
}  // namespace

void ReissueCard(Tdbhouse &db, const ReissueInput &in) {
    Transaction t(db, kOperation);
    RefuseReissue(db, in);
    RecordReissue(db, in);
    const Params move{{"xfykh", in.newCard}, {"fykh", in.old.fykh}};
    db.Exec(QStringLiteral("update fy_khkhb set fykh= :xfykh,fymm= :fymm where fykh= :fykh "),
            Params(move) << std::pair<QString, QVariant>{"fymm", in.newFymm});
    // Count consumption and the reminder check look these up by the card's current number.
    db.Exec(QStringLiteral("update fy_csxhxmb_bak set fykh= :xfykh where fykh= :fykh "), move);
    db.Exec(QStringLiteral("update fy_fydqtsxmb set fykh= :xfykh where fykh= :fykh "), move);
    db.Exec(QStringLiteral("delete from fy_gsb where fykh= :fykh "), {{"fykh", in.old.fykh}});
    db.Exec(
        QStringLiteral("insert into fy_gsb(fykh,fyxm,gsbz,gsrq) select fykh,fyxm,:gsbz,:gsrq from fy_khkhb "
                       "where fykh= :fykh "),
        {{"gsbz", QStringLiteral("否")}, {"gsrq", Today()}, {"fykh", in.newCard}});
    t.commit();
}

// ---------------------------------------------------------------------------------------------

TFormgsbb::TFormgsbb(const QString &fykh, const QString &fyxm, QWidget *parent)
    : QDialog(parent), listCard_(fykh) {
    SetHelpEntry(this, QStringLiteral("gsbb"));
    setWindowTitle(QStringLiteral("会员补办卡"));
    auto *layout = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    const auto box = [&](const QString &caption, int row) {
        auto *e = new QLineEdit(this);
        grid->addWidget(new QLabel(caption, this), row, 0);
        grid->addWidget(e, row, 1);
        return e;
    };
    edOldCard = box(QStringLiteral("原会员卡号"), 0);
    edOldCard->setText(fykh);
    edOldPassword = box(QStringLiteral("原会员密码"), 1);
    edName = new QLineEdit(fyxm, this);
    edName->setReadOnly(true);
    grid->addWidget(edName, 1, 2);
    edNewCard = box(QStringLiteral("现会员卡号"), 2);
    edNewPassword = box(QStringLiteral("现会员密码"), 3);
    edConfirm = box(QStringLiteral("确认密码"), 4);
    for (QLineEdit *e : {edOldPassword, edNewPassword, edConfirm}) e->setEchoMode(QLineEdit::Password);
    layout->addLayout(grid);
    btnOk = DialogButton(QStringLiteral("确定"), this);
    btnBack = DialogButton(QStringLiteral("返回"), this);
    layout->addLayout(ButtonRow({btnOk, btnBack}));
    AddReturnFirstHint(layout, this);

    connect(edOldPassword, &QLineEdit::editingFinished, this, [this] { RunEntry([this] { LookUpName(); }); });
    OnClick(btnOk, [this] { Confirm(); });
    connect(btnBack, &QPushButton::clicked, this, &QDialog::reject);
    ChainEnter({edOldCard, edOldPassword, edNewCard, edNewPassword, edConfirm}, [this] { Confirm(); });
    edOldCard->setFocus();
}

CardClaim TFormgsbb::Claim() const {
    return {edOldCard->text(), edOldPassword->text(), !listCard_.isEmpty() && edOldCard->text() == listCard_};
}

void TFormgsbb::LookUpName() {
    if (edOldCard->text().isEmpty()) return;
    edName->setText(ClaimedMemberName(*dbhouse, Claim()).value_or(QString()));
}

void TFormgsbb::Confirm() {
    if (IsBlank(edOldCard->text())) Refuse(edOldCard, QStringLiteral("原会员卡号不能为空！"));
    if (IsBlank(edNewCard->text())) Refuse(edNewCard, QStringLiteral("现会员卡号不能为空！"));
    if (edNewPassword->text() != edConfirm->text())
        Refuse(edNewPassword, QStringLiteral("现会员密码和确认密码不一样！"));
    edNewCard->setText(edNewCard->text().trimmed());
    const ReissueInput in{Claim(), edNewCard->text(), HashMemberPassword(edConfirm->text())};
    if (!RunEntry([&in] { ReissueCard(*dbhouse, in); },
                  {{"fykh", edOldCard}, {"fymm", edOldPassword}, {"xfykh", edNewCard}}))
        return;
    ShowMessage(QStringLiteral("补办成功！"));
    accept();
}
