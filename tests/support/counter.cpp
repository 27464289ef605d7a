/*
 * Seeds a test shop's database with a member level, a conversion scheme, four catalogue items and
 * members, and runs a second selling counter against the same database. Items go in through a raw
 * insert followed by WriteStockOpenings. Members get a card row plus a loss-status row, except the
 * walk-in card, whose existing row is only updated. SellingCounter opens its own connection in its
 * own thread and keeps running money operations until its destructor sets the stop flag and joins.
 */
#include "support/counter.h"

#include "core/passwordhash.h"
#include "core/pinyin.h"
#include "data/database.h"
#include "data/dbware.h"
#include "data/ledger.h"
#include "data/paths.h"
#include "settlement/membercard.h"
#include "tools/moneyops.h"

// Converts each UTF-8 literal to QString in SettlementEntry's field order; the header's defaults
// leave the unused amounts empty.
SettlementEntry Entry(PayMethod m, const char *due, const char *cash, const char *stored, const char *credit,
                      const char *voucher, const char *mobile) {
    return {m,
            QString::fromUtf8(due),
            QString::fromUtf8(cash),
            QString::fromUtf8(stored),
            QString::fromUtf8(credit),
            QString::fromUtf8(voucher),
            QString::fromUtf8(mobile)};
}

namespace {
void MakeItem(Tdbhouse &db, const QString &sslb, const QString &spmc, double xsdj, double jhdj, bool stocked,
              double spsl) {
    // Each item gets the unit 次 and the pinyin initials of its name, so lookups by initials find
    // it.
    db.Exec(
        "insert into fy_spmcszb(sslb,spmc,pyzjh,spdw,xsdj,jhdj,spsl,sfcykc) "
        "values(:sslb,:spmc,:pyzjh,:dw,:xsdj,:jhdj,:spsl,:sfcykc)",
        {{"sslb", sslb},
         {"spmc", spmc},
         {"pyzjh", PinyinInitials(spmc)},
         {"dw", "次"},
         {"xsdj", xsdj},
         {"jhdj", jhdj},
         {"spsl", spsl},
         {"sfcykc", stocked ? "是" : "否"}});
    // Stock openings are written right after the insert, so a stocked item starts from its
    // quantity (车蜡 10, 旧蜡 5).
    WriteStockOpenings(db, "修改商品", spmc);
}
}  // namespace

void MakeCounterShop(Tdbhouse &db) {
    db.Exec("insert into fy_zzszb(jbmc,fwzk,cpzk,jfstart,jfend) values('金卡',0.9,0.8,0,0)");
    db.Exec(
        "insert into fy_yhfsszb(yhmc,yhzl,ckyhl,ljxhje,zhje,yhsm) values('满1000返50','消费金额转现金',1,"
        "1000,50,'累计消费 1000转换金额50')");
    MakeItem(db, "服务类", "打蜡", 150, 40, false, 0);
    MakeItem(db, "美容用品", "车蜡", 120, 55, true, 10);
    MakeItem(db, "美容用品", "贴膜", 300, 100, false, 4);
    MakeItem(db, "美容用品", "旧蜡", 50, 20, true, 5);
}

void MakeMember(Tdbhouse &db, const TestMember &m) {
    // The walk-in card 0000 is never inserted: its row must already exist, and only its balances
    // are overwritten, with deposit 5.
    if (m.fykh == kWalkInCard) {
        db.Exec(
            "update fy_khkhb set kxhje=:b,ckje=5,fyjf=10,fyzjf=20,ljxhje=:lj,bcyjedh=:c where fykh='0000'",
            {{"b", m.balance}, {"lj", m.cumulative}, {"c", m.carry}});
        return;
    }
    // A null expiry is bound as a null QVariant, so the column holds NULL; the password is stored
    // only in its HashMemberPassword form.
    db.Exec(
        "insert into fy_khkhb(fykh,fyxm,fydj,fymm,yhfs,yhfssm,ckje,kxhje,fyjf,fyzjf,ljxhje,bcyjedh,ycs,"
        "yxrq,sfky,cphm,ppxh,clys,xslc,lxdh,lxdz,qtxx,pyzjh) values(:k,:n,:d,:p,:y,:ys,500,:b,10,20,:lj,:c,3,"
        ":yxrq,'是',:cphm,'宝马3系','白色','12000',:lxdh,'科技园','',:pyzjh)",
        {{"k", m.fykh},
         {"n", m.fyxm},
         {"d", m.fydj},
         {"p", HashMemberPassword(m.password)},
         {"y", m.converts ? "满1000返50" : "无优惠"},
         {"ys", m.converts ? "累计消费 1000转换金额50" : "可消费金额=所付金额X1"},
         {"b", m.balance},
         {"lj", m.cumulative},
         {"c", m.carry},
         {"yxrq", m.yxrq.isNull() ? QVariant() : QVariant(m.yxrq)},
         {"cphm", m.cphm},
         {"lxdh", m.lxdh},
         {"pyzjh", PinyinInitials(m.fyxm)}});
    db.Exec("insert into fy_gsb(fykh,fyxm,gsbz,gsrq) values(:k,:n,:s,'')",
            {{"k", m.fykh}, {"n", m.fyxm}, {"s", m.lost ? "是" : "否"}});
}

SellingCounter::SellingCounter() {
    // DatabasePath() is read on the constructing thread and copied into the lambda; if opening
    // fails the thread ends and Written() stays 0.
    thread_ = std::thread([this, path = DatabasePath()] {
        Tdbhouse other(QStringLiteral("other_counter"));
        if (!OpenDatabase(other, path)) return;
        MoneyOps ops(other, 5, "C");
        // Only operations with an empty refusal count. Kind index 0 runs when written_ is a
        // multiple of 3, otherwise index 2, so successes go 0, 2, 2, 0, 2, 2, and a refused
        // operation is retried with the same kind.
        while (!stop_)
            if (ops.Run(MoneyOps::KindsKeepingCards()[written_ % 3 == 0 ? 0 : 2]).refusal.isEmpty())
                ++written_;
    });
}

SellingCounter::~SellingCounter() {
    // The loop ends after the current operation; join waits for it, so the other connection is
    // closed before the object goes.
    stop_ = true;
    thread_.join();
}
