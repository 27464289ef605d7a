#include "consumption/dhsp.h"

#include <stdexcept>

#include <QStringList>

#include "core/Global.h"
#include "core/clock.h"
#include "data/dbware.h"
#include "data/schema.h"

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
                       ":t||'%' or g.pyzjh like :t||'%' order by g.iid"),
        {{"t", text}});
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

bool SaveRedemption(Tdbhouse &db, const QString &fykh) {
    Transaction t(db, kOperation);
    const double held = HeldPoints(db, fykh);
    if (db.Scalar(QStringLiteral("select count(*) from fy_jfdhlsb where fykh= :fykh "), {{"fykh", fykh}})
            .toInt() == 0)
        return false;
    if (PointsLeft(db, fykh) < 0) throw std::runtime_error(kShort.toStdString());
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
    db.Exec(QStringLiteral("delete from fy_jfdhlsb where fykh= :fykh "), {{"fykh", fykh}});
    t.commit();
    return true;
}

void UndoRedemption(Tdbhouse &db, int iid) {
    Transaction t(db, kOperation);
    db.Exec(
        QStringLiteral("update fy_dhspszb set kcsl=coalesce(kcsl,0)+(select dhsl from fy_jfdhb where iid= "
                       ":iid) where spmc=(select spmc from fy_jfdhb where iid= :iid)"),
        {{"iid", iid}});
    db.Exec(QStringLiteral("update fy_khkhb set fyjf=coalesce(fyjf,0)+(select dhjf from fy_jfdhb where iid= "
                           ":iid) where fykh=(select fykh from fy_jfdhb where iid= :iid)"),
            {{"iid", iid}});
    db.Exec(QStringLiteral("delete from fy_jfdhb where iid= :iid "), {{"iid", iid}});
    t.commit();
}
