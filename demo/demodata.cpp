/*
 * Fills an empty shop database with a simulated history of a vehicle-care shop. It first writes
 * master data: levels, discount schemes, items, packages, gifts, employees and counter logins.
 * Members then join over plan_.days days and top up, buy counts, consume, use counts and redeem
 * points. DemoShop::Run drives the days: each day's events are sorted by a random moment and run
 * in order, and queued reversals in later_ run first once their moment arrives. Money-in events
 * write their rows directly, while sales, count use and redemption go through the program's own
 * operations under an AtCounter. Member balances live in Member and are pushed to the member row
 * before those operations and read back after them.
 */
#include "demo/demodata.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <random>
#include <vector>

#include <QDate>
#include <QDateTime>

#include "consumption/csxh.h"
#include "consumption/dhsp.h"
#include "consumption/xzxh.h"
#include "core/Global.h"
#include "core/clock.h"
#include "core/convert.h"
#include "core/passwordhash.h"
#include "core/pinyin.h"
#include "data/dbware.h"
#include "data/serials.h"
#include "settlement/jffsxh.h"

namespace {

// A membership level: its two discount factors become fwzk and cpzk in fy_zzszb, and
// jfstart..jfend its point range. BuyerOf and InsertMember find a level by matching its name
// against Member::fydj.
struct Level {
    const char *name;
    double fwzk, cpzk;
    int jfstart, jfend;
};
// Run draws index 0..3 with weights 55%, 30%, 12% and 3%, from one Chance() value r cut at 0.55,
// 0.85 and 0.97.
const Level kLevels[] = {{"普通卡", 0.95, 0.98, 0, 999},
                         {"银卡", 0.9, 0.95, 1000, 2999},
                         {"金卡", 0.85, 0.9, 3000, 9999},
                         {"钻石卡", 0.8, 0.88, 10000, 99999}};

// A discount scheme: factor turns a payment into the amount credited, so TopUp with 500 paid at
// 1.1 credits 550. threshold and cash go to fy_yhfsszb as ljxhje and zhje, and Issue draws one of
// the three deposits uniformly.
struct Scheme {
    const char *name, *kind;
    double factor, threshold, cash;
    const char *description;
    double deposits[3];  // typical deposits at issue
};
// Index 0 is skipped by MasterData as built in; Run assigns indices 0..3 with weights 55%, 17%,
// 16% and 12%.
const Scheme kSchemes[] = {
    {"无优惠", "无优惠", 1, 0, 0, "可消费金额=所付金额X1", {0, 200, 500}},
    {"充500送50", "存款优惠", 1.1, 0, 0, "可消费金额=所付金额X1.1", {500, 500, 1000}},
    {"充1000送200", "存款优惠", 1.2, 0, 0, "可消费金额=所付金额X1.2", {1000, 1000, 2000}},
    {"消费满1000返50", "消费金额转现金", 1, 1000, 50, "累计消费 1000转换金额50", {0, 0, 300}},
};

// A sale item: stocked items are tracked in stock_ at the same index and restocked, and a nonzero
// remindDays becomes a fy_spxhhtsb row.
struct Item {
    const char *category, *name, *unit;
    double price, cost;
    bool stocked;
    int remindDays;  // 0: no reminder after consumption
};
// Order matters: the first kServices entries are the services Consume picks 70% of the time, and
// kPackages refers to entries by index.
const Item kItems[] = {
    {"服务类", "普通洗车", "次", 30, 8, false, 0},      {"服务类", "精致洗车", "次", 60, 15, false, 0},
    {"服务类", "打蜡", "次", 150, 40, false, 60},       {"服务类", "内饰清洗", "次", 200, 50, false, 0},
    {"服务类", "漆面抛光", "次", 300, 80, false, 0},    {"服务类", "镀膜", "次", 800, 260, false, 365},
    {"服务类", "发动机舱清洗", "次", 80, 20, false, 0}, {"服务类", "空调清洗", "次", 120, 30, false, 180},
    {"服务类", "更换机油", "次", 80, 10, false, 180},   {"服务类", "四轮定位", "次", 100, 20, false, 0},
    {"洗护用品", "玻璃水", "瓶", 15, 6, true, 0},       {"洗护用品", "轮胎光亮剂", "瓶", 35, 14, true, 0},
    {"美容用品", "车蜡", "盒", 120, 55, true, 0},       {"美容用品", "车载香薰", "个", 60, 22, true, 0},
    {"汽车配件", "雨刮片", "副", 45, 18, true, 0},      {"汽车配件", "全合成机油4L", "桶", 260, 150, true, 0},
    {"汽车配件", "脚垫", "套", 150, 70, true, 0},       {"饮料", "矿泉水", "瓶", 3, 1, true, 0},
};
// Must equal the number of leading 服务类 entries in kItems; Consume splits the index range with it,
// and all of these have stocked false, so they never touch stock_.
constexpr int kServices = 10;  // the first items are services

// A count package: each tuple names a kItems index, the uses sold and the fee for them, and
// SellCounts writes one count row per tuple.
struct Package {
    const char *name;
    std::vector<std::tuple<int, int, double>> items;  // item index, uses, price
};
// Indices 0, 1, 2, 8, 7 and 6 all fall among the first kServices items, so packages only sell
// services.
const Package kPackages[] = {
    {"洗车十次卡", {{0, 10, 250}}},
    {"精洗美容套餐", {{1, 5, 260}, {2, 2, 260}}},
    {"保养套餐", {{8, 2, 140}, {7, 1, 100}, {6, 2, 140}}},
};

// A gift Redeem offers once its points are no more than the member's fyjf; MasterData stocks each
// with 500 units.
struct Goods {
    const char *name;
    double points;
};
// A point is earned per 100 yuan spent, so the goods are within a regular's reach.
const Goods kGoods[] = {
    {"洗车毛巾", 20}, {"玻璃水兑换装", 15}, {"车载香水", 50}, {"晴雨伞", 80}, {"车用吸尘器", 300}};

// One is drawn uniformly as the serving employee for each sale or count use.
const char *const kEmployees[] = {"王师傅", "李建国", "赵小龙", "陈伟", "刘洋",
                                  "张强",   "杨帆",   "周杰",   "吴斌", "孙丽"};

// A counter login: dm is written as the operator in rows and in CurrentOperator, and userid goes
// into serial numbers and CurrentUserId.
struct Operator {
    const char *dm, *name, *userid;
};
// OperatorAt gives index 0 on Sundays and splits other days between 1 and 2 at 14:00; MasterData
// creates logins only for the entries other than admin.
const Operator kOperators[] = {
    {"admin", "系统管理员", "001"}, {"zhangm", "张敏", "002"}, {"wangf", "王芳", "003"}};

// The program's clock and logged-in operator as they were at a moment of the shop's history, so
// that its own operations write that day and that operator.
class AtCounter {
  public:
    // Saves the operator globals before overwriting them and builds clock_ from at. The destructor
    // writes the saved values back, so an AtCounter must span exactly one operation, and nested
    // ones unwind in reverse order.
    AtCounter(const QDateTime &at, const Operator &op)
        : clock_(at), operator_(CurrentOperator), userId_(CurrentUserId) {
        CurrentOperator = QString::fromLatin1(op.dm);
        CurrentUserId = QString::fromLatin1(op.userid);
    }
    // Runs before clock_ is destroyed, since members are destroyed after the destructor body.
    ~AtCounter() {
        CurrentOperator = operator_;
        CurrentUserId = userId_;
    }

  private:
    // Declared first, so the clock exists before the constructor body changes the operator globals
    // and is destroyed after the destructor has restored them.
    ClockAt clock_;
    // The operator globals as they stood before this object, written back by the destructor.
    QString operator_, userId_;
};

// Each QChar of the converted string is one surname, and ChineseName picks one uniformly.
const char *const kSurnames =
    "王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗郑梁谢宋唐许韩冯邓曹彭曾肖田董袁潘于蒋蔡余杜叶程苏魏吕丁任沈姚卢"
    "姜崔钟谭陆汪范金石廖贾夏韦付方白邹孟熊秦邱江尹薛闫段雷侯龙史陶黎贺顾毛郝龚邵万钱严覃武戴莫孔向汤";
// Given-name characters; ChineseName appends one or two of them.
const char *const kGiven =
    "伟芳娜秀英敏静丽强磊军洋勇艳杰娟涛明超秀兰霞平刚桂英华建国志伟海燕红梅文辉鹏飞晓东宇航子涵浩然欣怡佳琪思"
    "远俊杰雨桐嘉怡一鸣";
const char *const kBrands[] = {"大众朗逸", "丰田卡罗拉",    "本田雅阁", "日产轩逸", "别克英朗",
                               "宝马3系",  "奥迪A4L",       "比亚迪秦", "吉利帝豪", "长安CS75",
                               "哈弗H6",   "特斯拉Model 3", "奔驰C级",  "马自达6",  "五菱宏光"};
const char *const kColours[] = {"白色", "黑色", "银色", "灰色", "红色", "蓝色", "香槟色"};
// Drawn for the letter that follows the prefix in each member's plate number.
const char *const kPlateLetters = "ABCDEFGHJKLMNPQRSTUVWXYZ";

// A card as the simulation tracks it in memory. SyncMember pushes kxhje, fyjf, fyzjf, ljxhje,
// bcyjedh and ycs to fy_khkhb, and ReadBackMember replaces them after each program operation, so
// memory and row agree between events.
struct Member {
    QString fykh, fyxm, pyzjh, fydj, yhfs, cphm, ppxh, clys, lxdh, csrq;
    // Index into kSchemes; yhfs holds that scheme's name.
    int scheme = 0;
    QDate joined;
    QDateTime issuedAt;
    double ckje = 0, kxhje = 0, fyjf = 0, fyzjf = 0, ljxhje = 0, bcyjedh = 0, ycs = 0;
    // Changed only by SellCounts and UseCounts, each right after its database write; ConsumeCounts
    // picks among entries above zero.
    std::map<int, double> counts;  // service → uses left
};

// How a payment of the counter is split over cash, stored value, credit card and voucher.
struct Parts {
    double cash = 0, stored = 0, credit = 0, voucher = 0;
};

// Runs the simulation against one database. Draws come from rng_ in a fixed order, so adding or
// moving a draw changes every value drawn after it.
class DemoShop {
  public:
    DemoShop(Tdbhouse &db, const DemoPlan &plan, quint32 seed) : db_(db), plan_(plan), rng_(seed) {}
    DemoResult Run(const std::function<void(const QString &)> &progress);

  private:
    // Inclusive at both ends: Uniform(0, 2) yields 0, 1 or 2.
    int Uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    // Draws in [0, 1), so Chance() < p holds with probability p.
    double Chance() { return std::uniform_real_distribution<double>(0, 1)(rng_); }
    void Exec(const QString &sql, const Params &params) { db_.Exec(sql, params); }

    void MasterData();
    QString ChineseName();
    QString Serial(const QString &prefix, const QDateTime &at, const Operator &op);
    const Operator &OperatorAt(const QDateTime &at) const;
    QDateTime MomentOn(const QDate &day);
    void Payment(const QString &jylsh, const Member &m, const QString &method, double due, double cash,
                 double stored, double credit, double voucher, const QString &bz, const QDateTime &at,
                 const Operator &op);
    void MoneyIn(const QString &jylsh, const Member &m, double paid, double credited, const QString &remark,
                 const QString &kind, const QString &method, double before, double after, const QDateTime &at,
                 const Operator &op);
    QString PickMethod(bool mobile);

    void Issue(Member &m, const QDateTime &at);
    void TopUp(Member &m, const QDateTime &at);
    double SellCounts(Member &m, const QDateTime &at, const QString &serial, const QString &lb);
    void CountTopUp(Member &m, const QDateTime &at);
    void Consume(Member &m, const QDateTime &at, bool reverseLater);
    void SettleLines(Member &m, SettlementKind kind, const QString &method, const Parts &parts);
    void ConsumeCounts(Member &m, const QDateTime &at, bool reverseLater);
    void UseCounts(Member &m, int item, CountMode mode, const QString &employee);
    void Redeem(Member &m, const QDateTime &at);
    // Reversals are written at their moment, after every event before it.
    void Later(const QDateTime &at, std::function<void()> reversal);
    void RunDue(const QDateTime &until);
    void Restock(int item, const QDate &day);
    void InsertMember(const Member &m);
    void SyncMember(const Member &m);
    void ReadBackMember(Member &m);
    void WriteMembers();

    Tdbhouse &db_;
    DemoPlan plan_;
    std::mt19937 rng_;
    DemoResult result_;
    std::vector<Member> members_;
    Member walkIn_;
    std::vector<double> stock_;
    std::map<QString, int> sequences_;
    QDate firstDay_;
    std::multimap<QDateTime, std::function<void()>> later_;
};

// std::multimap places each new entry after equal keys, so two reversals due in the same second
// run in the order they were queued.
void DemoShop::Later(const QDateTime &at, std::function<void()> reversal) {
    later_.emplace(at, std::move(reversal));
}

// Runs every queued reversal due at or before until, earliest first; an invalid until drains the
// queue. Each entry is moved out and erased before it runs, so the queue is consistent during the
// call. Moments fall between 08:00 and 20:00 and reversals come at most 30 minutes later, so the
// drain at day's end only catches those after the day's last event.
void DemoShop::RunDue(const QDateTime &until) {
    while (!later_.empty() && (!until.isValid() || later_.begin()->first <= until)) {
        const std::function<void()> reversal = std::move(later_.begin()->second);
        later_.erase(later_.begin());
        reversal();
    }
}

// One surname character, then two given characters with probability 0.7, otherwise one.
QString DemoShop::ChineseName() {
    const QString surnames = QString::fromUtf8(kSurnames), given = QString::fromUtf8(kGiven);
    QString name = surnames.at(Uniform(0, int(surnames.size()) - 1));
    const int n = Chance() < 0.7 ? 2 : 1;
    for (int i = 0; i < n; ++i) name += given.at(Uniform(0, int(given.size()) - 1));
    return name;
}

const Operator &DemoShop::OperatorAt(const QDateTime &at) const {
    // Morning and afternoon shifts; the owner covers Sundays.
    if (at.date().dayOfWeek() == 7) return kOperators[0];
    // The boundary is the hour: 13:59 gets kOperators[1], and 14:00 already gets kOperators[2].
    return at.time().hour() < 14 ? kOperators[1] : kOperators[2];
}

// A moment from 08:00:00 to 19:59:59 on day, since up to 43199 seconds are added.
QDateTime DemoShop::MomentOn(const QDate &day) {
    return QDateTime(day, QTime(8, 0).addSecs(Uniform(0, 12 * 3600 - 1)));
}

// Builds the prefix, yyMMdd, the operator's userid and a four-digit sequence counted per stem from
// 1. For example, the third CZ serial of a day by operator 002 is CZ, the six date digits, 002 and
// 0003. A 10000th serial on one stem throws.
QString DemoShop::Serial(const QString &prefix, const QDateTime &at, const Operator &op) {
    const QString stem = prefix + at.date().toString("yyMMdd") + QString::fromLatin1(op.userid);
    const int next = ++sequences_[stem];
    if (next > 9999) throw DbError("示例数据", stem, "more than 9999 serials in one day");
    return stem + QString::number(next).rightJustified(4, '0');
}

// Writes the reference tables the history relies on. It also fills stock_ in kItems order and
// restocks stocked items on firstDay_, so Run must set firstDay_ before calling it.
void DemoShop::MasterData() {
    for (const Level &l : kLevels)
        Exec("insert into fy_zzszb(jbmc,fwzk,cpzk,jfstart,jfend) values(:jbmc,:fwzk,:cpzk,:a,:b)",
             {{"jbmc", QString::fromUtf8(l.name)},
              {"fwzk", l.fwzk},
              {"cpzk", l.cpzk},
              {"a", l.jfstart},
              {"b", l.jfend}});
    for (const Scheme &s : kSchemes) {
        if (QString::fromUtf8(s.name) == "无优惠") continue;  // built in
        Exec(
            "insert into fy_yhfsszb(yhmc,yhzl,ckyhl,ljxhje,zhje,yhsm) "
            "values(:yhmc,:yhzl,:ckyhl,:ljxhje,:zhje,:yhsm)",
            {{"yhmc", QString::fromUtf8(s.name)},
             {"yhzl", QString::fromUtf8(s.kind)},
             {"ckyhl", s.factor},
             {"ljxhje", s.threshold},
             {"zhje", s.cash},
             {"yhsm", QString::fromUtf8(s.description)}});
    }
    // Categories other than 服务类 are written once each, in first-seen order.
    QStringList categories;
    for (const Item &it : kItems) {
        const QString cat = QString::fromUtf8(it.category);
        if (cat != "服务类" && !categories.contains(cat)) {
            categories << cat;
            Exec("insert into fy_splbszb(lbmc) values(:lbmc)", {{"lbmc", cat}});
        }
    }
    // stock_ gets one entry per item in kItems order, so its indices match. spsl starts at 0, and
    // Run writes the final stock_ after the history.
    for (const Item &it : kItems) {
        const QString name = QString::fromUtf8(it.name);
        stock_.push_back(0);
        Exec(
            "insert into "
            "fy_spmcszb(sslb,spmc,pyzjh,spdw,xsdj,jhdj,spsl,zzdz,tcfs,tcl,tcje,sfcyjf,sfcykc,bzsm) "
            "values(:sslb,:spmc,:pyzjh,:spdw,:xsdj,:jhdj,:spsl,0,'无提成',0,0,'是',:sfcykc,'')",
            {{"sslb", QString::fromUtf8(it.category)},
             {"spmc", name},
             {"pyzjh", PinyinInitials(name)},
             {"spdw", QString::fromUtf8(it.unit)},
             {"xsdj", it.price},
             {"jhdj", it.cost},
             {"spsl", 0.0},
             {"sfcykc", it.stocked ? "是" : "否"}});
        if (it.remindDays)
            Exec("insert into fy_spxhhtsb(spmc,tsjg) values(:spmc,:tsjg)",
                 {{"spmc", name}, {"tsjg", it.remindDays}});
        // The index just pushed is this item's own, so each stocked item starts with Restock's 100
        // units.
        if (it.stocked) Restock(int(stock_.size()) - 1, firstDay_);
    }
    for (const Package &p : kPackages)
        for (const auto &[item, uses, price] : p.items)
            Exec("insert into fy_tcb(tcmc,fwxm,kycs,jfje) values(:tcmc,:fwxm,:kycs,:jfje)",
                 {{"tcmc", QString::fromUtf8(p.name)},
                  {"fwxm", QString::fromUtf8(kItems[item].name)},
                  {"kycs", uses},
                  {"jfje", price}});
    for (const Goods &g : kGoods) {
        const QString name = QString::fromUtf8(g.name);
        Exec("insert into fy_dhspszb(spmc,kcsl,dhjf,pyzjh) values(:spmc,:kcsl,:dhjf,:pyzjh)",
             {{"spmc", name}, {"kcsl", 500.0}, {"dhjf", g.points}, {"pyzjh", PinyinInitials(name)}});
    }
    for (const char *e : kEmployees) {
        const QString name = QString::fromUtf8(e);
        Exec("insert into fy_ygb(ygxm,pyzjh,lxdh,lxdz,bzsm) values(:ygxm,:pyzjh,:lxdh,'','')",
             {{"ygxm", name},
              {"pyzjh", PinyinInitials(name)},
              {"lxdh", QString("139%1").arg(Uniform(10000000, 99999999))}});
    }
    // Reminder event names; WriteMembers uses the first two for member reminders.
    for (const char *e : {"保险到期", "年检到期", "驾照审验"})
        Exec("insert into fy_tsb(sjmc) values(:sjmc)", {{"sjmc", QString::fromUtf8(e)}});
    // Two counter operators with the rights of the daily work; the demo password is 1234.
    const QStringList counterRights = {"m_fykgl",  "s_fygl",   "s_fyxh",   "m_gsgl",   "s_fygs",
                                       "s_fygsqx", "m_fycxtj", "s_fyqktj", "s_fycztj", "s_fyxhtj"};
    // admin gets no login row here; each counter operator gets one yhqxb row per right, with the
    // right's names read from scd or fcd by its English name, and a name found in neither table
    // inserts nothing.
    for (const Operator &op : kOperators) {
        if (QString::fromLatin1(op.dm) == "admin") continue;
        Exec("insert into userk(dm,loginuser,pd,grant1,userid,yfjejx) values(:dm,:name,:pd,'',:id,0)",
             {{"dm", QString::fromLatin1(op.dm)},
              {"name", QString::fromUtf8(op.name)},
              {"pd", HashPassword("1234")},
              {"id", QString::fromLatin1(op.userid)}});
        for (const QString &r : counterRights)
            Exec(
                "insert into yhqxb(loginuser,funcename,funccname) "
                "select :dm,funcename,funccname from scd where funcename=:f union "
                "select :dm,ownerename,ownercname from fcd where ownerename=:f",
                {{"dm", QString::fromLatin1(op.dm)}, {"f", r}});
    }
    // No where clause, so every row of fy_qtcsb gets the shop's details.
    Exec("update fy_qtcsb set strgsmc=:mc,strgsdz=:dz,strgsdh=:dh,strqtxx=:qt",
         {{"mc", "洁途汽车美容会所"},
          {"dz", "深圳市南山区科技园南路88号"},
          {"dh", "0755-86001234"},
          {"qt", "会员消费满100元积1分，积分可兑换礼品"}});
}

// Adds a fixed 100 units to stock_ and writes a purchase row dated day under admin, priced at
// cost: 车蜡 at 55 gives jhje 5500.
void DemoShop::Restock(int item, const QDate &day) {
    const Item &it = kItems[item];
    const double qty = 100;
    stock_[item] += qty;
    const QString name = QString::fromUtf8(it.name);
    Exec(
        "insert into fy_jhb(spmc,dw,sslb,jhdj,xsdj,jhsl,jhje,czy,bz,jhrq,pyzjh) "
        "values(:spmc,:dw,:sslb,:jhdj,:xsdj,:jhsl,:jhje,'admin','补货',:jhrq,:pyzjh)",
        {{"spmc", name},
         {"dw", QString::fromUtf8(it.unit)},
         {"sslb", QString::fromUtf8(it.category)},
         {"jhdj", it.cost},
         {"xsdj", it.price},
         {"jhsl", qty},
         {"jhje", qty * it.cost},
         {"jhrq", day},
         {"pyzjh", PinyinInitials(name)}});
}

// One draw r decides the method: below 0.40 现金, to 0.55 信用卡, to 0.60 代金卷, to 0.66 联合结帐. For the
// remaining 34%, a false mobile gives 现金; otherwise 微信 takes r below 0.85 and 支付宝 the rest, about
// 19% and 15%.
QString DemoShop::PickMethod(bool mobile) {
    const double r = Chance();
    if (r < 0.40) return "现金";
    if (r < 0.55) return "信用卡";
    if (r < 0.60) return "代金卷";
    if (r < 0.66) return "联合结帐";
    if (!mobile) return "现金";
    return r < 0.85 ? "微信" : "支付宝";
}

// Writes one fy_sffsb row and counts it in result_.payments. due is always written; each part
// column is written only for the methods that use it.
void DemoShop::Payment(const QString &jylsh, const Member &m, const QString &method, double due, double cash,
                       double stored, double credit, double voucher, const QString &bz, const QDateTime &at,
                       const Operator &op) {
    // Columns a method does not name stay empty, as the settlement window writes them.
    auto part = [&](bool named, double v) {
        return named ? QVariant(v) : QVariant(QMetaType(QMetaType::Double));
    };
    const bool combined = method == "联合结帐";
    // 微信 and 支付宝 are treated as cash here, so a 微信 payment of 120 writes xsje 120 and leaves the
    // other three part columns empty.
    const bool cashLike = method == "现金" || method == "微信" || method == "支付宝";
    Exec(
        "insert into fy_sffsb(jylsh,fykh,fyxm,sffs,sfje,xsje,czkxhje,xykxhje,djjxhje,czy,drq,sj,bz) "
        "values(:jylsh,:fykh,:fyxm,:sffs,:sfje,:xsje,:czkxhje,:xykxhje,:djjxhje,:czy,:drq,:sj,:bz)",
        {{"jylsh", jylsh},
         {"fykh", m.fykh},
         {"fyxm", m.fyxm},
         {"sffs", method},
         {"sfje", due},
         {"xsje", part(combined || cashLike, cash)},
         {"czkxhje", part(combined || method == "储值卡", stored)},
         {"xykxhje", part(combined || method == "信用卡", credit)},
         {"djjxhje", part(combined || method == "代金卷", voucher)},
         {"czy", QString::fromLatin1(op.dm)},
         {"drq", at.date()},
         {"sj", at},
         {"bz", bz}});
    ++result_.payments;
}

// Writes the fy_czb money-in row. before and after are taken as the caller computed them, not read
// from the database.
void DemoShop::MoneyIn(const QString &jylsh, const Member &m, double paid, double credited,
                       const QString &remark, const QString &kind, const QString &method, double before,
                       double after, const QDateTime &at, const Operator &op) {
    Exec(
        "insert into "
        "fy_czb(jylsh,fykh,fyxm,pyzjh,yhfs,yhfssm,fydj,jfrq,ckje,kxhje,czy,bzsm,jfsj,ckbz,fkfs,yye,xye,"
        "cphm,ppxh) "
        "values(:jylsh,:fykh,:fyxm,:pyzjh,:yhfs,:yhfssm,:fydj,:jfrq,:ckje,:kxhje,:czy,:bzsm,:jfsj,:ckbz,"
        ":fkfs,:yye,:xye,:cphm,:ppxh)",
        {{"jylsh", jylsh},
         {"fykh", m.fykh},
         {"fyxm", m.fyxm},
         {"pyzjh", m.pyzjh},
         {"yhfs", m.yhfs},
         {"yhfssm", QString::fromUtf8(kSchemes[m.scheme].description)},
         {"fydj", m.fydj},
         {"jfrq", at.date()},
         {"ckje", paid},
         {"kxhje", credited},
         {"czy", QString::fromLatin1(op.dm)},
         {"bzsm", remark},
         {"jfsj", at},
         {"ckbz", kind},
         {"fkfs", method},
         {"yye", before},
         {"xye", after},
         {"cphm", m.cphm},
         {"ppxh", m.ppxh}});
}

// Splits a payment of `due` by `method` into cash, stored value, credit card and voucher parts.
Parts SplitPayment(const QString &method, double due, double storedShare) {
    // storedShare counts only for 联合结帐, where cash is the rest: due 300 with share 150 gives
    // stored 150 and cash 150. 现金, 微信, 支付宝 and any other method go wholly to cash.
    Parts p;
    if (method == "储值卡")
        p.stored = due;
    else if (method == "信用卡")
        p.credit = due;
    else if (method == "代金卷")
        p.voucher = due;
    else if (method == "联合结帐") {
        p.stored = storedShare;
        p.cash = due - storedShare;
    } else
        p.cash = due;
    return p;
}

// Adds a package's service counts to the card's count rows; returns the fees.
double DemoShop::SellCounts(Member &m, const QDateTime &at, const QString &serial, const QString &lb) {
    // The AtCounter lets WriteCardChange see the event's moment and operator; the package is drawn
    // uniformly.
    const AtCounter counter(at, OperatorAt(at));
    const QDate day = at.date();
    const Package &p = kPackages[Uniform(0, int(std::size(kPackages)) - 1)];
    double fees = 0;
    for (const auto &[item, uses, price] : p.items) {
        const QString name = QString::fromUtf8(kItems[item].name);
        const Params row{{"jylsh", serial},
                         {"fykh", m.fykh},
                         {"fyxm", m.fyxm},
                         {"fwmc", name},
                         {"pyzjh", PinyinInitials(name)},
                         {"kycs", double(uses)},
                         {"bcjf", price},
                         {"jfrq", day}};
        // A service already on the card updates its single row by fykh and fwmc, adding uses and
        // fees while the row keeps its first jylsh. Otherwise a new row is inserted. This relies
        // on counts having a key for exactly the services already written.
        if (m.counts.contains(item))
            Exec(
                "update fy_csxhxmb_bak set kycs=kycs+:kycs,bcjf=bcjf+:bcjf,jfrq=:jfrq "
                "where fykh=:fykh and fwmc=:fwmc",
                row);
        else
            Exec(
                "insert into fy_csxhxmb_bak(jylsh,fykh,fyxm,fwmc,pyzjh,kycs,bcjf,jfrq,sslb) "
                "values(:jylsh,:fykh,:fyxm,:fwmc,:pyzjh,:kycs,:bcjf,:jfrq,'服务类')",
                row);
        WriteCardChange(db_, {.jylsh = serial,
                              .fykh = m.fykh,
                              .fyxm = m.fyxm,
                              .fydj = m.fydj,
                              .fwmc = name,
                              .bdsl = double(uses),
                              .bdje = price,
                              .lb = lb});
        // Updated after the writes, so counts matches the row; ycs grows by the same uses.
        m.counts[item] += uses;
        fees += price;
        m.ycs += uses;
    }
    return fees;
}

// A package is sold when the deposit is 0, and otherwise with probability 0.25. For example,
// 充500送50 drawing 500 with no package gives due 500 and kxhje 550.
void DemoShop::Issue(Member &m, const QDateTime &at) {
    const Operator &op = OperatorAt(at);
    const Scheme &s = kSchemes[m.scheme];
    const double deposit = s.deposits[Uniform(0, 2)];
    const QString jylsh = Serial("BK", at, op);
    const double fees = deposit == 0 || Chance() < 0.25 ? SellCounts(m, at, jylsh, "办卡") : 0;
    const double due = deposit + fees;
    const QString method = PickMethod(true);
    const Parts parts = SplitPayment(method, due, 0);  // a new card cannot pay for itself
    Payment(jylsh, m, method, due, parts.cash, 0, parts.credit, parts.voucher, "充值", at, op);
    m.ckje = deposit;
    m.kxhje = deposit * s.factor;
    // The remark gives the whole due; with a package it adds the fee under one of two wordings,
    // chosen by whether the method counts as cash.
    QString remark = "办卡充值" + FormatGeneral(due) + "元";
    if (fees != 0) {
        const bool paidAsCash = method == "现金" || method == "微信" || method == "支付宝";
        remark += (paidAsCash ? "包括次数充值" : "消费收费") + FormatGeneral(fees) + "元";
    }
    // A new card is written with yye 0 and xye equal to due.
    MoneyIn(jylsh, m, due, m.kxhje, remark, "办卡充值", method, 0, due, at, op);
    // The member row is inserted after the payment and package rows, with the balances just set;
    // later events reach it through SyncMember.
    InsertMember(m);
    Exec("insert into fy_gsb(fykh,fyxm,gsbz,gsrq) values(:fykh,:fyxm,'否','')",
         {{"fykh", m.fykh}, {"fyxm", m.fyxm}});
}

// Sells a package to an issued member. The fee is both paid and credited, and before and after are
// both kxhje, since counts leave the stored value unchanged.
void DemoShop::CountTopUp(Member &m, const QDateTime &at) {
    const Operator &op = OperatorAt(at);
    const QString jylsh = Serial("CS", at, op);
    const double fee = SellCounts(m, at, jylsh, "计次充值");
    const QString method = PickMethod(true);
    const Parts parts = SplitPayment(method, fee, 0);
    Payment(jylsh, m, method, fee, parts.cash, 0, parts.credit, parts.voucher, "充值", at, op);
    MoneyIn(jylsh, m, fee, fee, QString(), "计次充值", method, m.kxhje, m.kxhje, at, op);
}

// The credited amount is rounded to cents, so 300 under 充1000送200 credits 360; kxhje grows by it,
// and MoneyIn gets the balance before and after.
void DemoShop::TopUp(Member &m, const QDateTime &at) {
    const Operator &op = OperatorAt(at);
    const double amounts[] = {200, 300, 500, 1000, 2000};
    const double paid = amounts[Uniform(0, 4)];
    const double credited = RoundTo(2, paid * kSchemes[m.scheme].factor);
    const QString method = PickMethod(true);
    const QString jylsh = Serial("CZ", at, op);
    const Parts parts = SplitPayment(method, paid, 0);
    Payment(jylsh, m, method, paid, parts.cash, parts.stored, parts.credit, parts.voucher, "充值", at, op);
    const double before = m.kxhje;
    m.kxhje += credited;
    MoneyIn(jylsh, m, paid, credited, QString(), "储值卡充值", method, before, m.kxhje, at, op);
}

// The member as the counter's windows hand it on, with the level's discounts.
Buyer BuyerOf(const Member &m) {
    // Discounts are set only when fydj names a level; the walk-in's 无卡客户 matches none, so its
    // Buyer keeps Buyer's own defaults.
    Buyer buyer{.fykh = m.fykh,
                .fyxm = m.fyxm,
                .fydj = m.fydj,
                .cphm = m.cphm,
                .ppxh = m.ppxh,
                .yhfs = m.yhfs,
                .fyjf = m.fyjf,
                .kxhje = m.kxhje};
    for (const Level &l : kLevels)
        if (m.fydj == QString::fromUtf8(l.name)) {
            buyer.cpzk = l.cpzk;
            buyer.fwzk = l.fwzk;
        }
    return buyer;
}

// The shop's counter sells through the program's own entry and settlement; now and then the sale
// is taken back a little later through the reversal entry and settlement.
void DemoShop::Consume(Member &m, const QDateTime &at, bool reverseLater) {
    // The walk-in is recognised by fykh 0000 and never pays by card.
    const AtCounter counter(at, OperatorAt(at));
    const bool walkIn = m.fykh == "0000";
    const Buyer buyer = BuyerOf(m);
    const QString employee = QString::fromUtf8(kEmployees[Uniform(0, int(std::size(kEmployees)) - 1)]);
    std::vector<std::pair<int, double>> sold;                    // item, quantity
    const int lines = Uniform(1, 4) + (Chance() < 0.2 ? 1 : 0);  // about 2.7 lines a purchase
    for (int i = 0; i < lines; ++i) {
        const int item =
            Chance() < 0.7 ? Uniform(0, kServices - 1) : Uniform(kServices, int(std::size(kItems)) - 1);
        const Item &it = kItems[item];
        // Services sell one at a time, goods one or two.
        const double qty = item < kServices ? 1 : Uniform(1, 2);
        AddPurchaseLine(db_, buyer, QString::fromUtf8(it.name), qty);
        sold.emplace_back(item, qty);
        if (it.stocked) {
            stock_[item] -= qty;
            // Stock is at least 10 before a line and a line takes at most 2, so refilling below 10
            // keeps stock_ positive.
            if (stock_[item] < 10) Restock(item, at.date());
        }
    }
    SetServingEmployee(db_, employee);
    const double amount = LinesTotal(db_);
    // The card pays alone only when kxhje covers the total, and then with probability 0.65;
    // otherwise PickMethod decides. A 联合结帐 without a card or balance falls back to 现金.
    QString method = !walkIn && m.kxhje >= amount && Chance() < 0.65 ? "储值卡" : PickMethod(true);
    if (method == "联合结帐" && (walkIn || m.kxhje <= 0)) method = "现金";
    // The card covers at most half, rounded to cents: a total of 300 with kxhje 100 gives stored
    // 100 and cash 200; with kxhje 500, 150 and 150.
    const double storedShare = method == "联合结帐" ? RoundTo(2, std::min(m.kxhje, amount / 2)) : 0;
    const Parts parts = SplitPayment(method, amount, storedShare);
    SettleLines(m, SettlementKind::Consumption, method, parts);
    if (!reverseLater) return;

    // The reversal is 1 to 30 minutes later and only queued, so it lands after every event up to
    // its moment.
    const QDateTime later = at.addSecs(Uniform(60, 1800));
    // m is captured by reference; members_ keeps its size from setup onward, so the reversal
    // reaches the same member. It re-enters the sold lines in reversal mode, returns stocked goods
    // to stock_ without a purchase row, and settles with the same method and parts.
    Later(later, [this, &m, later, buyer, employee, method, parts, sold] {
        const AtCounter reversalCounter(later, OperatorAt(later));
        for (const auto &[item, qty] : sold) {
            AddPurchaseLine(db_, buyer, QString::fromUtf8(kItems[item].name), qty, EntryMode::Reversal);
            if (kItems[item].stocked) stock_[item] += qty;
        }
        SetServingEmployee(db_, employee);
        SettleLines(m, SettlementKind::Reversal, method, parts);
    });
}

// Pays the work lines by `method` as the settlement window would, with the member's row holding
// what the history so far gave the card.
void DemoShop::SettleLines(Member &m, SettlementKind kind, const QString &method, const Parts &parts) {
    // Maps the method text to a PayMethod and formats the total and parts as entry text, so
    // settlement goes through the same parsing as a typed entry. A refusal throws DbError, which
    // leaves GenerateDemoData before its commit.
    const bool mobile = method == "微信" || method == "支付宝";
    const PayMethod way = method == "储值卡"     ? PayMethod::StoredValue
                          : method == "信用卡"   ? PayMethod::CreditCard
                          : method == "代金卷"   ? PayMethod::Voucher
                          : method == "联合结帐" ? PayMethod::Combined
                          : mobile               ? PayMethod::Mobile
                                                 : PayMethod::Cash;
    const SettlementEntry entry{way,
                                FormatGeneral(LinesTotal(db_)),
                                FormatGeneral(parts.cash),
                                FormatGeneral(parts.stored),
                                FormatGeneral(parts.credit),
                                FormatGeneral(parts.voucher),
                                mobile ? method : QString()};
    ::Payment payment;
    QString error;
    if (!PaymentFromEntry(kind, entry, &payment, &error)) throw DbError("示例数据", entry.due, error);
    payment.fykh = m.fykh;
    payment.fyxm = m.fyxm;
    const ConsumptionInput in{BuyerOf(m), QString(), PointsRule{}};
    result_.lines += db_.Scalar("select count(*) from fy_xhmxlsb").toInt();
    // The row must hold the in-memory balances before settlement reads it, and ReadBackMember
    // takes back what settlement wrote, so Member follows the program's own arithmetic for points
    // and balance.
    SyncMember(m);
    RunSettlement(db_, kind, payment, [&](Tdbhouse &db, const ::Payment &p) {
        if (kind == SettlementKind::Reversal)
            SettleReversal(db, in, p);
        else
            SettleConsumption(db, in, p);
    });
    ++result_.payments;
    ++result_.summaries;
    ReadBackMember(m);
}

// A wash off the card's prepaid counts through the count window's operations; now and then the
// use is taken back.
void DemoShop::ConsumeCounts(Member &m, const QDateTime &at, bool reverseLater) {
    // Picks uniformly among services with uses left, and skips the event when there are none. The
    // AtCounter is scoped to the use alone, so the globals are restored before the reversal is
    // queued.
    std::vector<int> usable;
    for (const auto &[item, left] : m.counts)
        if (left > 0) usable.push_back(item);
    if (usable.empty()) return;
    const int item = usable[Uniform(0, int(usable.size()) - 1)];
    const QString employee = QString::fromUtf8(kEmployees[Uniform(0, int(std::size(kEmployees)) - 1)]);
    {
        const AtCounter counter(at, OperatorAt(at));
        UseCounts(m, item, CountMode::Consumption, employee);
    }
    if (!reverseLater) return;
    const QDateTime later = at.addSecs(Uniform(60, 1800));
    // The reversal gives the use back at its own moment and operator.
    Later(later, [this, &m, later, item, employee] {
        const AtCounter counter(later, OperatorAt(later));
        UseCounts(m, item, CountMode::Reversal, employee);
    });
}

// Syncs the row, enters and confirms one count line, then reads back. counts moves by one after
// the program's write: down for a use, up for a reversal.
void DemoShop::UseCounts(Member &m, int item, CountMode mode, const QString &employee) {
    const Buyer member = BuyerOf(m);
    SyncMember(m);
    AddCountLine(db_, member, QString::fromUtf8(kItems[item].name), 1, mode, employee);
    ConfirmCounts(db_, member, QString());
    ReadBackMember(m);
    m.counts[item] += mode == CountMode::Reversal ? 1 : -1;
    ++result_.lines;
    ++result_.summaries;
}

// One unit of goods the member's points reach, through the redemption window's operations.
void DemoShop::Redeem(Member &m, const QDateTime &at) {
    // Only goods within fyjf are candidates, and none means no event. A refusal from
    // SelectRedemption throws and ends the run.
    std::vector<int> affordable;
    for (int g = 0; g < int(std::size(kGoods)); ++g)
        if (kGoods[g].points <= m.fyjf) affordable.push_back(g);
    if (affordable.empty()) return;
    const QString name = QString::fromUtf8(kGoods[affordable[Uniform(0, int(affordable.size()) - 1)]].name);
    const AtCounter counter(at, OperatorAt(at));
    SyncMember(m);
    const QString refusal = SelectRedemption(db_, m.fykh, m.fyxm, name);
    if (!refusal.isEmpty()) throw DbError("示例数据", name, refusal);
    SaveRedemption(db_, m.fykh);
    ReadBackMember(m);
}

// Writes the full member row once, at issue. fyzk is the level's fwzk, or 1.0 when no level
// matches, and the mileage is a fresh draw not kept in Member.
void DemoShop::InsertMember(const Member &m) {
    const Scheme &s = kSchemes[m.scheme];
    Exec(
        "insert into "
        "fy_khkhb(fykh,fyxm,fydj,fymm,fyzk,yhfs,yhfssm,ckje,kxhje,fyjf,fyzjf,ljxhje,bcyjedh,ycs,yxrq,"
        "sfky,sfzzsj,bzsm,cphm,ppxh,clys,xslc,csrq,lxdh,lxdz,dwzy,email,qtxx,drq,sj,pyzjh) "
        "values(:fykh,:fyxm,:fydj,"
        "'',:fyzk,:yhfs,:yhfssm,:ckje,:kxhje,:fyjf,:fyzjf,:ljxhje,:bcyjedh,:ycs,null,'是','是','',:cphm,:"
        "ppxh,:clys,"
        ":xslc,:csrq,:lxdh,'','','','',:drq,:sj,:pyzjh)",
        {{"fykh", m.fykh},
         {"fyxm", m.fyxm},
         {"fydj", m.fydj},
         {"fyzk",
          [&] {
              for (const Level &l : kLevels)
                  if (m.fydj == QString::fromUtf8(l.name)) return l.fwzk;
              return 1.0;
          }()},
         {"yhfs", m.yhfs},
         {"yhfssm", QString::fromUtf8(s.description)},
         {"ckje", m.ckje},
         {"kxhje", RoundTo(2, m.kxhje)},
         {"fyjf", m.fyjf},
         {"fyzjf", m.fyzjf},
         {"ljxhje", RoundTo(2, m.ljxhje)},
         {"bcyjedh", m.bcyjedh},
         {"ycs", m.ycs},
         {"cphm", m.cphm},
         {"ppxh", m.ppxh},
         {"clys", m.clys},
         {"xslc", QString::number(Uniform(1, 200) * 1000)},
         {"csrq", m.csrq},
         {"lxdh", m.lxdh},
         {"drq", m.joined},
         {"sj", m.issuedAt},
         {"pyzjh", m.pyzjh}});
}

// The consumption operations read and write the member's row: it holds what the history so far
// gave the card.
void DemoShop::SyncMember(const Member &m) {
    // Rounds kxhje and ljxhje to cents, as InsertMember does.
    Exec(
        "update fy_khkhb set kxhje=:kxhje,fyjf=:fyjf,fyzjf=:fyzjf,ljxhje=:ljxhje,bcyjedh=:bcyjedh,ycs=:ycs "
        "where fykh=:fykh",
        {{"kxhje", RoundTo(2, m.kxhje)},
         {"fyjf", m.fyjf},
         {"fyzjf", m.fyzjf},
         {"ljxhje", RoundTo(2, m.ljxhje)},
         {"bcyjedh", m.bcyjedh},
         {"ycs", m.ycs},
         {"fykh", m.fykh}});
}

// Reads the six balance fields through the shared query db_.qy and closes it, replacing the
// in-memory values with the program's results.
void DemoShop::ReadBackMember(Member &m) {
    TQuery &q = db_.qy;
    q.Open("select kxhje,fyjf,fyzjf,ljxhje,bcyjedh,ycs from fy_khkhb where fykh=:fykh", {{"fykh", m.fykh}});
    m.kxhje = q.AsFloat("kxhje");
    m.fyjf = q.AsFloat("fyjf");
    m.fyzjf = q.AsFloat("fyzjf");
    m.ljxhje = q.AsFloat("ljxhje");
    m.bcyjedh = q.AsFloat("bcyjedh");
    m.ycs = q.AsFloat("ycs");
    q.Close();
}

// Final pass: writes each member's balances and gives about a fifth a reminder, 保险到期 with
// probability 0.6 and otherwise 年检到期, dated from 30 days before today to 90 days after. The
// walk-in is synced last, since its balances also move through settlement.
void DemoShop::WriteMembers() {
    for (const Member &m : members_) {
        SyncMember(m);
        if (Chance() < 0.2) {
            const QString event = Chance() < 0.6 ? "保险到期" : "年检到期";
            Exec(
                "insert into fy_fydqtsxmb(fykh,fyxm,sjmc,pyzjh,dqrq,bzsm) "
                "values(:fykh,:fyxm,:sjmc,:pyzjh,:dqrq,'')",
                {{"fykh", m.fykh},
                 {"fyxm", m.fyxm},
                 {"sjmc", event},
                 {"pyzjh", PinyinInitials(event)},
                 {"dqrq", Today().addDays(Uniform(-30, 90))}});
        }
    }
    SyncMember(walkIn_);
    // The shop followed up the services whose reminder dates are past.
    Exec("update fy_xhmxb set sfcl='是' where sftsjl='是' and tsrq<:today", {{"today", Today()}});
}

// Refuses a database that already has members other than 0000, then simulates plan_.days days
// ending yesterday.
DemoResult DemoShop::Run(const std::function<void(const QString &)> &progress) {
    auto say = [&](const QString &text) {
        if (progress) progress(text);
    };
    if (db_.Scalar("select count(*) from fy_khkhb where fykh<>'0000'").toInt() > 0)
        throw DbError("示例数据", QString(), "the database already has members");
    const QDate last = Today().addDays(-1);
    // With 365 days, firstDay_ falls 364 days before yesterday, so the period is exactly
    // plan_.days long.
    firstDay_ = last.addDays(1 - plan_.days);
    MasterData();

    // Who joins when: spread over the period, the first tenth on the opening day.
    members_.resize(plan_.members);
    const QString letters = QString::fromLatin1(kPlateLetters);
    for (int i = 0; i < plan_.members; ++i) {
        Member &m = members_[i];
        m.fykh = QString::number(100001 + i);
        m.fyxm = ChineseName();
        m.pyzjh = PinyinInitials(m.fyxm);
        const double r = Chance();
        m.fydj = QString::fromUtf8(kLevels[r < 0.55 ? 0 : r < 0.85 ? 1 : r < 0.97 ? 2 : 3].name);
        const double s = Chance();
        m.scheme = s < 0.55 ? 0 : s < 0.72 ? 1 : s < 0.88 ? 2 : 3;
        m.yhfs = QString::fromUtf8(kSchemes[m.scheme].name);
        m.cphm = "粤B" + QString(letters.at(Uniform(0, int(letters.size()) - 1))) +
                 QString::number(Uniform(0, 9999)).rightJustified(4, '0');
        m.ppxh = QString::fromUtf8(kBrands[Uniform(0, int(std::size(kBrands)) - 1)]);
        m.clys = QString::fromUtf8(kColours[Uniform(0, int(std::size(kColours)) - 1)]);
        m.lxdh = QString("13%1%2").arg(Uniform(0, 9)).arg(Uniform(10000000, 99999999));
        m.csrq = Chance() < 0.8 ? QDate(2001, Uniform(1, 12), Uniform(1, 28)).toString("MM-dd") : QString();
        // The first tenth by index joins on day 0; integer division makes that 50 for 500 members
        // and none for fewer than 10.
        const int day = i < plan_.members / 10 ? 0 : Uniform(0, plan_.days - 1);
        m.joined = firstDay_.addDays(day);
    }
    // Sorts by join date, then renumbers cards so they rise with it. Issued members are therefore
    // always a prefix of members_, which the daily loop relies on.
    std::stable_sort(members_.begin(), members_.end(),
                     [](const Member &a, const Member &b) { return a.joined < b.joined; });
    for (int i = 0; i < plan_.members; ++i) members_[i].fykh = QString::number(100001 + i);
    walkIn_.fykh = "0000";
    walkIn_.fyxm = "散客";
    walkIn_.fydj = "无卡客户";
    walkIn_.yhfs = "无优惠";

    // Each day gets floor(total*(day+1)/days) minus floor(total*day/days), which sums to exactly
    // total: 700 over 365 days gives 1 or 2 a day. The product is taken in qint64 so it cannot
    // overflow int.
    auto perDay = [&](int total, int day) {
        // Spread a total over the days, with every day getting its share.
        return int((qint64(total) * (day + 1)) / plan_.days - (qint64(total) * day) / plan_.days);
    };
    int issued = 0;
    for (int day = 0; day < plan_.days; ++day) {
        const QDate date = firstDay_.addDays(day);
        struct Event {
            QDateTime at;
            int kind;
        };
        std::vector<Event> events;
        int joining = 0;
        while (issued + joining < plan_.members && members_[issued + joining].joined == date) ++joining;
        for (int i = 0; i < joining; ++i) events.push_back({MomentOn(date), 0});
        const int kinds[] = {plan_.topUps, plan_.countTopUps, plan_.consumptions, plan_.countConsumptions,
                             plan_.redemptions};
        // k maps to event kinds 1 to 5: top-up, count top-up, consumption, count use and
        // redemption.
        for (int k = 0; k < 5; ++k)
            for (int i = perDay(kinds[k], day); i > 0; --i) events.push_back({MomentOn(date), k + 1});
        // A stable sort keeps equal moments in push order, joins first.
        std::stable_sort(events.begin(), events.end(),
                         [](const Event &a, const Event &b) { return a.at < b.at; });
        int nextJoin = issued;
        for (const Event &e : events) {
            // Queued reversals due by this moment run before it.
            RunDue(e.at);
            if (e.kind == 0) {
                // The day's joins take unissued members in members_ order, whatever their drawn
                // moment.
                Member &m = members_[nextJoin++];
                m.issuedAt = e.at;
                Issue(m, e.at);
                continue;
            }
            const int known = nextJoin;
            // Before the first member exists, only consumption runs, as a walk-in sale.
            if (known == 0 && e.kind != 3) continue;
            // The acting member is drawn among those issued so far, including earlier joins today.
            Member &m = known ? members_[Uniform(0, known - 1)] : walkIn_;
            switch (e.kind) {
                case 1:
                    TopUp(m, e.at);
                    break;
                case 2:
                    CountTopUp(m, e.at);
                    break;
                case 3:
                    // 10% of consumptions, and all before the first member, go to the walk-in; the
                    // random member is still drawn first, so the draw order stays the same.
                    Consume(Chance() < 0.1 || !known ? walkIn_ : m, e.at, Chance() < plan_.reversalRate);
                    break;
                case 4:
                    ConsumeCounts(m, e.at, Chance() < plan_.reversalRate);
                    break;
                case 5:
                    Redeem(m, e.at);
                    break;
            }
        }
        // Reversals still queued run at the day's end, before the next day's events.
        RunDue({});
        issued = nextJoin;
        // On Sunday only admin gets a login row; on other days only the two counter operators do.
        for (const Operator &op : kOperators) {
            if ((date.dayOfWeek() == 7) != (QString::fromLatin1(op.dm) == "admin")) continue;
            // 003 logs in at 13:58 and the others at 07:55, with seconds from 10 to 59; both time
            // columns get the same text.
            const QString stamp = "登录时间：" +
                                  QString(op.userid == QByteArray("003") ? "13:58:" : "07:55:") +
                                  QString::number(Uniform(10, 59));
            Exec("insert into yhczrz(yhmc,sbsj,xbsj,drq) values(:yhmc,:s,:s,:drq)",
                 {{"yhmc", QString::fromLatin1(op.dm)}, {"s", stamp}, {"drq", date}});
        }
        // Reports progress every 30 days, starting on day 0.
        if (day % 30 == 0) say(QString("%1 %2").arg(DateText(date)).arg(result_.payments));
    }
    // Writes each item's simulated stock at the end of the history.
    for (std::size_t i = 0; i < std::size(kItems); ++i)
        Exec("update fy_spmcszb set spsl=:spsl where spmc=:spmc",
             {{"spsl", stock_[i]}, {"spmc", QString::fromUtf8(kItems[i].name)}});
    WriteMembers();
    result_.members = plan_.members;
    return result_;
}
}  // namespace

// Unknown sizes return false and leave *plan untouched.
bool DemoPlanFor(const QString &size, DemoPlan *plan) {
    if (size == "small") {
        *plan = {500, 365, 700, 250, 4000, 900, 120, 0.01};
        return true;
    }
    if (size == "large") {
        *plan = {100000, 730, 150000, 50000, 700000, 120000, 20000, 0.01};
        return true;
    }
    return false;
}

// The commit is reached only when Run returns normally; any throw leaves before it.
DemoResult GenerateDemoData(Tdbhouse &db, const DemoPlan &plan, quint32 seed,
                            const std::function<void(const QString &)> &progress) {
    Transaction tx(db, "生成示例数据");
    DemoShop shop(db, plan, seed);
    const DemoResult result = shop.Run(progress);
    tx.commit();
    return result;
}
