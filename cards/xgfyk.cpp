/*
 * Edits an existing member. The dialog loads the member row into the shared TMemberForm boxes,
 * ReadForm turns the boxes into a MemberEdit, and SaveMemberEdit writes it in one transaction. A
 * hand change of points is logged. Password and points stay as stored unless their boxes change,
 * and Print builds an issue voucher from the boxes plus the stored deposit and balance.
 */
#include "cards/xgfyk.h"

#include <cmath>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include "core/Global.h"
#include "core/convert.h"
#include "core/passwordhash.h"
#include "core/pinyin.h"
#include "data/dbware.h"
#include "settlement/membercard.h"
#include "settlement/scpz.h"
#include "ui/entry.h"
#include "ui/helpwindow.h"
#include "ui/messages.h"

void SaveMemberEdit(Tdbhouse &db, const MemberEdit &e) {
    // Walk-in card, unknown level and blank status are refused before the transaction starts.
    RefuseWalkInCard(e.fykh);
    if (!LevelExists(db, e.fydj))
        throw EntryError(QStringLiteral("会员等级不能为空！"), QStringLiteral("fydj"));
    RequireText(e.sfky, QStringLiteral("会员状态是否可用不能为空！"), QStringLiteral("sfky"));
    Transaction t(db, QStringLiteral("修改会员"));
    // Points changed by hand leave a row, so that past points can be worked out.
    const double pointsBefore =
        db.Scalar(QStringLiteral("select fyjf from fy_khkhb where fykh= :fykh "), {{"fykh", e.fykh}})
            .toDouble();
    // A null fymm or fyjf keeps the stored value through coalesce, while a null yxrq clears the
    // expiry. The scheme description is stored as looked up now, and sfzzsj is always set to 是.
    const int updated = db.Exec(
        QStringLiteral(
            "update fy_khkhb set fyxm= :fyxm,fydj= :fydj,fymm=coalesce(:fymm,fymm),fyzk= :fyzk,yhfs= :yhfs,"
            "yhfssm= :yhfssm,fyjf=coalesce(:fyjf,fyjf),yxrq= :yxrq,sfky= :sfky,sfzzsj= :sfzzsj,bzsm= :bzsm,"
            "cphm= :cphm,csrq= :csrq,dwzy= :dwzy,lxdh= :lxdh,xslc= :xslc,email= :email,ppxh= :ppxh,"
            "clys= :clys,lxdz= :lxdz,qtxx= :qtxx,pyzjh= :pyzjh where fykh= :fykh "),
        {{"fyxm", e.fyxm},
         {"fydj", e.fydj},
         {"fymm", e.fymm ? QVariant(*e.fymm) : QVariant()},
         {"fyzk", e.fyzk},
         {"yhfs", e.yhfs},
         {"yhfssm", SchemeDescription(db, e.yhfs)},
         {"fyjf", e.fyjf ? QVariant(*e.fyjf) : QVariant()},
         {"yxrq", e.yxrq.isValid() ? QVariant(e.yxrq) : QVariant()},
         {"sfky", e.sfky},
         {"sfzzsj", QStringLiteral("是")},
         {"bzsm", e.bzsm},
         {"cphm", e.cphm},
         {"csrq", e.csrq},
         {"dwzy", e.dwzy},
         {"lxdh", e.lxdh},
         {"xslc", e.xslc},
         {"email", e.email},
         {"ppxh", e.ppxh},
         {"clys", e.clys},
         {"lxdz", e.lxdz},
         {"qtxx", e.qtxx},
         {"pyzjh", PinyinInitials(e.fyxm)},
         {"fykh", e.fykh}});
    // Any count other than one row, including zero for a missing card, throws before commit.
    if (updated != 1)
        throw DbError(QStringLiteral("修改会员"), QString(),
                      QStringLiteral("会员卡号") + e.fykh + QStringLiteral("不存在！"));
    // The row records the difference: points going from 120 to 150 give bdsl 30. An unchanged or
    // omitted value writes nothing.
    if (e.fyjf && *e.fyjf != pointsBefore)
        WriteCardChange(db, {.fykh = e.fykh,
                             .fyxm = e.fyxm,
                             .fydj = e.fydj,
                             .bdsl = *e.fyjf - pointsBefore,
                             .lb = QStringLiteral("修改会员")});
    t.commit();
}

// ---------------------------------------------------------------------------------------------

TFormxgfyk::TFormxgfyk(const QString &fykh, QWidget *parent) : TMemberForm(Purpose::Edit, parent) {
    SetHelpEntry(this, QStringLiteral("xgfyk"));
    setWindowTitle(QStringLiteral("会员信息修改"));
    resize(720, 540);
    // An empty note means no red label above the buttons.
    FinishLayout(QString());
    // Load runs through RunEntry, which receives its DbError when the card does not exist.
    RunEntry([this, fykh] { Load(fykh); });
    edName->setFocus();
}

void TFormxgfyk::Load(const QString &fykh) {
    // The lists are filled first so that `show` below can find the stored level and scheme among
    // the items.
    FillLists();
    TQuery &q = dbhouse->qed;
    q.Open(QStringLiteral("select * from fy_khkhb where fykh= :fykh "), {{"fykh", fykh}});
    if (q.IsEmpty())
        throw DbError(QStringLiteral("修改会员"), q.Sql(),
                      QStringLiteral("会员卡号") + fykh + QStringLiteral("不存在！"));
    const auto text = [&q](const char *field) { return q.AsString(QLatin1String(field)); };
    const auto number = [&q](const char *field) { return FormatGeneral(q.AsFloat(QLatin1String(field))); };
    fykh_ = text("fykh");
    edCard->setText(fykh_);
    edName->setText(text("fyxm"));
    // The item shown is the current one, so that ↑ and ↓ move on from it.
    const auto show = [](QComboBox *box, const QString &value) {
        // A value not in the list gives index -1, and the stored text then goes in as edit text,
        // as happens for a colour, whose list starts empty here.
        box->setCurrentIndex(box->findText(value));
        if (box->currentText() != value) box->setEditText(value);
    };
    // Setting the level fires the combo's signal and runs LevelChosen, which is why the stored
    // discount is set after it.
    show(cbLevel, text("fydj"));
    show(cbScheme, text("yhfs"));         // the label shows the scheme's current description
    edDiscount->setText(number("fyzk"));  // as stored, after the level's choice
    edDeposit->setText(number("ckje"));
    edSpendable->setText(number("kxhje"));
    // Kept as text so ReadForm can tell whether the points box was changed.
    points_ = number("fyjf");
    edPoints->setText(points_);
    const QDate yxrq = DateFromText(text("yxrq"));
    ckValidUntil->setChecked(yxrq.isValid());
    edValidUntil->setText(yxrq.isValid() ? DateText(yxrq) : QString());
    // The status is kept as loaded and written back unchanged.
    sfky_ = text("sfky");
    edRemark->setText(text("bzsm"));
    edPlate->setText(text("cphm"));
    edBirthday->setText(text("csrq"));
    edEmployer->setText(text("dwzy"));
    edPhone->setText(text("lxdh"));
    edMileage->setText(text("xslc"));
    edEmail->setText(text("email"));
    edBrand->setText(text("ppxh"));
    show(cbColour, text("clys"));
    edAddress->setText(text("lxdz"));
    edOther->setText(text("qtxx"));
    edJoined->setText(text("drq"));
    q.Close();
    ReloadReminders();
}

MemberEdit TFormxgfyk::ReadForm() {
    MemberEdit e;
    CheckLevelAndPassword();
    // An unchanged points box leaves fyjf empty, so the update keeps the stored points.
    if (edPoints->text() != points_) {
        // Points may be negative after a reversal, but they are whole.
        const double fyjf = ReadNumber(edPoints, QStringLiteral("会员积分"), NumberSign::Signed);
        // 12.5 is refused, while -3 and 40 are accepted.
        if (fyjf != std::trunc(fyjf)) Refuse(edPoints, QStringLiteral("会员积分必须是整数！"));
        e.fyjf = fyjf;
    }
    e.yxrq = ReadValidUntil();
    ReadDetails(&e);
    e.sfky = sfky_;
    // Both boxes start empty: left empty they keep the stored password.
    if (!edConfirm->text().isEmpty()) e.fymm = HashMemberPassword(edConfirm->text());
    return e;
}

void TFormxgfyk::Save() {
    MemberEdit e = ReadForm();
    // Error fields map to the level and card boxes, and the dialog closes only when the save
    // succeeds.
    if (RunEntry([&e] { SaveMemberEdit(*dbhouse, e); }, {{"fydj", cbLevel}, {"fykh", edCard}})) accept();
}

void TFormxgfyk::Print() {
    IssueVoucher v;
    v.kh = edCard->text();
    v.ckr = edName->text();
    v.bkrq = DateText(DateFromText(edJoined->text()));
    v.jbr = CurrentOperator;
    // The deposit and balance as stored now, printed as at issuance.
    TQuery &q = dbhouse->qed;
    // Reads by the card number loaded, fykh_, not by the card box.
    q.Open(QStringLiteral("select ckje,kxhje from fy_khkhb where fykh= :fykh "), {{"fykh", fykh_}});
    // Two decimals, so 100 prints as 100.00, and the amount in words is made from that text.
    v.cxx = QString::number(RoundTo(2, q.AsFloat(QStringLiteral("ckje"))), 'f', 2);
    v.gzxx = QString::number(RoundTo(2, q.AsFloat(QStringLiteral("kxhje"))), 'f', 2);
    q.Close();
    v.cxd = AmountInWords(v.cxx);
    v.gzdx = AmountInWords(v.gzxx);
    PreviewVoucher(IssueVoucherLayout(v));
}
