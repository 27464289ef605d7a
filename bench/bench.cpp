// Speed of Tessaly's own code paths beside the same statements run directly on the sqlite3
// library, on a demo shop database. Usage: tessaly_bench HOME (HOME/dat/devuzov.db must exist).
#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include "app/Global.h"
#include "app/clock.h"
#include "app/excelexport.h"
#include "app/grid.h"
#include "app/serials.h"
#include "bench/rawsqlite.h"
#include "data/dbware.h"
#include "data/paths.h"

namespace {
struct Figure {
    std::string name;
    double tessaly;
    double raw;  // < 0: no engine-only counterpart
    const char *unit;
};
std::vector<Figure> figures;

double MedianMs(const std::function<void()> &run, int reps) {
    std::vector<double> times;
    for (int i = 0; i < reps; ++i) {
        QElapsedTimer t;
        t.start();
        run();
        times.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void Compare(const std::string &name, const std::function<void()> &tessaly, const std::function<void()> &raw,
             int reps) {
    tessaly();  // warm the page cache and the prepared statements
    raw();
    figures.push_back({name, MedianMs(tessaly, reps), MedianMs(raw, reps), "ms"});
    std::fprintf(stderr, "  %s done\n", name.c_str());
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

void MemberSearches(RawSqlite &raw) {
    const QString text = QStringLiteral("粤BA12");
    // The member list's Enter search and its "查询" button, and the consumption screen's lookup.
    const char *enter =
        "select * from fy_khkhb where fykh like :fykh or fyxm like :fyxm or cphm like :cphm  order by iid ";
    const Params enterParams = {{"fykh", text + "%"}, {"fyxm", text + "%"}, {"cphm", "%" + text + "%"}};
    Compare(
        "member list search (Enter)", [&] { dbhouse->qfykgl.Open(QString::fromUtf8(enter), enterParams); },
        [&] {
            raw.Query(enter, {Utf8(text + "%"), Utf8(text + "%"), Utf8("%" + text + "%")});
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
        },
        [&] {
            raw.Query(button, {contains, contains, contains});
        },
        21);
    const char *lookup =
        "select * from fy_khkhb where fykh like :fykh or pyzjh like :pyzjh or lxdh like :lxdh or "
        "cphm like :cphm order by fykh";
    const QString typed = QStringLiteral("1001");
    Compare(
        "consumption lookup",
        [&] {
            dbhouse->qfygl.Open(QString::fromUtf8(lookup), {{"fykh", typed + "%"},
                                                            {"pyzjh", "%" + typed + "%"},
                                                            {"lxdh", typed + "%"},
                                                            {"cphm", "%" + typed + "%"}});
        },
        [&] {
            raw.Query(lookup, {Utf8(typed + "%"), Utf8("%" + typed + "%"), Utf8(typed + "%"),
                               Utf8("%" + typed + "%")});
        },
        21);
}

void NextSerialFigure(RawSqlite &raw) {
    // The busiest serial table: every consumption and reversal has its summary row.
    CurrentUserId = QStringLiteral("002");
    const std::string stem =
        Utf8(QStringLiteral("XH") + QDate::currentDate().addDays(-1).toString("yyMMdd") + "002%");
    Compare(
        "next serial (XH)", [] { NextSerial(*dbhouse, SerialKind::Consumption); },
        [&] { raw.Query("select max(pzhm) as expr1000 from fy_xhhzb where pzhm like :pzhm", {stem}); }, 201);
    PinClock(QDateTime());
}

void StartUpFigure(const QString &home) {
    std::vector<double> times;
    long rss = 0;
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
            rss = parts[2].toLong();
        }
    }
    if (times.empty()) return;
    std::sort(times.begin(), times.end());
    figures.push_back(
        {"start to login dialog (without the 1 s login timer)", times[times.size() / 2], -1, "ms"});
    figures.push_back({"resident memory at the login dialog", rss / 1024.0, -1, "MB"});
}

void MemoryFigure() {
    dbhouse->qfykgl.Open(QStringLiteral("select * from fy_khkhb order by iid "));
    figures.push_back(
        {QString("resident memory, all %1 members listed").arg(dbhouse->qfykgl.RecordCount()).toStdString(),
         ResidentKb() / 1024.0, -1, "MB"});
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
        const double ms = MedianMs([&] { WriteGridWorkbook(model, layout, path); }, 3);
        figures.push_back(
            {QString("export %1 × 20 to .%2").arg(q.RecordCount()).arg(suffix).toStdString(), ms, -1, "ms"});
        std::fprintf(stderr, "  export .%s done\n", suffix);
    }
    q.Close();
}

void PrintTable() {
    std::printf("\n| figure | Tessaly | raw sqlite3 | ratio |\n|---|---|---|---|\n");
    for (const Figure &f : figures) {
        if (f.raw < 0)
            std::printf("| %s | %.2f %s | – | – |\n", f.name.c_str(), f.tessaly, f.unit);
        else
            std::printf("| %s | %.3f %s | %.3f %s | %.2f× |\n", f.name.c_str(), f.tessaly, f.unit, f.raw,
                        f.unit, f.tessaly / f.raw);
    }
}
}  // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: tessaly_bench HOME\n");
        return 2;
    }
    const QString home = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    SetProgramDir(home);
    Tdbhouse db;
    QString why;
    if (!db.Open(DatabasePath(), &why)) {
        std::fprintf(stderr, "data error: %s\n", qPrintable(why));
        return 1;
    }
    dbhouse = &db;
    RawSqlite raw(DatabasePath().toStdString());
    std::fprintf(stderr, "members %d, payments %d, summaries %d, lines %d\n",
                 db.Scalar("select count(*) from fy_khkhb").toInt(),
                 db.Scalar("select count(*) from fy_sffsb").toInt(),
                 db.Scalar("select count(*) from fy_xhhzb").toInt(),
                 db.Scalar("select count(*) from fy_xhmxb").toInt());
    MemberSearches(raw);
    NextSerialFigure(raw);
    MemoryFigure();
    ExportFigures(home);
    StartUpFigure(home);
    PrintTable();
    return 0;
}
