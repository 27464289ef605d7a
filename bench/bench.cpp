// Speed of Tessaly's own code paths beside the same statements run directly on the engine's
// library (sqlite3, or libpq for a server), on a demo shop database. Usage: tessaly_bench HOME
// (HOME/dat/devuzov.db must exist); see main for the groups run alone.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardItemModel>

#include "bench/rawpq.h"
#include "bench/rawsqlite.h"
#include "cards/fykgl.h"
#include "cards/fyxf.h"
#include "cards/xzfyk.h"
#include "consumption/fykh.h"
#include "consumption/xzxh.h"
#include "core/Global.h"
#include "core/clock.h"
#include "core/convert.h"
#include "core/workbookreader.h"
#include "data/database.h"
#include "data/dbware.h"
#include "data/paths.h"
#include "data/schema.h"
#include "data/serials.h"
#include "maintenance/dyzl.h"
#include "maintenance/xtbf.h"
#include "reminders/xtts.h"
#include "reminders/xzsj.h"
#include "settlement/jffs.h"
#include "settlement/jffsxh.h"
#include "stats/fycztj.h"
#include "stats/fyqktj.h"
#include "stats/kctj.h"
#include "stats/liability.h"
#include "stats/sptj.h"
#include "stats/xhtj.h"
#include "stats/zhtj.h"
#include "ui/excelexport.h"
#include "ui/grid.h"

namespace {
// The spread of repeated measurements.
struct Spread {
    double min = 0, median = 0, max = 0;
};

Spread SpreadOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return {values.front(), values[values.size() / 2], values.back()};
}

struct Figure {
    std::string name;
    int reps;
    Spread tessaly;
    std::optional<Spread> raw;  // none: no engine-only counterpart
    const char *unit;
    std::string check;  // what both sides were checked to return
};
std::vector<Figure> figures;

double Ms(const std::function<void()> &run) {
    QElapsedTimer t;
    t.start();
    run();
    return double(t.nsecsElapsed()) / 1e6;
}

Spread Measure(const std::function<void()> &run, int reps) {
    std::vector<double> times;
    for (int i = 0; i < reps; ++i) times.push_back(Ms(run));
    return SpreadOf(times);
}

// Each side returns what it read (rows, or a sum): both must read the same, or the figure is
// marked. Writing sides are checked by the rows they add to `written` instead.
using Side = std::function<double()>;
struct Check {
    std::vector<const char *> written;  // tables whose row counts both sides must raise alike
    double tolerance = 0;               // for sums rounded on one side
};

double RowsIn(const std::vector<const char *> &tables) {
    double rows = 0;
    for (const char *t : tables)
        rows += dbhouse->Scalar(QStringLiteral("select count(*) from %1").arg(QLatin1String(t))).toDouble();
    return rows;
}

// Runs a side once (untimed) and returns what it read or, for a writing side, the rows it added.
double Result(const Side &side, const Check &check) {
    if (check.written.empty()) return side();
    const double before = RowsIn(check.written);
    side();
    return RowsIn(check.written) - before;
}

std::string CheckText(double ours, double engine, const Check &check) {
    const std::string what = check.written.empty() ? "read" : "rows added";
    const auto text = [](double v) { return QString::number(v, 'g', 12).toStdString(); };
    if (std::abs(ours - engine) <= check.tolerance) return "same " + what + ": " + text(ours);
    std::fprintf(stderr, "  DIFFERENT %s: %s vs %s\n", what.c_str(), text(ours).c_str(),
                 text(engine).c_str());
    return "DIFFERENT " + what + ": " + text(ours) + " vs " + text(engine);
}

// As Compare, with `stage` run (untimed) before every run of either side.
void CompareStaged(const std::string &name, const std::function<void()> &stage, const Side &tessaly,
                   const Side &raw, int reps, const Check &check = {}) {
    stage();
    const double ours0 = Result(tessaly, check);
    stage();
    const double engine0 = Result(raw, check);
    std::vector<double> ours, engine;
    for (int i = 0; i < reps; ++i) {
        const auto measure = [&](const Side &run, std::vector<double> &into) {
            stage();
            into.push_back(Ms([&] { run(); }));
        };
        if (i % 2 == 0) measure(tessaly, ours);
        measure(raw, engine);
        if (i % 2 == 1) measure(tessaly, ours);
    }
    figures.push_back({name, reps, SpreadOf(ours), SpreadOf(engine), "ms", CheckText(ours0, engine0, check)});
    std::fprintf(stderr, "  %s done\n", name.c_str());
}

// Both sides run once first (page cache, prepared statements, the check), then take turns, the
// first of each pair alternating, so that neither gets a quieter machine or a warmer cache.
void Compare(const std::string &name, const Side &tessaly, const Side &raw, int reps,
             const Check &check = {}) {
    CompareStaged(
        name, [] {}, tessaly, raw, reps, check);
}

long ResidentKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

std::string Utf8(const QString &s) {
    return s.toStdString();
}

void MemberSearches(RawEngine &raw) {
    const QString text = QStringLiteral("粤BA12");
    // The member list's Enter search and its "查询" button.
    const char *enter =
        "select * from fy_khkhb where fykh like :fykh or fyxm like :fyxm or cphm like :cphm  order by iid ";
    const Params enterParams = {{"fykh", text + "%"}, {"fyxm", text + "%"}, {"cphm", "%" + text + "%"}};
    MemberSearch byEnter;
    byEnter.text = text;
    byEnter.enterKey = true;
    MemberSearch byButton;
    byButton.text = text;
    Compare(
        "member list search (Enter)",
        [&] {
            OpenMemberSearch(dbhouse->qfykgl, byEnter);
            return dbhouse->qfykgl.RecordCount();
        },
        [&] {
            return raw.Query(enter, {Utf8(text + "%"), Utf8(text + "%"), Utf8("%" + text + "%")});
        },
        21);
    const char *button =
        "select * from fy_khkhb where (fykh like :fykh or fyxm like :fyxm or cphm like :cphm)   order by iid";
    const std::string contains = Utf8("%" + text + "%");
    Compare(
        "member list search (查询)",
        [&] {
            dbhouse->qfykgl.Open(
                QString::fromUtf8(button),
                {{"fykh", "%" + text + "%"}, {"fyxm", "%" + text + "%"}, {"cphm", "%" + text + "%"}});
            return dbhouse->qfykgl.RecordCount();
        },
        [&] {
            return raw.Query(button, {contains, contains, contains});
        },
        21);
}

// The statements NextSerial runs: the stem and exactly four digits.
const char *const kLastVoucherSql =
    "select max(pzhm) as expr1000 from fy_xhhzb where pzhm between :first and :last "
    "and substr(pzhm, :tail) glob '[0-9][0-9][0-9][0-9]'";
const char *const kLastSerialSql =
    "select max(jylsh) as expr1000 from fy_czb where jylsh between :first and :last "
    "and substr(jylsh, :tail) glob '[0-9][0-9][0-9][0-9]'";

void NextSerialFigure(RawEngine &raw) {
    // The busiest serial table, on yesterday's afternoon operator: the stem has a full day of
    // serials behind it. Both sides read the same stem.
    const QDate day = QDate::currentDate().addDays(-1);
    PinClock(QDateTime(day, QTime(20, 0)));
    CurrentUserId = QStringLiteral("003");
    const std::string stem = Utf8(QStringLiteral("XH") + day.toString("yyMMdd") + "003");
    const QString next = NextSerial(*dbhouse, SerialKind::Consumption);
    std::fprintf(stderr, "  next serial after a day's work: %s\n", qPrintable(next));
    Compare(
        "next serial (XH)", [] { return NextSerial(*dbhouse, SerialKind::Consumption).right(4).toDouble(); },
        [&] {
            raw.Query(kLastVoucherSql, {stem + "0000", stem + "9999", std::to_string(stem.size() + 1)});
            return QString::fromStdString(raw.FirstText(0)).right(4).toDouble() + 1;
        },
        201);
    PinClock(QDateTime());
}

std::string Text(double v) {
    return QString::number(v, 'g', 15).toStdString();
}

// A cash payment as the settlement window makes it.
Payment CashPayment(const QString &fykh, const QString &fyxm, double due) {
    Payment p;
    p.fykh = fykh;
    p.fyxm = fyxm;
    p.method = PayMethod::Cash;
    p.sffs = QStringLiteral("现金");
    p.sfje = due;
    p.xsje = due;
    p.bz = QStringLiteral("充值");
    return p;
}

// The statements of one money-in event on the sqlite3 library: serial, payment row, money-in row.
void RawPaymentAndMoneyIn(RawEngine &raw, const std::string &prefix, const std::string &fykh, double due,
                          double credited, const char *kind) {
    const QDateTime now = QDateTime::currentDateTime();
    const std::string day = Utf8(now.toString("yyMMdd")), drq = Utf8(now.toString("yyyy-MM-dd")),
                      sj = Utf8(now.toString("yyyy-MM-dd HH:mm:ss"));
    const std::string stem = prefix + day + "009";
    raw.Query(kLastSerialSql, {stem + "0000", stem + "9999", std::to_string(stem.size() + 1)});
    static int sequence = 0;
    const std::string jylsh = stem + Utf8(QString::number(++sequence).rightJustified(4, '0'));
    raw.Query(
        "insert into fy_sffsb(jylsh,fykh,fyxm,sffs,sfje,xsje,czkxhje,xykxhje,djjxhje,czy,drq,sj,bz) "
        "values(:jylsh,:fykh,:fyxm,:sffs,:sfje,:xsje,:czkxhje,:xykxhje,:djjxhje,:czy,:drq,:sj,:bz)",
        {jylsh, fykh, "测试", "现金", Text(due), Text(due), "", "", "", "bench", drq, sj, "充值"});
    raw.Query(
        "insert into "
        "fy_czb(jylsh,fykh,fyxm,pyzjh,yhfs,yhfssm,fydj,jfrq,ckje,kxhje,czy,bzsm,jfsj,ckbz,fkfs,yye,"
        "xye,cphm,ppxh) values(:jylsh,:fykh,:fyxm,:pyzjh,:yhfs,:yhfssm,:fydj,:jfrq,:ckje,:kxhje,:czy,:bzsm,"
        ":jfsj,:ckbz,:fkfs,:yye,:xye,:cphm,:ppxh)",
        {jylsh, fykh, "测试", "cs", "无优惠", "可消费金额=所付金额X1", "普通卡", drq, Text(due),
         Text(credited), "bench", "", sj, kind, "现金", "0", Text(credited), "粤B00000", "大众朗逸"});
}

void MoneyFigures(RawEngine &raw) {
    CurrentOperator = QStringLiteral("bench");
    CurrentUserId = QStringLiteral("009");
    const QString member = QStringLiteral("100500");
    Compare(
        "stored-value top-up (one transaction)",
        [&] {
            Payment p = CashPayment(member, QStringLiteral("测试"), 100);
            RunSettlement(*dbhouse, SettlementKind::StoredValueTopUp, p,
                          [&](Tdbhouse &db, const Payment &paid) {
                              TopUpStoredValue(db, {member, 110, QString()}, paid);
                          });
            return 0;
        },
        [&] {
            raw.BeginWrite();
            raw.Query("select * from fy_khkhb where fykh= :fykh ", {Utf8(member)});
            raw.Query("update fy_khkhb set kxhje=kxhje+ :kxhje  where fykh= :fykh ", {"110", Utf8(member)});
            RawPaymentAndMoneyIn(raw, "CZ", Utf8(member), 100, 110, "储值卡充值");
            raw.Exec("COMMIT");
            return 0;
        },
        101, {{"fy_sffsb", "fy_czb", "fy_khkhb"}});

    // New card numbers above every existing one, so that the run can be repeated on the same file.
    qint64 card = std::max<qint64>(
        900000, dbhouse->Scalar("select max(cast(fykh as integer)) from fy_khkhb").toLongLong());
    Compare(
        "card issuance (one transaction)",
        [&] {
            IssueInput in;
            in.fykh = QString::number(++card);
            in.fyxm = QStringLiteral("测试");
            in.fydj = QStringLiteral("普通卡");
            in.yhfs = QStringLiteral("无优惠");
            in.ckje = in.kxhje = 500;
            in.fyzk = 0.95;
            in.cphm = QStringLiteral("粤B00000");
            in.drq = QDate::currentDate();
            Payment p = CashPayment(in.fykh, in.fyxm, 500);
            RunSettlement(*dbhouse, SettlementKind::CardIssue, p,
                          [&](Tdbhouse &db, const Payment &paid) { IssueCard(db, in, paid); });
            return 0;
        },
        [&] {
            const std::string fykh = std::to_string(++card);
            const std::string now = Utf8(QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss"));
            raw.BeginWrite();
            raw.Query("select count(*) as expr1001 from fy_khkhb where fykh= :fykh ", {fykh});
            raw.Query("select sum(bcjf) as expr1001,sum(kycs) as expr1002 from fy_csxhxmb");
            raw.Query("update fy_csxhxmb set fykh= :fykh,fyxm= :fyxm ", {fykh, "测试"});
            raw.Query(
                "insert into fy_csxhxmb_bak(jylsh,fykh,fyxm,fwmc,pyzjh,kycs,bcjf,jfrq,sslb) "
                "select jylsh,fykh,fyxm,fwmc,pyzjh,kycs,bcjf,jfrq,sslb from fy_csxhxmb ");
            RawPaymentAndMoneyIn(raw, "BK", fykh, 500, 500, "办卡充值");
            raw.Query(
                "insert into "
                "fy_khkhb(fykh,fyxm,fydj,fymm,fyzk,yhfs,ckje,kxhje,fyjf,yxrq,sfky,sfzzsj,bzsm,cphm,csrq,"
                "dwzy,lxdh,xslc,email,ppxh,clys,lxdz,qtxx,drq,sj,pyzjh,yhfssm) "
                "values(:fykh,:fyxm,:fydj,:fymm,"
                ":fyzk,:yhfs,:ckje,:kxhje,:fyjf,:yxrq,:sfky,:sfzzsj,:bzsm,:cphm,:csrq,:dwzy,:lxdh,:xslc,:"
                "email,"
                ":ppxh,:clys,:lxdz,:qtxx,:drq,:sj,:pyzjh,:yhfssm)",
                {fykh,  "测试",     "普通卡",
                 "",    "0.95",     "无优惠",
                 "500", "500",      "0",
                 "",    "是",       "是",
                 "",    "粤B00000", "",
                 "",    "",         "0",
                 "",    "",         "",
                 "",    "",         now.substr(0, 10),
                 now,   "cs",       "可消费金额=所付金额X1"});
            raw.Query("delete from fy_csxhxmb ");
            raw.Query("insert into fy_gsb(fykh,fyxm,gsbz,gsrq) values(:fykh,:fyxm,:gsbz,:gsrq)",
                      {fykh, "测试", "否", ""});
            raw.Exec("COMMIT");
            return 0;
        },
        101, {{"fy_sffsb", "fy_czb", "fy_khkhb", "fy_gsb", "fy_csxhxmb_bak"}});
}

void WholeListFigure(RawEngine &raw) {
    // The member window opens the whole list when it opens, and again after every card operation.
    TFormfykgl window;
    Compare(
        QString("member list, all %1 members opened").arg(dbhouse->qfykgl.RecordCount()).toStdString(),
        [&] {
            window.ReloadToLast();
            return dbhouse->qfykgl.RecordCount();
        },
        [&] { return raw.Query("select * from fy_khkhb order by iid "); }, 11);
}

// The consumption screen's lookup: a plate fragment, and one character that every card number
// begins with, so that the whole member list goes to the picker.
const char *const kIndexedLookup =
    "select iid,fykh,fyxm,yhfs,fydj,lxdh from fy_khkhb where iid in (select iid from fy_khkhb where fykh "
    "like ?1 "
    "union select iid from fy_khkhb where lxdh like ?1 union select rowid from fy_khkhb_fts where "
    "fy_khkhb_fts "
    "match ?2) order by fykh";

// The walk-in card typed at the counter: its row, the checks, the first page of its history, its
// totals, redemptions and reminders, as the consumption screen loads them.
void WalkInLookupFigure(RawEngine &raw) {
    const QString card = QStringLiteral("0000");
    const int history = dbhouse->Scalar("select count(*) from fy_xhhzb where fykh='0000'").toInt();
    Compare(
        Utf8(QStringLiteral("walk-in lookup \"0000\" (%1 summaries)").arg(history)),
        [&] {
            const QString fykh = ExactCard(*dbhouse, card);
            dbhouse->qfygl.Open(QStringLiteral("select * from fy_khkhb where fykh= :fykh "),
                                {{"fykh", fykh}});
            ServingRefusal(*dbhouse, fykh);
            OpenConsumptions(dbhouse->qxhhz, fykh);
            ReadConsumptionTotals(*dbhouse, fykh);
            OpenMemberEvents(dbhouse->qsjts, fykh);
            OpenRedemptions(dbhouse->qdhcx, fykh);
            return dbhouse->qxhhz.RecordCount() + dbhouse->qsjts.RecordCount() + dbhouse->qdhcx.RecordCount();
        },
        [&] {
            raw.Query("select fykh from fy_khkhb where fykh=?1", {"0000"});
            raw.Query("select * from fy_khkhb where fykh=?1", {"0000"});
            raw.Query("select gsbz from fy_gsb where fykh=?1", {"0000"});
            raw.Query("select yxrq from fy_khkhb where fykh=?1", {"0000"});
            int rows = raw.Query(
                "select iid,pzhm,sj,ysje,ssje,xhcs,sdjf,fkfs,bzsm from fy_xhhzb where fykh=?1 and iid<?2 "
                "order by iid desc limit ?3",
                {"0000", "9223372036854775807", "200"});
            raw.Query("select sum(ssje),sum(xhcs),sum(sdjf) from fy_xhhzb where fykh=?1", {"0000"});
            rows += raw.Query("select * from fy_fydqtsxmb where fykh=?1 order by iid", {"0000"});
            rows += raw.Query("select * from fy_jfdhb where fykh=?1 order by iid", {"0000"});
            return rows;
        },
        21);
}

void ConsumptionLookupFigures(RawEngine &raw) {
    const char *lookup =
        "select iid,fykh,fyxm,yhfs,fydj,lxdh from fy_khkhb where fykh like :prefix or pyzjh like :contains "
        "or "
        "lxdh like :prefix or cphm like :contains order by fykh";
    for (const QString &typed : {QStringLiteral("BA12"), QStringLiteral("1")}) {
        int rows = 0;
        Compare(
            Utf8(QStringLiteral("consumption lookup \"%1\"").arg(typed)),
            [&] {
                OpenMemberLookup(dbhouse->qfygl, typed);
                return rows = dbhouse->qfygl.RecordCount();
            },
            [&] {
                if (UsesContainsIndex(*dbhouse, typed))
                    return raw.Query(kIndexedLookup, {Utf8(typed + "%"), Utf8("\"" + typed + "\"")});
                return raw.Query(lookup, {Utf8(typed + "%"), Utf8("%" + typed + "%")});
            },
            typed.size() > 1 ? 21 : 7);
        std::fprintf(stderr, "  \"%s\": %d members\n", qPrintable(typed), rows);
    }
    dbhouse->qfygl.Close();
    WalkInLookupFigure(raw);
}

// Members 100,001 to 300,000 as copies of the shop's own (other card numbers and phones, the
// same initials and plates), for the lookup at the size the counter must still serve at once.
void GrowMembersTo300k() {
    Transaction t(*dbhouse, QStringLiteral("bench"));
    for (const char *copy : {"A", "B"})
        dbhouse->Exec(QStringLiteral("insert into fy_khkhb(fykh,fyxm,fydj,yhfs,kxhje,cphm,lxdh,pyzjh) select "
                                     ":c||fykh,fyxm,fydj,yhfs,kxhje,cphm,:c||lxdh,pyzjh from fy_khkhb "
                                     "where fykh<>'0000' and length(fykh)=6"),
                      {{"c", QString::fromLatin1(copy)}});
    t.commit();
}

void MemberLookupAt300kFigure(RawEngine &raw) {
    GrowMembersTo300k();
    const int members = dbhouse->Scalar("select count(*) from fy_khkhb").toInt();
    for (const QString &typed : {QStringLiteral("BA12"), QStringLiteral("ZSF"), QStringLiteral("粤B3")}) {
        int rows = 0;
        Compare(
            Utf8(QStringLiteral("consumption lookup \"%1\", %2 members").arg(typed).arg(members)),
            [&] {
                OpenMemberLookup(dbhouse->qfygl, typed);
                return rows = dbhouse->qfygl.RecordCount();
            },
            // The engine side reads every member, as the lookup did before its index.
            [&] {
                return raw.Query(
                    "select iid,fykh,fyxm,yhfs,fydj,lxdh from fy_khkhb where fykh like ?1 or pyzjh like ?2 "
                    "or lxdh like ?1 or cphm like ?2 order by fykh",
                    {Utf8(typed + "%"), Utf8("%" + typed + "%")});
            },
            21);
        std::fprintf(stderr, "  \"%s\": %d members\n", qPrintable(typed), rows);
    }
    dbhouse->qfygl.Close();
}

// A counter's sale of ten lines to one member, settled in cash.
class CounterSale {
  public:
    explicit CounterSale(const QString &fykh) {
        CurrentOperator = QStringLiteral("bench");
        CurrentUserId = QStringLiteral("009");
        member.fykh = fykh;
        TQuery &q = dbhouse->qcx;
        q.Open(QStringLiteral("select fyxm,fydj,cphm,ppxh,yhfs,yhfssm from fy_khkhb where fykh= :fykh "),
               {{"fykh", member.fykh}});
        member.fyxm = q.AsString("fyxm");
        member.fydj = q.AsString("fydj");
        member.cphm = q.AsString("cphm");
        member.ppxh = q.AsString("ppxh");
        member.yhfs = q.AsString("yhfs");
        converts = q.AsString("yhfssm").contains(QStringLiteral("转换金额"));
        q.Close();
        ReadLevelDiscounts(*dbhouse, member);
    }
    // The basket, entered line by line.
    void Enter() {
        dbhouse->Exec(QStringLiteral("delete from fy_xhmxlsb"));
        static const QStringList items = {"普通洗车", "精致洗车", "打蜡", "玻璃水",   "车蜡",
                                          "雨刮片",   "矿泉水",   "脚垫", "内饰清洗", "车载香薰"};
        for (const QString &item : items) AddPurchaseLine(*dbhouse, member, item, 1);
    }
    void Settle() {
        const ConsumptionInput in{member, QString(), PointsRule{}};
        Payment p = CashPayment(member.fykh, member.fyxm, LinesTotal(*dbhouse));
        p.bz = QStringLiteral("消费");
        RunSettlement(*dbhouse, SettlementKind::Consumption, p,
                      [&](Tdbhouse &db, const Payment &paid) { SettleConsumption(db, in, paid); });
    }
    Buyer member;
    bool converts = false;
};

// A purchase of ten lines settled in cash: the settlement operation beside its statements.
void ConsumptionSettlementFigure(RawEngine &raw) {
    CounterSale sale(QStringLiteral("100500"));
    const Buyer &member = sale.member;
    const bool converts = sale.converts;
    // The basket is in the counter's own work table; the engine side reads the shared one.
    const QString shared = dbhouse->SharedTable(QStringLiteral("fy_xhmxlsb"));
    const auto stage = [&] {
        sale.Enter();
        dbhouse->Exec(QStringLiteral("delete from %1").arg(shared));
        dbhouse->Exec(QStringLiteral("insert into %1 select * from fy_xhmxlsb").arg(shared));
    };
    const auto tessaly = [&] {
        sale.Settle();
        return 0;
    };
    QStringList lineColumns = ColumnNames(QStringLiteral("fy_xhmxlsb"), false);
    lineColumns.removeAll(QStringLiteral("pzhm"));
    const std::string copy =
        Utf8(QStringLiteral("insert into fy_xhmxb(pzhm,%1) select :pzhm,%1 from fy_xhmxlsb order by iid")
                 .arg(lineColumns.join(u',')));
    const std::string fykh = Utf8(member.fykh), fyxm = Utf8(member.fyxm);
    const auto rawSide = [&] {
        const QDateTime now = QDateTime::currentDateTime();
        const std::string drq = Utf8(now.toString("yyyy-MM-dd")),
                          sj = Utf8(now.toString("yyyy-MM-dd HH:mm:ss"));
        const std::string stem = Utf8("XH" + now.toString("yyMMdd") + "008");
        static int sequence = 0;
        const std::string pzhm = stem + Utf8(QString::number(++sequence).rightJustified(4, '0'));
        raw.BeginWrite();
        // The serial as NextSerial reads it.
        raw.Query(kLastVoucherSql, {stem + "0000", stem + "9999", std::to_string(stem.size() + 1)});
        raw.Query(
            "insert into fy_sffsb(jylsh,fykh,fyxm,sffs,sfje,xsje,czkxhje,xykxhje,djjxhje,czy,drq,sj,bz) "
            "values(:jylsh,:fykh,:fyxm,:sffs,:sfje,:xsje,:czkxhje,:xykxhje,:djjxhje,:czy,:drq,:sj,:bz)",
            {pzhm, fykh, fyxm, "现金", "500", "500", "", "", "", "bench", drq, sj, "消费"});
        raw.Query("select kxhje,ckje,fyjf,fyzjf,ljxhje,bcyjedh,yhfs,yhfssm from fy_khkhb where fykh= :fykh ",
                  {fykh});
        if (converts) raw.Query("select ljxhje,zhje from fy_yhfsszb where yhmc= :yhmc ", {Utf8(member.yhfs)});
        raw.Query(copy.c_str(), {pzhm});
        raw.Query(
            "insert into "
            "fy_xhhzb(pzhm,fykh,fyxm,ysje,ssje,fkfs,xsje,ckje,xykje,djjfkje,sdjf,xhcs,drq,sj,bzsm,czy,"
            "yye,xye,cphm,ppxh,yhfs,fydj) "
            "values(:pzhm,:fykh,:fyxm,:ysje,:ssje,:fkfs,:xsje,:ckje,:xykje,:djjfkje,"
            ":sdjf,0,:drq,:sj,:bzsm,:czy,:yye,:xye,:cphm,:ppxh,:yhfs,:fydj)",
            {pzhm,
             fykh,
             fyxm,
             "500",
             "500",
             "现金",
             "500",
             "0",
             "0",
             "0",
             "5",
             drq,
             sj,
             "",
             "bench",
             "100",
             "100",
             Utf8(member.cphm),
             Utf8(member.ppxh),
             Utf8(member.yhfs),
             Utf8(member.fydj)});
        raw.Query(
            "update fy_khkhb set kxhje= :kxhje,ckje= :ckje,fyjf= :fyjf,fyzjf= :fyzjf,ljxhje= :ljxhje,"
            "bcyjedh= :bcyjedh where fykh= :fykh ",
            {"100", "500", "10", "20", "300", "0", fykh});
        raw.Query(
            "update fy_spmcszb set spsl=coalesce(spsl,0)-(select sum(w.sl) from fy_xhmxlsb w where "
            "w.spmc=fy_spmcszb.spmc) where sfcykc= :sfcykc and spmc in (select spmc from fy_xhmxlsb)",
            {"是"});
        raw.Query("delete from fy_xhmxlsb");
        raw.Exec("COMMIT");
        return 0;
    };
    CompareStaged("consumption settlement, 10 lines (one transaction)", stage, tessaly, rawSide, 101,
                  {{"fy_sffsb", "fy_xhhzb", "fy_xhmxb"}});
}

// One counter of the counters figure: sells to its own member for `seconds` and prints how many
// sales it settled.
int CounterWorker(int index, double seconds) {
    const QString fykh =
        dbhouse
            ->Scalar(QStringLiteral("select fykh from fy_khkhb where length(fykh)=6 order by "
                                    "fykh limit 1 offset :n"),
                     {{"n", 100 + index}})
            .toString();
    CounterSale sale(fykh);
    CurrentUserId = QString::number(100 + index);  // each counter numbers its own vouchers
    QElapsedTimer clock;
    clock.start();
    int settled = 0;
    while (clock.elapsed() < seconds * 1000) {
        sale.Enter();
        sale.Settle();
        ++settled;
    }
    std::printf("%d\n", settled);
    return 0;
}

// Sales per second (each ten lines entered, then settled in cash) with 1, 2 and 4 counters, each
// its own process and connection, on the database at `location`.
void CountersFigure(const QString &home, const QString &location, const char *engine) {
    const double seconds = 10;
    for (int counters : {1, 2, 4}) {
        std::vector<std::unique_ptr<QProcess>> workers;
        for (int i = 0; i < counters; ++i) {
            auto worker = std::make_unique<QProcess>();
            worker->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            worker->start(QCoreApplication::applicationFilePath(),
                          {home, QStringLiteral("worker"), location, QString::number(counters * 10 + i),
                           QString::number(seconds)});
            workers.push_back(std::move(worker));
        }
        int settled = 0;
        std::string failed;
        for (auto &worker : workers) {
            worker->waitForFinished(-1);
            if (worker->exitStatus() != QProcess::NormalExit || worker->exitCode() != 0)
                failed = "A COUNTER FAILED";
            settled += worker->readAllStandardOutput().trimmed().toInt();
        }
        const double rate = settled / seconds;
        figures.push_back({Utf8(QStringLiteral("10-line sales settled per second, %1 counter(s), %2")
                                    .arg(counters)
                                    .arg(QLatin1String(engine))),
                           1,
                           {rate, rate, rate},
                           std::nullopt,
                           "/s",
                           failed});
        std::fprintf(stderr, "  %d counter(s): %d sales in %.0f s\n", counters, settled, seconds);
    }
}

// The last day with payments, and its month's first day.
std::pair<QDate, QDate> LastMonth() {
    const QDate last =
        DateFromText(dbhouse->Scalar(QStringLiteral("select max(sj) from fy_sffsb")).toString());
    return {QDate(last.year(), last.month(), 1), last};
}

// The comprehensive figures of the last month of the shop, of everyone and of its busiest operator:
// the grouped pass over the payments and the refunds, beside the same statements on the engine.
void TakingsFigure(RawEngine &raw) {
    const auto [first, last] = LastMonth();
    const QString czy =
        dbhouse
            ->Scalar(QStringLiteral("select czy from fy_sffsb group by czy order by count(*) desc limit 1"))
            .toString();
    const std::string from = Utf8(DateText(first) + " 00:00:00"), to = Utf8(DateText(last) + " 23:59:59");
    const char *pass =
        "select bz,sffs,sum(sfje) as sfje,sum(xsje) as xsje,sum(czkxhje) as czk,sum(xykxhje) as xyk,"
        "sum(djjxhje) as djj from fy_sffsb where sj>= :t0 and sj<= :t1%1 group by bz,sffs";
    const std::string all = QString::fromUtf8(pass).arg(QString()).toStdString();
    const std::string one = QString::fromUtf8(pass).arg(QStringLiteral(" and czy= :czy")).toStdString();
    const std::string refundsAll = "select sum(tkje) from fy_tkb where tkrq>= :t0 and tkrq<= :t1";
    const std::string refundsOne = refundsAll + " and czy= :czy";
    const std::string day0 = Utf8(DateText(first)), day1 = Utf8(DateText(last));
    Compare(
        "takings of a month, all and one operator",
        [&] {
            return ReadTakings(*dbhouse,
                               {QDateTime(first, QTime(0, 0)), QDateTime(last, QTime(23, 59, 59)), QString()})
                       .turnover +
                   ReadTakings(*dbhouse,
                               {QDateTime(first, QTime(0, 0)), QDateTime(last, QTime(23, 59, 59)), czy})
                       .turnover;
        },
        [&] {
            raw.Query(all.c_str(), {from, to});
            double turnover = raw.ColumnSum(2);
            raw.Query(refundsAll.c_str(), {day0, day1});
            raw.Query(one.c_str(), {from, to, Utf8(czy)});
            turnover += raw.ColumnSum(2);
            raw.Query(refundsOne.c_str(), {day0, day1, Utf8(czy)});
            return turnover;
        },
        21, {{}, 0.1});
}

// The takings chart of the last month: a grouped pass by day over the payments.
void TakingsChartFigure(RawEngine &raw) {
    const auto [first, last] = LastMonth();
    const TakingsRange range{QDateTime(first, QTime(0, 0)), QDateTime(last, QTime(23, 59, 59)), QString()};
    const char *byDay =
        "select substr(sj,1,10) as d, bz,sffs,sum(sfje) as sfje,sum(xsje) as xsje,sum(czkxhje) as czk,"
        "sum(xykxhje) as xyk,sum(djjxhje) as djj from fy_sffsb where sj>= :t0 and sj<= :t1 group by "
        "substr(sj,1,10), bz,sffs";
    const std::string from = Utf8(DateText(first) + " 00:00:00"), to = Utf8(DateText(last) + " 23:59:59");
    Compare(
        "takings chart of a month (by day and method)",
        [&] {
            const QList<TakingsPeriod> days = ReadTakingsByDay(*dbhouse, range);
            TakingsChartSeries(days, TakingsKind::All);
            double turnover = 0;
            for (const TakingsPeriod &p : days) turnover += p.takings.turnover;
            return turnover;
        },
        [&] {
            raw.Query(byDay, {from, to});
            return raw.ColumnSum(3);
        },
        21, {{}, 0.005});
}

// A year's member ranking, refilling the ranking table, and a month's staff service.
void RankingAndStaffFigures(RawEngine &raw) {
    const auto [first, last] = LastMonth();
    const QDate yearAgo = last.addYears(-1).addDays(1);
    const std::string y0 = Utf8(DateText(yearAgo)), m0 = Utf8(DateText(first)), d1 = Utf8(DateText(last));
    Compare(
        "member ranking of a year, refilling fy_phb (one transaction)",
        [&] {
            RankMembers(*dbhouse, {.from = yearAgo, .to = last});
            OpenRanking(dbhouse->qphb, RankOrder::Amount);
            return dbhouse->qphb.RecordCount();
        },
        [&] {
            raw.BeginWrite();
            raw.Query("delete from fy_phb ");
            raw.Query(
                "insert into fy_phb(fykh,fyxm,cphm,yhfs,fydj,zsl,zxhcs,zhjje) select g.fykh,"
                "coalesce(k.fyxm,(select max(l.fyxm) from fy_xhmxb l where l.fykh=g.fykh)),"
                "coalesce(k.cphm,(select max(l.cphm) from fy_xhmxb l where l.fykh=g.fykh)),"
                "coalesce(k.yhfs,(select max(l.yhfs) from fy_xhmxb l where l.fykh=g.fykh)),"
                "coalesce(k.fydj,(select max(l.fydj) from fy_xhmxb l where "
                "l.fykh=g.fykh)),g.zsl,g.zxhcs,g.zhjje "
                "from (select fykh,sum(sl) as zsl,sum(xhcs) as zxhcs,sum(hjje) as zhjje from fy_xhmxb where "
                "fydj like :fydj and fykh<> :walkin  and drq>= :rq0  and drq<= :rq1  group by fykh) g "
                "left join fy_khkhb k on k.fykh=g.fykh",
                {"%", "0000", y0, d1});
            raw.Exec("COMMIT");
            return raw.Query(
                "select p.*,k.lxdh from fy_phb p left join fy_khkhb k on k.fykh=p.fykh order by p.zhjje desc,"
                "p.fykh");
        },
        5);
    dbhouse->qphb.Close();
    Compare(
        "staff service of a month",
        [&] {
            OpenStaffService(dbhouse->qygfw, QString(), first, last);
            return dbhouse->qygfw.RecordCount();
        },
        [&] {
            return raw.Query(
                "select ygxm,sum(hjje) as expr1001,sum(xhcs) as expr1002 from fy_xhmxb where ygxm like :ygxm "
                " "
                "and drq>= :rq0  and drq<= :rq1  and ygxm <> :t0 group by ygxm order by ygxm ",
                {"%", m0, d1, ""});
        },
        21);
    dbhouse->qygfw.Close();
}

// The member, top-up, product and stock statistics over a month and a year, and the memory a
// year of lines takes when listed.
void ProductAndMemberFigures(RawEngine &raw) {
    const auto [first, last] = LastMonth();
    const QDate yearAgo = last.addYears(-1).addDays(1);
    const std::string m0 = Utf8(DateText(first)), y0 = Utf8(DateText(yearAgo)), d1 = Utf8(DateText(last));
    Compare(
        "members who joined in a month (会员情况统计)",
        [&] {
            OpenMemberOverview(dbhouse->qfyqk, {.from = first, .to = last});
            return dbhouse->qfyqk.RecordCount();
        },
        [&] {
            return raw.Query(
                "select * from fy_khkhb where fykh like :fykh  and drq>= :rq0  and drq<= :rq1  order by "
                "fykh ",
                {"%", m0, d1});
        },
        21);
    Compare(
        "top-ups of a month with totals (会员充值统计)",
        [&] {
            OpenTopUpStatistics(*dbhouse, dbhouse->qfycz, {.from = first, .to = last});
            return dbhouse->qfycz.RecordCount();
        },
        [&] {
            const int rows = raw.Query(
                "select * from fy_czb where fykh like :fykh  and jfrq>= :rq0  and jfrq<= :rq1  order by "
                "fykh,iid ",
                {"%", m0, d1});
            raw.Query(
                "select sum(ckje) as expr1001,sum(kxhje) as expr1002 from fy_czb where fykh like :fykh  and "
                "jfrq>= :rq0  and jfrq<= :rq1 ",
                {"%", m0, d1});
            return rows;
        },
        21);
    Compare(
        "product summary of a year (商品汇总统计)",
        [&] {
            OpenProductSummary(*dbhouse, dbhouse->qspzh, {.from = yearAgo, .to = last});
            return dbhouse->qspzh.RecordCount();
        },
        [&] {
            const char *where =
                " where (spmc like :spmc or pyzjh like :pyzjh )  and drq>= :rq0  and drq<= :rq1 ";
            const int rows = raw.Query(
                (std::string(
                     "select spmc,dj,sslb,sum(sl) as sl,sum(hjje) as hjje,sum(cbje) as cbje from fy_xhmxb") +
                 where + " group by spmc,dj,sslb order by spmc,dj ")
                    .c_str(),
                {"%", "%", y0, d1});
            raw.Query(
                (std::string("select sum(hjje) as hjje,sum(cbje) as cbje from fy_xhmxb") + where).c_str(),
                {"%", "%", y0, d1});
            return rows;
        },
        5);
    Compare(
        "stock and a year of purchases (库存商品统计)",
        [&] {
            OpenStock(dbhouse->qkctj, QString(), QString());
            OpenPurchases(dbhouse->qjhtj, QString(), QString(), yearAgo, last);
            return dbhouse->qkctj.RecordCount() + dbhouse->qjhtj.RecordCount();
        },
        [&] {
            return raw.Query(
                       "select *,jhdj*spsl as kcje from fy_spmcszb where (spmc like :spmc or pyzjh like "
                       ":pyzjh ) "
                       " order by sslb,iid ",
                       {"%", "%"}) +
                   raw.Query(
                       "select * from fy_jhb where (spmc like :spmc or pyzjh like :pyzjh )  and jhrq>= :rq0 "
                       "and "
                       "jhrq<= :rq1 order by spmc,rowid ",
                       {"%", "%", y0, d1});
        },
        21);
    for (TQuery *q : {&dbhouse->qfyqk, &dbhouse->qfycz, &dbhouse->qspzh, &dbhouse->qkctj, &dbhouse->qjhtj})
        q->Close();
    // A year of lines as the line list shows them: the first page, then scrolled to the end of
    // a few pages; the totals over every line.
    OpenProductLines(*dbhouse, dbhouse->qspmx, {.from = yearAgo, .to = last});
    for (int i = 0; i < 10 && dbhouse->qspmx.CanFetchMore(); ++i) dbhouse->qspmx.FetchMore();
    figures.push_back({Utf8(QStringLiteral("resident memory, a year of lines listed (%1 rows read so far)")
                                .arg(dbhouse->qspmx.RecordCount())),
                       1, SpreadOf({ResidentKb() / 1024.0}), std::nullopt, "MB", ""});
    dbhouse->qspmx.Close();
}

// What the shop owed its members a year ago, and the month ends of its chart over two years.
void LiabilityFigure(RawEngine &raw) {
    const QDate last = LastMonth().second, past = last.addYears(-1);
    const std::string d1 = Utf8(DateText(past)), end = Utf8(DateText(last));
    const std::string next = Utf8(DateTimeText(QDateTime(past.addDays(1), QTime(0, 0))));
    Compare(
        "what the shop owed a year ago, with 24 month ends (储值负债)",
        [&] {
            const Liability owed = ReadLiability(*dbhouse, past);
            StoredValueByMonth(*dbhouse, last);
            return owed.storedValue;
        },
        [&] {
            const std::pair<const char *, double> sums[] = {
                {"select coalesce(sum(kxhje),0) from fy_czb where jfrq>= :d0 and jfrq<= :d1 and ckbz in "
                 "('办卡充值','储值卡充值') and fykh<> :walkin",
                 1},
                {"select coalesce(sum(zhje),0) from fy_zdzjeb where drq>= :d0 and drq<= :d1 and fykh<> "
                 ":walkin",
                 1},
                {"select coalesce(sum(ckje),0) from fy_xhhzb where drq>= :d0 and drq<= :d1 and fykh<> "
                 ":walkin",
                 -1},
                {"select coalesce(sum(tkje),0) from fy_tkb where tkrq>= :d0 and tkrq<= :d1 and fykh<> "
                 ":walkin",
                 -1}};
            double owed = 0;
            for (const auto &[sql, sign] : sums) {
                raw.Query(sql, {"0001-01-01", d1, "0000"});
                owed += sign * raw.ColumnSum(0);
            }
            raw.Query("select spmc,xsdj from fy_spmcszb");
            raw.Query("select jbmc,fwzk from fy_zzszb");
            raw.Query("select fykh,fydj from fy_bdjlb where lb='退卡'");
            raw.Query("select fykh,fydj from fy_khkhb");
            raw.Query("select fykh,xfykh from fy_hkb");
            raw.Query(
                "select fykh,fwmc,sum(bdsl) from fy_bdjlb where lx='次数' and sj< :next group by fykh,fwmc",
                {next});
            raw.Query(
                "select fykh,spmc,sum(xhcs) from fy_xhmxb where xhcs<>0 and drq<= :d1 and fykh<> :walkin "
                "group by fykh,spmc",
                {d1, "0000"});
            raw.Query("select coalesce(sum(bdsl),0) from fy_bdjlb where lx='积分' and sj< :next", {next});
            raw.Query("select coalesce(sum(sdjf),0) from fy_xhhzb where drq<= :d1 and fykh<> :walkin",
                      {d1, "0000"});
            raw.Query("select coalesce(sum(dhjf),0) from fy_jfdhb where drq<= :d1 and fykh<> :walkin",
                      {d1, "0000"});
            for (const char *sql :
                 {"select jfrq,sum(kxhje) from fy_czb where jfrq<= :d1 and ckbz in ('办卡充值','储值卡充值') "
                  "and "
                  "fykh<> :walkin group by jfrq",
                  "select drq,sum(zhje) from fy_zdzjeb where drq<= :d1 and fykh<> :walkin group by drq",
                  "select drq,sum(ckje) from fy_xhhzb where drq<= :d1 and fykh<> :walkin group by drq",
                  "select tkrq,sum(tkje) from fy_tkb where tkrq<= :d1 and fykh<> :walkin group by tkrq"})
                raw.Query(sql, {end, "0000"});
            return Cents(owed);
        },
        5);
}

// The reminder check at every login: today, and a day with nothing due, where all four lists
// are asked.
void ReminderFigure(RawEngine &raw) {
    const QDate today = LastMonth().second;
    for (const auto &[name, day, below] :
         {std::tuple{"reminder check at login", today, 50.0},
          std::tuple{"reminder check at login, nothing due", QDate(2000, 2, 29), 0.0}}) {
        const std::string d = Utf8(DateText(day)), md = Utf8(day.toString(QStringLiteral("MM-dd")));
        const std::string amount = Utf8(QString::number(below));
        Compare(
            name, [&] { return RemindersDue(*dbhouse, day, below) ? 1.0 : 0.0; },
            [&] {
                if (raw.Query("select 1 from fy_xhmxb where tsrq<= :tsrq and sftsjl= :sftsjl and sfcl= :sfcl "
                              "limit 1",
                              {d, "是", "否"}) > 0 ||
                    raw.Query("select 1 from fy_fydqtsxmb where dqrq<= :dqrq  and sfcl= :sfcl limit 1",
                              {d, "否"}) > 0 ||
                    raw.Query("select 1 from fy_khkhb where  csrq= :csrq limit 1", {md}) > 0 ||
                    raw.Query("select 1 from fy_khkhb where  kxhje< :kxhje and fykh<> :fykh limit 1",
                              {amount, "0000"}) > 0)
                    return 1.0;
                return 0.0;
            },
            21);
    }
}

void StartUpFigure(const QString &home) {
    std::vector<double> times, rss;
    for (int i = 0; i < 5; ++i) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TESSALY_STARTUP_PROBE", "1");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p.setProcessEnvironment(env);
        QElapsedTimer t;
        t.start();
        p.start(QStringLiteral(TESSALY_BINARY), {"--home", home});
        p.waitForFinished(30000);
        const double wall = double(t.nsecsElapsed()) / 1e6;
        const QList<QByteArray> parts = p.readAllStandardOutput().trimmed().split(' ');
        if (parts.size() == 3 && parts[0] == "login") {
            times.push_back(wall - 1000);  // the login dialog is shown one second after start by design
            rss.push_back(parts[2].toLong() / 1024.0);
        }
    }
    if (times.empty()) return;
    const int reps = int(times.size());
    figures.push_back({"start to login dialog (without the 1 s login timer)", reps, SpreadOf(times),
                       std::nullopt, "ms", ""});
    figures.push_back({"resident memory at the login dialog", reps, SpreadOf(rss), std::nullopt, "MB", ""});
}

void MemoryFigure() {
    dbhouse->qfykgl.Open(QStringLiteral("select * from fy_khkhb order by iid "));
    figures.push_back(
        {QString("resident memory, all %1 members listed").arg(dbhouse->qfykgl.RecordCount()).toStdString(),
         1, SpreadOf({ResidentKb() / 1024.0}), std::nullopt, "MB", ""});
    dbhouse->qfykgl.Close();
}

void ExportFigures(const QString &folder) {
    // 65,536 purchase lines × 20 columns, as a grid shows them.
    const QList<GridColumn> columns = {
        {"pzhm", "凭证号"}, {"fykh", "卡号"}, {"fyxm", "姓名"},     {"spmc", "商品名称"}, {"sslb", "类别"},
        {"dj", "单价"},     {"zzl", "折扣"},  {"sl", "数量"},       {"zhdj", "折后单价"}, {"hjje", "金额"},
        {"cbje", "成本"},   {"xhcs", "次数"}, {"ygxm", "服务员工"}, {"tsrq", "提醒日期"}, {"sftsjl", "提醒"},
        {"drq", "日期"},    {"sj", "时间"},   {"czy", "操作员"},    {"cphm", "车牌号"},   {"fydj", "等级"}};
    TQuery &q = dbhouse->qxhmx;
    q.Open(QStringLiteral("select * from fy_xhmxb order by iid limit 65536"));
    GridModel model(q, columns, false);
    SheetLayout layout;
    for (int c = 0; c < columns.size(); ++c) {
        layout.columns << c;
        layout.titles << columns[c].title;
    }
    for (const char *suffix : {"xls", "xlsx"}) {
        const QString path = QDir(folder).filePath(QStringLiteral("export.") + QLatin1String(suffix));
        figures.push_back({QString("export %1 × 20 to .%2").arg(q.RecordCount()).arg(suffix).toStdString(), 3,
                           Measure([&] { WriteGridWorkbook(model, layout, path); }, 3), std::nullopt, "ms",
                           ""});
        std::fprintf(stderr, "  export .%s done\n", suffix);
    }
    q.Close();
}

// The copy left at exit: the whole large shop, also with rows still in the write-ahead log.
void ExitBackupFigure(const QString &folder) {
    const QString backups = QDir(folder).filePath(QStringLiteral("auto"));
    QDate day(2030, 1, 1);
    figures.push_back({"exit backup of the whole database (automatic copy)", 3,
                       Measure(
                           [&] {
                               dbhouse->Exec(QStringLiteral("update fy_qtcsb set dleft=dleft"));
                               AutomaticBackup(*dbhouse, backups, QDateTime(day, QTime(18, 0)), 10);
                               day = day.addDays(1);
                           },
                           3),
                       std::nullopt, "ms", ""});
    const QStringList copies = QDir(backups).entryList(QDir::Files);
    Tdbhouse copy(QStringLiteral("bench_copy"));
    const bool opened = !copies.isEmpty() && OpenDatabase(copy, QDir(backups).filePath(copies.last()));
    std::fprintf(stderr, "  exit backup: %lld copies, the last %s, %d lines in it\n",
                 static_cast<long long>(copies.size()), opened ? "opens" : "DOES NOT OPEN",
                 opened ? copy.Scalar(QStringLiteral("select count(*) from fy_xhmxb")).toInt() : 0);
}

// Untrusted workbooks: a sheet with one cell in its last column on 20,000 rows, and an archive
// member that inflates to 220 MB. Each is read (or refused) in a process of its own, whose peak
// resident memory is the figure; the goal for any file under 10 MB is 500 MB and 10 s.
void CraftedWorkbookFigures(const QString &folder) {
    const QString script = QStringLiteral(
        "import sys, zipfile\n"
        "kind, path = sys.argv[1], sys.argv[2]\n"
        "z = zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED)\n"
        "if kind == 'far':\n"
        "    z.writestr('xl/worksheets/sheet1.xml', '<worksheet><sheetData>' + ''.join("
        "'<row r=\"%d\"><c r=\"A%d\"><v>%d</v></c><c r=\"XFD%d\"><v>1</v></c></row>' % (r, r, r, r) "
        "for r in range(1, 20001)) + '</sheetData></worksheet>')\n"
        "else:\n"
        "    with z.open('xl/worksheets/sheet1.xml', 'w', force_zip64=True) as f:\n"
        "        f.write(b'<worksheet><sheetData>')\n"
        "        for i in range(220): f.write(b' ' * (1 << 20))\n"
        "z.close()\n");
    for (const char *kind : {"far", "bomb"}) {
        const QString path = QDir(folder).filePath(QString::fromLatin1(kind) + QStringLiteral(".xlsx"));
        if (QProcess::execute(QStringLiteral("python3"),
                              {QStringLiteral("-c"), script, QString::fromLatin1(kind), path}) != 0) {
            std::fprintf(stderr, "  crafted %s: python3 could not write it\n", kind);
            continue;
        }
        int pipeFds[2];
        if (pipe(pipeFds) != 0) return;
        const pid_t child = fork();
        if (child == 0) {
            QElapsedTimer clock;
            clock.start();
            const SheetRows sheet = ReadFirstSheet(path);
            const qint64 ms = clock.elapsed();
            QFile status(QStringLiteral("/proc/self/status"));
            QByteArray peak = "?";
            if (status.open(QIODevice::ReadOnly))
                for (const QByteArray &line : status.readAll().split('\n'))
                    if (line.startsWith("VmHWM:")) peak = line.mid(6).trimmed();
            const QByteArray said =
                QStringLiteral("%1 ms, peak resident %2, %3")
                    .arg(ms)
                    .arg(QString::fromLatin1(peak))
                    .arg(sheet.error.isEmpty() ? QStringLiteral("%1 rows read").arg(sheet.rows.size())
                                               : QStringLiteral("refused: ") + sheet.error)
                    .toUtf8();
            (void)!write(pipeFds[1], said.constData(), size_t(said.size()));
            _exit(0);
        }
        close(pipeFds[1]);
        QByteArray said;
        char buffer[512];
        for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;) said.append(buffer, n);
        close(pipeFds[0]);
        waitpid(child, nullptr, 0);
        std::fprintf(stderr, "  crafted workbook %s (%lld KB): %s\n", kind,
                     static_cast<long long>(QFileInfo(path).size() / 1024), said.constData());
    }
}

// 100,000 members, each with a password, from an .xlsx into a new shop: reading, checking,
// hashing on every core and writing in one transaction.
void ImportFigure(const QString &folder) {
    const int members = 100000;
    const QString sheet = QDir(folder).filePath(QStringLiteral("members.xlsx"));
    QStandardItemModel model(members, 5);
    SheetLayout layout{{0, 1, 2, 3, 4}, {"会员卡号", "会员姓名", "会员密码", "卡内余额", "联系电话"}, true};
    for (int i = 0; i < members; ++i) {
        const QStringList cells = {QString::number(100000 + i), QStringLiteral("会员%1").arg(i),
                                   QString::number(i % 9000 + 1000), QString::number(i % 500),
                                   QString::number(13800000000LL + i)};
        for (int c = 0; c < 5; ++c) model.setItem(i, c, new QStandardItem(cells[c]));
    }
    WriteGridWorkbook(model, layout, sheet);
    const QString path = QDir(folder).filePath(QStringLiteral("import.db"));
    QFile::remove(path);
    CreateDatabase(path);
    Tdbhouse shop(QStringLiteral("bench_import"));
    OpenDatabase(shop, path);
    ImportReport report;
    figures.push_back({QString("import %1 members with passwords from .xlsx").arg(members).toStdString(), 1,
                       Measure([&] { report = ImportMembers(shop, sheet, MemberImport::Append); }, 1),
                       std::nullopt, "ms", ""});
    std::fprintf(stderr, "  import: %d added, %lld errors, %d members in the shop\n", report.added,
                 static_cast<long long>(report.errors.size()),
                 shop.Scalar(QStringLiteral("select count(*) from fy_khkhb")).toInt());
}

std::string SpreadText(const Spread &s, const char *unit) {
    return QString::asprintf("%.4g / %.4g / %.4g %s", s.min, s.median, s.max, unit).toStdString();
}

void PrintTable(const char *rawName) {
    std::printf(
        "\n| figure | runs | Tessaly min / median / max | %s min / median / max | ratio of medians "
        "| both sides |\n|---|---|---|---|---|---|\n",
        rawName);
    for (const Figure &f : figures) {
        const std::string ours = SpreadText(f.tessaly, f.unit);
        if (f.raw)
            std::printf("| %s | %d | %s | %s | %.2f× | %s |\n", f.name.c_str(), f.reps, ours.c_str(),
                        SpreadText(*f.raw, f.unit).c_str(), f.tessaly.median / f.raw->median,
                        f.check.c_str());
        else
            std::printf("| %s | %d | %s | – | – | %s |\n", f.name.c_str(), f.reps, ours.c_str(),
                        f.check.empty() ? "–" : f.check.c_str());
    }
}
}  // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: tessaly_bench HOME [backup | import | crafted | counters | server LOCATION]\n");
        return 2;
    }
    const QString home = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    SetProgramDir(home);
    // A second argument runs one group alone: "backup", "import", "counters", or "server
    // LOCATION" (the lookups, the sale and the counters on a PostgreSQL server). "worker LOCATION
    // INDEX SECONDS" is one counter of the counters figure.
    const QStringList args = app.arguments().mid(2);
    const QString only = args.value(0);
    const bool elsewhere = only == QLatin1String("server") || only == QLatin1String("worker");
    const QString location = elsewhere ? args.value(1) : DatabasePath();
    Tdbhouse db;
    QString why;
    if (!OpenDatabase(db, location, &why)) {
        std::fprintf(stderr, "data error: %s\n", qPrintable(why));
        return 1;
    }
    dbhouse = &db;
    if (only == QLatin1String("worker"))
        return CounterWorker(args.value(2).toInt(), args.value(3).toDouble());
    std::unique_ptr<RawEngine> engine;
    if (db.IsServer())
        engine = std::make_unique<RawPq>(location.toStdString());
    else
        engine = std::make_unique<RawSqlite>(location.toStdString());
    RawEngine &raw = *engine;
    const char *engineName = db.IsServer() ? "PostgreSQL" : "SQLite";
    std::fprintf(stderr, "%s: members %d, payments %d, summaries %d, lines %d\n", engineName,
                 db.Scalar("select count(*) from fy_khkhb").toInt(),
                 db.Scalar("select count(*) from fy_sffsb").toInt(),
                 db.Scalar("select count(*) from fy_xhhzb").toInt(),
                 db.Scalar("select count(*) from fy_xhmxb").toInt());
    if (only == QLatin1String("server")) {
        ConsumptionLookupFigures(raw);
        ConsumptionSettlementFigure(raw);
        CountersFigure(home, location, engineName);
        PrintTable("raw libpq");
        return 0;
    }
    if (!only.isEmpty()) {
        if (only == QLatin1String("backup")) ExitBackupFigure(home);
        if (only == QLatin1String("import")) ImportFigure(home);
        if (only == QLatin1String("crafted")) CraftedWorkbookFigures(home);
        if (only == QLatin1String("counters")) CountersFigure(home, location, engineName);
        PrintTable("raw sqlite3");
        return 0;
    }
    WholeListFigure(raw);
    MemberSearches(raw);
    ConsumptionLookupFigures(raw);
    NextSerialFigure(raw);
    ConsumptionSettlementFigure(raw);
    TakingsFigure(raw);
    TakingsChartFigure(raw);
    RankingAndStaffFigures(raw);
    ProductAndMemberFigures(raw);
    LiabilityFigure(raw);
    ReminderFigure(raw);
    MoneyFigures(raw);
    MemoryFigure();
    ExportFigures(home);
    ExitBackupFigure(home);
    ImportFigure(home);
    CraftedWorkbookFigures(home);
    StartUpFigure(home);
    CountersFigure(home, location, engineName);
    MemberLookupAt300kFigure(raw);  // last: it adds members to the copy
    PrintTable("raw sqlite3");
    return 0;
}
