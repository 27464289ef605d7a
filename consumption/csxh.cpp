#include "consumption/csxh.h"

#include <cmath>

#include "cards/membercard.h"
#include "consumption/jffsxh.h"
#include "core/Global.h"
#include "core/clock.h"
#include "core/convert.h"
#include "data/dbware.h"
#include "data/serials.h"

namespace {
const QString kOperation = QStringLiteral("次数消费");
const QString kNo = QStringLiteral("否");
}  // namespace

QList<CountService> CountsShown(Tdbhouse &db, const QString &fykh) {
    TQuery q(db, QStringLiteral("counts"));
    q.Open(QStringLiteral("select b.fwmc,coalesce(b.kycs,0)-coalesce((select sum(w.xhcs) from fy_xhmxlsb w "
                          "where w.spmc=b.fwmc),0) as kycs from fy_csxhxmb_bak b where b.fykh= :fykh "
                          "order by b.iid"),
           {{"fykh", fykh}});
    QList<CountService> services;
    for (q.First(); !q.Eof(); q.Next())
        services << CountService{q.AsString(QStringLiteral("fwmc")), q.AsFloat(QStringLiteral("kycs"))};
    return services;
}

QString CountQuantityRefusal(const QString &text, double shown, CountMode mode, double *quantity) {
    double q = 0;
    if (!ParseAmount(text, &q) || q < 1 || q != std::floor(q) || q > 1e9)
        return QStringLiteral("消费次数必须是数字！");
    if (mode == CountMode::Consumption && q > shown) return QStringLiteral("没有可用次了！");
    *quantity = q;
    return {};
}

void AddCountLine(Tdbhouse &db, const CountMember &m, const QString &fwmc, double quantity, CountMode mode,
                  const QString &ygxm) {
    const double q = mode == CountMode::Reversal ? -quantity : quantity;
    Transaction t(db, kOperation);
    const int merged =
        db.Exec(QStringLiteral("update fy_xhmxlsb set sl=sl+ :q,xhcs=xhcs+ :q where spmc= :spmc "),
                {{"q", q}, {"spmc", fwmc}});
    if (merged == 0) {
        db.Exec(QStringLiteral(
                    "insert into fy_xhmxlsb(pzhm,fykh,fyxm,spmc,pyzjh,sslb,dj,zzl,sl,zhdj,hjje,xhcs,"
                    "fkfs,ygxm,ygtcfs,ygtcbl,ygtcje,tsrq,sftsjl,sfcl,drq,sj,czy,cphm,ppxh,yhfs,fydj) "
                    "select :pzhm,:fykh,:fyxm,fwmc,pyzjh,sslb,0,0,:q,0,0,:q,'',:ygxm,:ygtcfs,0,0,:tsrq,"
                    ":no,:no,:drq,:sj,:czy,:cphm,:ppxh,:yhfs,:fydj from fy_csxhxmb_bak where fykh= :fykh "
                    "and fwmc= :spmc order by iid limit 1"),
                {{"pzhm", NextSerial(db, SerialKind::Consumption)},
                 {"fykh", m.fykh},
                 {"fyxm", m.fyxm},
                 {"q", q},
                 {"ygxm", ygxm},
                 {"ygtcfs", QStringLiteral("无提成")},
                 {"tsrq", Today().addDays(720)},
                 {"no", kNo},
                 {"drq", Today()},
                 {"sj", Now()},
                 {"czy", CurrentOperator},
                 {"cphm", m.cphm},
                 {"ppxh", m.ppxh},
                 {"yhfs", m.yhfs},
                 {"fydj", m.fydj},
                 {"spmc", fwmc}});
    }
    t.commit();
}

void DeleteCountLines(Tdbhouse &db, const QString &spmc) {
    db.Exec(QStringLiteral("delete from fy_xhmxlsb where spmc= :spmc "), {{"spmc", spmc}});
}

CountResult ConfirmCounts(Tdbhouse &db, const CountMember &m, const QString &bzsm) {
    Transaction t(db, kOperation);
    if (db.Scalar(QStringLiteral("select count(*) from fy_xhmxlsb")).toInt() == 0) return {};
    CountResult r;
    r.pzhm = NextSerial(db, SerialKind::Consumption);
    r.total = db.Scalar(QStringLiteral("select sum(xhcs) from fy_xhmxlsb")).toDouble();
    CopyLines(db, r.pzhm);
    db.Exec(QStringLiteral("insert into fy_xhhzb(pzhm,fykh,fyxm,ysje,ssje,fkfs,xsje,ckje,xykje,djjfkje,sdjf,"
                           "xhcs,drq,sj,bzsm,czy,cphm,ppxh,yhfs,fydj) values(:pzhm,:fykh,:fyxm,0,0,:fkfs,0,0,"
                           "0,0,0,:xhcs,:drq,:sj,:bzsm,:czy,:cphm,:ppxh,:yhfs,:fydj)"),
            {{"pzhm", r.pzhm},
             {"fykh", m.fykh},
             {"fyxm", m.fyxm},
             {"fkfs", QStringLiteral("次数")},
             {"xhcs", r.total},
             {"drq", Today()},
             {"sj", Now()},
             {"bzsm", bzsm},
             {"czy", CurrentOperator},
             {"cphm", m.cphm},
             {"ppxh", m.ppxh},
             {"yhfs", m.yhfs},
             {"fydj", m.fydj}});
    // The walk-in card keeps no counts: its lines are for the record only.
    if (m.fykh != kWalkInCard) {
        db.Exec(QStringLiteral("update fy_csxhxmb_bak set kycs=coalesce(kycs,0)-(select sum(w.xhcs) from "
                               "fy_xhmxlsb w where w.spmc=fy_csxhxmb_bak.fwmc) where fykh= :fykh and fwmc in "
                               "(select spmc from fy_xhmxlsb)"),
                {{"fykh", m.fykh}});
        db.Exec(QStringLiteral("update fy_khkhb set ycs=coalesce(ycs,0)- :t where fykh= :fykh "),
                {{"t", r.total}, {"fykh", m.fykh}});
    }
    db.Exec(QStringLiteral("delete from fy_xhmxlsb"));
    t.commit();
    return r;
}
