/*
 * Shared helpers for member-card operations: reading member and buyer rows, writing change and
 * top-up records, entry checks that throw EntryError, and building the date-bounded condition that
 * follows a card back through its re-issues. The reads open named queries held by Tdbhouse (qfydj,
 * qy, qed) and close them before returning, so a caller must not rely on one of those queries
 * staying open across these calls. Every record written is stamped with Now() and CurrentOperator.
 */
#include "settlement/membercard.h"

#include <QBoxLayout>
#include <QLabel>

#include "core/Global.h"
#include "core/clock.h"
#include "core/convert.h"
#include "core/passwordhash.h"
#include "core/pinyin.h"
#include "data/dbware.h"
#include "settlement/jffs.h"
#include "ui/entry.h"

// Reads the given row of an already opened query. Buyer fields not named here keep their defaults;
// ReadLevelDiscounts fills cpzk and fwzk.
Buyer BuyerOfRow(const TQuery &q, int row) {
    const auto text = [&](const char *f) { return q.Value(row, QLatin1String(f)).toString(); };
    const auto number = [&](const char *f) { return q.Value(row, QLatin1String(f)).toDouble(); };
    return {.fykh = text("fykh"),
            .fyxm = text("fyxm"),
            .fydj = text("fydj"),
            .cphm = text("cphm"),
            .ppxh = text("ppxh"),
            .yhfs = text("yhfs"),
            .fyjf = number("fyjf"),
            .kxhje = number("kxhje")};
}

void ReadLevelDiscounts(Tdbhouse &db, Buyer &buyer) {
    TQuery &q = db.qfydj;
    q.Open(QStringLiteral("select cpzk,fwzk from fy_zzszb where jbmc= :jbmc "), {{"jbmc", buyer.fydj}});
    const auto discount = [&](const char *f) {
        const QVariant v = q.IsEmpty() ? QVariant() : q.Field(QLatin1String(f));
        // A level with no row, or a NULL or empty discount, gets 1.0.
        return v.isNull() || v.toString().isEmpty() ? 1.0 : v.toDouble();
    };
    buyer.cpzk = discount("cpzk");
    buyer.fwzk = discount("fwzk");
    q.Close();
}

MemberRow MemberOfRow(const TQuery &q, int row) {
    const auto text = [&](const char *f) { return q.Value(row, QLatin1String(f)).toString(); };
    // Positional, so the order must follow MemberRow's fields.
    return {text("fykh"),
            text("fyxm"),
            text("fydj"),
            text("yhfs"),
            text("yhfssm"),
            text("cphm"),
            text("ppxh"),
            q.Value(row, QStringLiteral("kxhje")).toDouble(),
            q.Value(row, QStringLiteral("ycs")).toDouble()};
}

MemberRow ReadMember(Tdbhouse &db, const QString &fykh, const QString &operation) {
    // Takes row 0 of the shared query qy. A missing card throws DbError under the caller's
    // operation name.
    TQuery &q = db.qy;
    q.Open(QStringLiteral("select * from fy_khkhb where fykh= :fykh "), {{"fykh", fykh}});
    if (q.IsEmpty())
        throw DbError(operation, q.Sql(), QStringLiteral("会员卡号") + fykh + QStringLiteral("不存在！"));
    MemberRow m = MemberOfRow(q, 0);
    q.Close();
    return m;
}

void WriteCardChange(Tdbhouse &db, const CardChange &c) {
    db.Exec(QStringLiteral("insert into fy_bdjlb(jylsh,fykh,fyxm,lx,fwmc,bdsl,bdje,fydj,lb,sj,czy) "
                           "values(:jylsh,:fykh,:fyxm,:lx,:fwmc,:bdsl,:bdje,:fydj,:lb,:sj,:czy)"),
            {{"jylsh", c.jylsh},
             {"fykh", c.fykh},
             {"fyxm", c.fyxm},
             {"lx", c.fwmc.isEmpty() ? QStringLiteral("积分") : QStringLiteral("次数")},
             {"fwmc", c.fwmc},
             {"bdsl", c.bdsl},
             {"bdje", RoundTo(2, c.bdje)},
             {"fydj", c.fydj},
             {"lb", c.lb},
             {"sj", Now()},
             {"czy", CurrentOperator}});
}

void WriteBasketCounts(Tdbhouse &db, const CardChange &c) {
    // Writes one row per basket item of the card whose kycs is nonzero: bdsl is kycs, and bdje is
    // bcjf rounded to cents, with NULL counting as 0. The fwmc, bdsl and bdje of c are not used.
    db.Exec(QStringLiteral("insert into fy_bdjlb(jylsh,fykh,fyxm,lx,fwmc,bdsl,bdje,fydj,lb,sj,czy) select "
                           ":jylsh,fykh,:fyxm,'次数',fwmc,kycs,round(coalesce(bcjf,0),2),:fydj,:lb,:sj,:czy "
                           "from fy_csxhxmb where fykh= :fykh and kycs<>0 order by iid"),
            {{"jylsh", c.jylsh},
             {"fyxm", c.fyxm},
             {"fydj", c.fydj},
             {"lb", c.lb},
             {"sj", Now()},
             {"czy", CurrentOperator},
             {"fykh", c.fykh}});
}

void WriteMoneyIn(Tdbhouse &db, const MoneyIn &in, const Payment &payment) {
    // ckje is the payment's amount due, while kxhje, yye and xye come from the caller's MoneyIn.
    // fkfs stores the method text.
    db.Exec(QStringLiteral(
                "insert into fy_czb(jylsh,fykh,fyxm,pyzjh,yhfs,yhfssm,fydj,jfrq,ckje,kxhje,czy,bzsm,jfsj,"
                "ckbz,fkfs,yye,xye,cphm,ppxh) values(:jylsh,:fykh,:fyxm,:pyzjh,:yhfs,:yhfssm,:fydj,:jfrq,"
                ":ckje,:kxhje,:czy,:bzsm,:jfsj,:ckbz,:fkfs,:yye,:xye,:cphm,:ppxh)"),
            {{"jylsh", payment.jylsh},
             {"fykh", in.member.fykh},
             {"fyxm", in.member.fyxm},
             {"pyzjh", PinyinInitials(in.member.fyxm)},
             {"yhfs", in.member.yhfs},
             {"yhfssm", in.member.yhfssm},
             {"fydj", in.member.fydj},
             {"jfrq", Today()},
             {"ckje", RoundTo(2, payment.sfje)},
             {"kxhje", RoundTo(2, in.kxhje)},
             {"czy", CurrentOperator},
             {"bzsm", in.bzsm},
             {"jfsj", Now()},
             {"ckbz", in.ckbz},
             {"fkfs", payment.sffs},
             {"yye", RoundTo(2, in.yye)},
             {"xye", RoundTo(2, in.xye)},
             {"cphm", in.member.cphm},
             {"ppxh", in.member.ppxh}});
}

bool MemberPasswordMatches(Tdbhouse &db, const QString &fykh, const QString &typed) {
    const QVariant stored =
        db.Scalar(QStringLiteral("select fymm from fy_khkhb where fykh= :fykh "), {{"fykh", fykh}});
    // An invalid result from Scalar gives false without calling the verifier.
    return stored.isValid() && VerifyMemberPassword(typed, stored.toString());
}

void RefuseWalkInCard(const QString &fykh) {
    // The error names the field "fykh" for the entry layer.
    if (fykh == kWalkInCard)
        throw EntryError(QStringLiteral("系统默认数据,不能修改！"), QStringLiteral("fykh"));
}

void AddReturnFirstHint(QBoxLayout *layout, QWidget *parent) {
    // Parented to parent, so it is deleted along with it.
    auto *hint = new QLabel(QStringLiteral("提示：先点击“返回”按钮再可对其它功能进行操作！"), parent);
    hint->setStyleSheet(QStringLiteral("color: red"));
    layout->addWidget(hint);
}

CardHistory CardHistoryOf(Tdbhouse &db, const QString &fykh, const QString &dateColumn) {
    // Starts with the card's own rows. If the card goes back through A, then B, for example, the
    // condition becomes "(fykh= :card0 or (fykh= :card1 and col<= :until1) or ...)". dateColumn is
    // spliced into the SQL as a column name.
    CardHistory h{QStringLiteral("(fykh= :card0"), {{QStringLiteral("card0"), fykh}}};
    // A number given away by a re-issue and issued again: its earlier rows are the other card's.
    const QVariant givenAway =
        db.Scalar(QStringLiteral("select max(hkrq) from fy_hkb where fykh= :fykh "), {{"fykh", fykh}});
    if (!givenAway.isNull()) {
        // Once this number has been given away by a re-issue, only rows after the latest such date
        // belong to the card. The double parenthesis is closed by the final ')'.
        h.condition = QStringLiteral("((fykh= :card0 and %1> :given0)").arg(dateColumn);
        h.params << std::pair{QStringLiteral("given0"), givenAway};
    }
    QString current = fykh;
    for (int i = 1; i < 50; ++i) {  // no card is re-issued fifty times; a loop in fy_hkb ends here
        TQuery &q = db.qed;
        // Finds the card that was replaced by current, taking the latest re-issue if there are
        // several.
        q.Open(QStringLiteral("select fykh,hkrq from fy_hkb where xfykh= :fykh order by hkrq desc limit 1"),
               {{"fykh", current}});
        const QString previous = q.IsEmpty() ? QString() : q.AsString(QStringLiteral("fykh"));
        const QVariant until = q.IsEmpty() ? QVariant() : q.Field(QStringLiteral("hkrq"));
        q.Close();
        // Stops when there is no predecessor or the chain comes back to the starting card.
        if (previous.isEmpty() || previous == fykh) break;
        const QString card = QStringLiteral("card%1").arg(i), day = QStringLiteral("until%1").arg(i);
        // Each predecessor contributes its rows up to the day it was replaced. The names card1,
        // until1 and so on differ at each step, so no parameter is bound twice.
        h.condition += QStringLiteral(" or (fykh= :%1 and %2<= :%3)").arg(card, dateColumn, day);
        h.params << std::pair{card, QVariant(previous)} << std::pair{day, until};
        current = previous;
    }
    h.condition += u')';
    return h;
}

void RefuseBlanksAroundCard(const QString &fykh, const QString &field) {
    // Refuses leading or trailing whitespace, as QString::trimmed defines it.
    if (fykh != fykh.trimmed()) throw EntryError(QStringLiteral("会员卡号前后不能有空格！"), field);
}

bool IsCardLost(Tdbhouse &db, const QString &fykh) {
    // A card counts as lost when any fy_gsb row for it has gsbz "是".
    return db.Scalar(
                 QStringLiteral("select count(*) as expr1001 from fy_gsb where fykh= :fykh and gsbz= :gsbz "),
                 {{"fykh", fykh}, {"gsbz", QStringLiteral("是")}})
               .toInt() > 0;
}

bool IsReservedLevel(const QString &jbmc) {
    return jbmc == QStringLiteral("无卡客户");
}
bool IsReservedScheme(const QString &yhmc) {
    return yhmc == QStringLiteral("无优惠");
}
QString ReservedMessage() {
    return QStringLiteral("系统默认值，不能修改！");
}
