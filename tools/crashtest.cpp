// The reliability runs: money operations killed at random moments, and several processes working
// on the same few cards at once. Each run checks the database after the fact: integrity, the
// ledger audit, every completed operation present and the interrupted one present in full or
// absent, and that a fresh operation still goes through.
//
//   tessaly_crashtest kill --home DIR [--kills N] [--seed S]
//   tessaly_crashtest concurrent --home DIR [--processes P] [--ops N] [--cards K] [--seed S]
//
// DIR holds a shop (for example the demo shop); the runs change it. Exit status 0 when every
// check held.

#include <csignal>
#include <cstdio>
#include <map>
#include <random>
#include <thread>

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTextStream>

#include "core/Global.h"
#include "core/clock.h"
#include "data/database.h"
#include "data/dbware.h"
#include "data/ledger.h"
#include "data/paths.h"
#include "tools/moneyops.h"
#include "ui/entry.h"

namespace {
QString Arg(const QStringList &args, const QString &name, const QString &fallback = {}) {
    const qsizetype i = args.indexOf(name);
    return i >= 0 && i + 1 < args.size() ? args[i + 1] : fallback;
}

void Say(const QString &text) {
    std::printf("%s\n", qPrintable(text));
    std::fflush(stdout);
}

// One process's run of operations, each logged before it writes ("B n kind card fingerprint") and
// after it committed ("C n kind card key fingerprint") or was refused ("R n kind card refusal"); a
// failure is logged "E n kind card message" and ends the run.
int Child(const QStringList &args) {
    Tdbhouse db;
    QString why;
    if (!OpenDatabase(db, DatabasePath(), &why)) {
        std::fprintf(stderr, "%s\n", qPrintable(why));
        return 2;
    }
    QFile log(Arg(args, "--log"));
    if (!log.open(QIODevice::Append | QIODevice::Unbuffered)) return 2;
    const auto write = [&log](const QStringList &fields) {
        log.write((fields.join(u'\t') + u'\n').toUtf8());
    };
    const QStringList cards = Arg(args, "--cards").split(u',', Qt::SkipEmptyParts);
    const QStringList &kinds = cards.isEmpty() ? MoneyOps::Kinds() : MoneyOps::KindsKeepingCards();
    const quint32 seed = Arg(args, "--seed", "1").toUInt();
    MoneyOps ops(db, seed, Arg(args, "--tag", "T") + QString::number(seed) + u'-', cards);
    std::mt19937 pick(seed);
    const int count = Arg(args, "--ops", "0").toInt();
    for (int n = 1; count == 0 || n <= count; ++n) {
        const QString kind = kinds[std::uniform_int_distribution<int>(0, int(kinds.size()) - 1)(pick)];
        try {
            const MoneyOp op = ops.Run(kind, [&](const MoneyOp &o) {
                write({"B", QString::number(n), o.kind, o.card, MoneyOps::Fingerprint(db)});
            });
            if (!op.refusal.isEmpty())
                write({"R", QString::number(n), op.kind, op.card, op.refusal});
            else
                write({"C", QString::number(n), op.kind, op.card, op.key, MoneyOps::Fingerprint(db)});
        } catch (const DbError &e) {
            write({"E", QString::number(n), kind, QString(), QString::fromUtf8(e.what()).simplified()});
            return 1;
        }
    }
    return 0;
}

struct Tally {
    std::map<QString, int> completed, refused, inFlightAbsent, inFlightPresent;
    int kills = 0, integrityFailures = 0, auditDifferences = 0, partial = 0, missing = 0, failures = 0,
        freshFailures = 0;
};

QStringList LogLines(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    return lines;
}

// The checks after a run: integrity, the audit, the logged operations, a fresh operation.
void Check(const QString &logPath, quint32 seed, Tally &t, bool killed) {
    Tdbhouse db(QStringLiteral("check"));
    QString why;
    if (!OpenDatabase(db, DatabasePath(), &why)) {
        Say("cannot open after the run: " + why);
        ++t.integrityFailures;
        return;
    }
    // A server checks its own pages; a file is checked here.
    if (!db.IsServer() &&
        db.Scalar(QStringLiteral("PRAGMA integrity_check")).toString() != QStringLiteral("ok"))
        ++t.integrityFailures;
    const LedgerAudit audit = AuditLedger(db);
    if (audit.Differences() > 0) {
        t.auditDifferences += audit.Differences();
        for (const LedgerFinding &f : audit.findings)
            if (!f.warning)
                Say("audit: " + QStringList{f.card, f.figure, f.stored, f.recomputed}.join(u'\t'));
    }
    const QString now = MoneyOps::Fingerprint(db);
    const QStringList lines = LogLines(logPath);
    for (int i = 0; i < lines.size(); ++i) {
        const QStringList f = lines[i].split(u'\t');
        const bool last = i == lines.size() - 1;
        if (f[0] == QStringLiteral("E")) {
            Say("failed: " + lines[i]);
            ++t.failures;
        } else if (f[0] == QStringLiteral("R")) {
            ++t.refused[f[2]];
        } else if (f[0] == QStringLiteral("C")) {
            ++t.completed[f[2]];
            if (!MoneyOps::Present(db, {f[2], f[3], f[4], {}})) {
                Say("missing after commit: " + lines[i]);
                ++t.missing;
            }
            if (last && killed && f.value(5) != now) {
                Say("changed after the last commit: " + lines[i]);
                ++t.partial;
            }
        } else if (f[0] == QStringLiteral("B") && last && killed) {
            // Killed while writing: untouched, or (the audit being clean) all of it.
            if (f.value(4) == now)
                ++t.inFlightAbsent[f[2]];
            else
                ++t.inFlightPresent[f[2]];
        }
    }
    if (audit.Differences() > 0) ++t.partial;
    MoneyOps fresh(db, seed, QStringLiteral("F") + QString::number(seed) + u'-');
    try {
        MoneyOp op;
        for (int i = 0; i < 20 && (op.kind.isEmpty() || !op.refusal.isEmpty()); ++i)
            op = fresh.Run(QStringLiteral("充值"));
        if (!op.refusal.isEmpty() || !MoneyOps::Present(db, op)) ++t.freshFailures;
    } catch (const DbError &e) {
        Say(QStringLiteral("fresh operation failed: ") + QString::fromUtf8(e.what()));
        ++t.freshFailures;
    }
}

QStringList ChildArgs(const QStringList &args, const QString &log, quint32 seed) {
    return {QStringLiteral("child"),
            QStringLiteral("--home"),
            ProgramDir(),
            QStringLiteral("--log"),
            log,
            QStringLiteral("--seed"),
            QString::number(seed),
            QStringLiteral("--ops"),
            Arg(args, "--ops", "0"),
            QStringLiteral("--cards"),
            Arg(args, "--cardlist")};
}

void Report(const Tally &t, qint64 ms) {
    QStringList kinds = MoneyOps::Kinds();
    Say(QStringLiteral("kind\tcompleted\trefused\tkilled-absent\tkilled-present"));
    int inFlight = 0;
    for (const QString &k : kinds) {
        const int a = t.inFlightAbsent.count(k) ? t.inFlightAbsent.at(k) : 0;
        const int p = t.inFlightPresent.count(k) ? t.inFlightPresent.at(k) : 0;
        inFlight += a + p;
        Say(QStringLiteral("%1\t%2\t%3\t%4\t%5")
                .arg(k)
                .arg(t.completed.count(k) ? t.completed.at(k) : 0)
                .arg(t.refused.count(k) ? t.refused.at(k) : 0)
                .arg(a)
                .arg(p));
    }
    Say(QStringLiteral(
            "kills %1 (%2 during an operation's writes), partial operations %3, missing operations %4, "
            "integrity failures %5, audit differences %6, failed operations %7, failed fresh "
            "operations %8, %9 s")
            .arg(t.kills)
            .arg(inFlight)
            .arg(t.partial)
            .arg(t.missing)
            .arg(t.integrityFailures)
            .arg(t.auditDifferences)
            .arg(t.failures)
            .arg(t.freshFailures)
            .arg(ms / 1000.0, 0, 'f', 1));
}

bool Clean(const Tally &t) {
    return t.partial == 0 && t.missing == 0 && t.integrityFailures == 0 && t.auditDifferences == 0 &&
           t.failures == 0 && t.freshFailures == 0;
}

int Kill(const QStringList &args) {
    const int kills = Arg(args, "--kills", "100").toInt();
    const quint32 seed = Arg(args, "--seed", "1").toUInt();
    std::mt19937 rng(seed);
    Tally t;
    QElapsedTimer clock;
    clock.start();
    const QString log = QDir(ProgramDir()).filePath(QStringLiteral("crash.log"));
    for (int i = 0; i < kills; ++i) {
        QFile::remove(log);
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    ChildArgs(args, log, seed * 100000 + quint32(i)));
        if (!child.waitForStarted()) return 2;
        // Start-up takes some tens of milliseconds; the kill lands among the operations after it.
        std::this_thread::sleep_for(
            std::chrono::milliseconds(std::uniform_int_distribution<int>(60, 400)(rng)));
        // A child that ended by itself (after a failure it logged) is not there to kill; pid 0
        // would be the whole process group.
        const qint64 pid = child.processId();
        if (child.state() != QProcess::NotRunning && pid > 0) ::kill(pid_t(pid), SIGKILL);
        child.waitForFinished();
        ++t.kills;
        Check(log, seed * 100000 + quint32(i), t, true);
    }
    Report(t, clock.elapsed());
    return Clean(t) ? 0 : 1;
}

int Concurrent(const QStringList &args) {
    const int processes = Arg(args, "--processes", "2").toInt();
    const quint32 seed = Arg(args, "--seed", "1").toUInt();
    QStringList cards;
    {
        Tdbhouse db(QStringLiteral("cards"));
        if (!OpenDatabase(db, DatabasePath())) return 2;
        TQuery q(db, QStringLiteral("cards"));
        q.Open(QStringLiteral("select fykh from fy_khkhb where fykh<>'0000' order by fykh limit :n"),
               {{"n", Arg(args, "--cards", "5").toInt()}});
        for (q.First(); !q.Eof(); q.Next()) cards << q.Value(q.RecNo(), 0).toString();
    }
    QStringList childArgs = args;
    childArgs << QStringLiteral("--cardlist") << cards.join(u',');
    QElapsedTimer clock;
    clock.start();
    std::vector<std::unique_ptr<QProcess>> children;
    QStringList logs;
    for (int i = 0; i < processes; ++i) {
        logs << QDir(ProgramDir()).filePath(QStringLiteral("concurrent-%1.log").arg(i));
        QFile::remove(logs.last());
        children.push_back(std::make_unique<QProcess>());
        children.back()->setProcessChannelMode(QProcess::ForwardedChannels);
        children.back()->start(QCoreApplication::applicationFilePath(),
                               ChildArgs(childArgs, logs.last(), seed * 1000 + quint32(i)));
    }
    for (auto &c : children) c->waitForFinished(-1);
    Tally t;
    for (int i = 0; i < processes; ++i) Check(logs[i], seed * 1000 + quint32(i), t, false);
    Tdbhouse db(QStringLiteral("after"));
    OpenDatabase(db, DatabasePath());
    // Points may go below zero by design: a reversal takes back the points of its amount even when
    // they were redeemed meanwhile; the audit still checks them against their history.
    const int belowZero =
        db.Scalar(QStringLiteral("select count(*) from fy_khkhb where kxhje<0 or ycs<0")).toInt() +
        db.Scalar(QStringLiteral("select count(*) from fy_csxhxmb_bak where kycs<0")).toInt();
    const int duplicates =
        db.Scalar(QStringLiteral(
                      "select count(*) from (select jylsh from fy_sffsb group by jylsh having count(*)>1) d"))
            .toInt();
    Report(t, clock.elapsed());
    TQuery below(db, QStringLiteral("after"));
    below.Open(QStringLiteral("select fykh,kxhje,fyjf,ycs from fy_khkhb where kxhje<0 or ycs<0"));
    for (below.First(); !below.Eof(); below.Next())
        Say(QStringLiteral("below zero: card %1 balance %2 points %3 counts %4")
                .arg(below.AsString(QStringLiteral("fykh")), below.AsString(QStringLiteral("kxhje")),
                     below.AsString(QStringLiteral("fyjf")), below.AsString(QStringLiteral("ycs"))));
    below.Close();
    Say(QStringLiteral("processes %1 on %2 cards, duplicate serials %3, balances below zero %4")
            .arg(processes)
            .arg(cards.size())
            .arg(duplicates)
            .arg(belowZero));
    return Clean(t) && belowZero == 0 && duplicates == 0 ? 0 : 1;
}
}  // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString mode = args.value(1);
    const QString home = Arg(args, "--home");
    if (home.isEmpty() || (mode != "kill" && mode != "concurrent" && mode != "child")) {
        std::fprintf(stderr, "usage: tessaly_crashtest kill|concurrent --home DIR [options]\n");
        return 2;
    }
    SetProgramDir(home);
    TGlobal settings(ProgramDir(), QStringLiteral("tessaly"));
    Global = &settings;
    CurrentOperator = QStringLiteral("admin");
    if (mode == "child") return Child(args);
    return mode == "kill" ? Kill(args) : Concurrent(args);
}
