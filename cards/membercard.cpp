#include "cards/membercard.h"

#include <QBoxLayout>
#include <QLabel>

#include "consumption/jffs.h"
#include "core/Global.h"
#include "core/clock.h"
#include "core/convert.h"
#include "core/passwordhash.h"
#include "core/pinyin.h"
#include "data/dbware.h"
#include "ui/entry.h"

MemberRow MemberOfRow(const TQuery &q, int row) {
    const auto text = [&](const char *f) { return q.Value(row, QLatin1String(f)).toString(); };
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
    TQuery &q = db.qy;
    q.Open(QStringLiteral("select * from fy_khkhb where fykh= :fykh "), {{"fykh", fykh}});
    if (q.IsEmpty())
        throw DbError(operation, q.Sql(), QStringLiteral("会员卡号") + fykh + QStringLiteral("不存在！"));
    MemberRow m = MemberOfRow(q, 0);
    q.Close();
    return m;
}

void WriteMoneyIn(Tdbhouse &db, const MoneyIn &in, const Payment &payment) {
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
    return stored.isValid() && VerifyMemberPassword(typed, stored.toString());
}

void RefuseWalkInCard(const QString &fykh) {
    if (fykh == kWalkInCard)
        throw EntryError(QStringLiteral("系统默认数据,不能修改！"), QStringLiteral("fykh"));
}

void AddReturnFirstHint(QBoxLayout *layout, QWidget *parent) {
    auto *hint = new QLabel(QStringLiteral("提示：先点击“返回”按钮再可对其它功能进行操作！"), parent);
    hint->setStyleSheet(QStringLiteral("color: red"));
    layout->addWidget(hint);
}

QStringList CardNumbers(Tdbhouse &db, const QString &fykh) {
    QStringList numbers{fykh};
    // Each step goes one re-issue back; a number seen before ends the walk.
    for (QString current = fykh;;) {
        current =
            db.Scalar(QStringLiteral("select fykh from fy_hkb where xfykh= :fykh order by hkrq desc limit 1"),
                      {{"fykh", current}})
                .toString();
        if (current.isEmpty() || numbers.contains(current)) return numbers;
        numbers << current;
    }
}

void RefuseBlanksAroundCard(const QString &fykh, const QString &field) {
    if (fykh != fykh.trimmed()) throw EntryError(QStringLiteral("会员卡号前后不能有空格！"), field);
}
