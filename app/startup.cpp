#include "app/startup.h"

#include <cstdio>
#include <cstdlib>
#include <functional>

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include "app/main.h"
#include "app/singleinstance.h"
#include "core/Global.h"
#include "data/copyshop.h"
#include "data/database.h"
#include "data/dbware.h"
#include "data/ledger.h"
#include "data/paths.h"
#include "data/schema.h"
#include "demo/demodata.h"
#include "maintenance/dyzl.h"
#include "maintenance/xtbf.h"
#include "stats/czfz.h"
#include "stats/zhtj.h"
#include "ui/entry.h"
#include "ui/fonts.h"
#include "ui/guardedapplication.h"
#include "ui/translations.h"

namespace {
int CreateDatabaseCommand() {
    QDir().mkpath(DataDir());
    const QString path = DatabasePath();
    if (DatabaseExists(path)) {
        std::fprintf(stderr, "database already exists: %s\n", qPrintable(path));
        return 0;
    }
    const QString error = CreateDatabase(path);
    if (!error.isEmpty()) {
        std::fprintf(stderr, "cannot create the database: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("created %s\n", qPrintable(path));
    return 0;
}

// A new user of the installed program (their data folder holds neither settings nor database)
// starts on an empty shop, as --create-database makes it. Anywhere else a missing database is
// said at start-up: it may be a folder chosen by mistake or a lost file.
void StartNewUser() {
    if (ProgramDir() != UserDataDir()) return;
    const QString settings = QDir(ProgramDir()).filePath(ExecutableName() + QStringLiteral(".ini"));
    if (QFileInfo::exists(settings) || DatabaseExists(DatabasePath())) return;
    QDir().mkpath(DataDir());
    CreateDatabase(DatabasePath());  // a failure is said when the database is opened
}

// Fills the program folder's database (created when missing) with a sample shop.
int DemoDataCommand(const QString &size, quint32 seed) {
    DemoPlan plan;
    if (!DemoPlanFor(size, &plan)) {
        std::fprintf(stderr, "unknown demo size: %s (small or large)\n", qPrintable(size));
        return 2;
    }
    if (!DatabaseExists(DatabasePath()) && CreateDatabaseCommand() != 0) return 1;
    Tdbhouse db;
    QString why;
    if (!OpenDatabase(db, DatabasePath(), &why)) {
        std::fprintf(stderr, "data error: %s\n", qPrintable(why));
        return 1;
    }
    try {
        const DemoResult r = GenerateDemoData(db, plan, seed, [](const QString &text) {
            std::printf("  %s\n", qPrintable(text));
            std::fflush(stdout);
        });
        std::printf("demo shop: %d members, %d payments, %d summaries, %d lines\n", r.members, r.payments,
                    r.summaries, r.lines);
    } catch (const DbError &e) {
        std::fprintf(stderr, "cannot write the demo shop: %s\n", e.what());
        return 1;
    }
    return 0;
}

bool OpenReportDatabase(Tdbhouse &db) {
    QString why;
    if (OpenDatabase(db, DatabasePath(), &why)) return true;
    std::fprintf(stderr, "data error: %s\n", qPrintable(why));
    return false;
}

// Prints what the shop owed its members at the end of a day: one figure a line, caption, count
// and amount separated by tabs, as the window shows them. 2 for a text that is no date or no
// database.
int LiabilityCommand(const QString &text) {
    const QDate day = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    if (!day.isValid()) {
        std::fprintf(stderr, "not a date (\"2026-03-01\"): %s\n", qPrintable(text));
        return 2;
    }
    Tdbhouse db;
    if (!OpenReportDatabase(db)) return 2;
    try {
        for (const QStringList &row : OutstandingRows(ReadLiability(db, day)))
            std::printf("%s\n", qPrintable(row.join(u'\t')));
    } catch (const DbError &e) {
        std::fprintf(stderr, "cannot work out the liability: %s\n", e.what());
        return 2;
    }
    return 0;
}

// A consistent copy of the database into `folder` as devuzov.db, for backups run by the
// system's scheduler; the copy there is replaced only once the new one is complete.
int BackupCommand(const QString &folder) {
    Tdbhouse db;
    if (!OpenReportDatabase(db)) return 2;
    try {
        std::printf("%s\n", qPrintable(BackupTo(db, folder)));
    } catch (const EntryError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.text));
        return 2;
    } catch (const DbError &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
    return 0;
}

// The ledger audit: each difference on a line, tab-separated (card, figure, stored, recomputed),
// then the summary; warnings go to the error stream marked 警告. 0 when the books add up, 1 when
// not, 2 when the audit could not run.
// Runs a command that writes; a refusal or a database error is said on stderr and ends it with 2.
int SayingRefusals(const std::function<int()> &command) {
    try {
        return command();
    } catch (const EntryError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.text));
    } catch (const DbError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.UserText()));
    }
    return 2;
}

// The owner chose the file on the command line: what an older backup's upgrade takes as openings
// is said, not asked.
bool TellOpenings(const QString &openings) {
    std::printf("%s\n", qPrintable(openings));
    return true;
}

// 数据恢复 from the command line, also when the window cannot start: the same checks, a safety copy
// first (or, for a database that cannot be opened, the damaged file moved aside). 0 when restored,
// 2 when refused, with the reason; nothing is written when refused.
int RestoreCommand(const QString &file) {
    return SayingRefusals([&file] {
        Tdbhouse db;
        QString why;
        if (OpenDatabase(db, DatabasePath(), &why)) {
            const QString safety = RestoreDatabase(db, file, AutomaticBackupFolder(), TellOpenings);
            std::printf("数据已经恢复!\n恢复前的数据已备份到：%s\n",
                        qPrintable(QDir::toNativeSeparators(safety)));
            return 0;
        }
        if (IsServerLocation(DatabasePath())) {
            std::fprintf(stderr, "data error: %s\n", qPrintable(why));
            return 2;
        }
        const QString kept =
            RestoreOverDamagedDatabase(file, DatabasePath(), AutomaticBackupFolder(), TellOpenings);
        std::printf("数据已经恢复!\n");
        if (!kept.isEmpty())
            std::printf("无法打开的原数据库已移到：%s\n", qPrintable(QDir::toNativeSeparators(kept)));
        return 0;
    });
}

// 导入商品和会员资料 from the command line: members, or products when the sheet names 商品名称;
// `replace` clears the members first (after a safety copy). Prints the window's report; 0 when
// imported, 2 when refused (nothing written).
int ImportCommand(const QString &file, bool replace) {
    const bool products = NamesProducts(file);
    return SayingRefusals([&] {
        Tdbhouse db;
        if (!OpenReportDatabase(db)) return 2;
        const ImportReport report =
            products ? ImportProducts(db, file)
                     : ImportMembers(db, file, replace ? MemberImport::Replace : MemberImport::Append);
        if (!report.errors.isEmpty()) {
            for (const QString &line : report.errors) std::fprintf(stderr, "%s\n", qPrintable(line));
            std::fprintf(stderr, "导入失败，共%d处错误，没有导入任何数据！\n", int(report.errors.size()));
            return 2;
        }
        std::printf("导入成功！新增%d条，%s%d条，跳过空行%d行\n", report.added, products ? "更新" : "替换",
                    report.replaced, report.blank);
        if (!report.safetyCopy.isEmpty())
            std::printf("导入前的数据已备份到：%s\n",
                        qPrintable(QDir::toNativeSeparators(report.safetyCopy)));
        return 0;
    });
}

int AuditCommand() {
    Tdbhouse db;
    if (!OpenReportDatabase(db)) return 2;
    try {
        const LedgerAudit audit = AuditLedger(db);
        for (const LedgerFinding &f : audit.findings) {
            const QString line = QStringList{f.card, f.figure, f.stored, f.recomputed}.join(u'\t');
            if (f.warning)
                std::fprintf(stderr, "警告\t%s\n", qPrintable(line));
            else
                std::printf("%s\n", qPrintable(line));
        }
        std::printf("%s\n", qPrintable(LedgerSummary(audit)));
        return audit.Differences() == 0 ? 0 : 1;
    } catch (const DbError &e) {
        std::fprintf(stderr, "cannot audit the ledger: %s\n", e.what());
        return 2;
    }
}

// Copies the program folder's shop onto the server that the settings file `file` names (its
// [Judge] keys dbengine, server_name, dbport, dbname, dbuser and strdbmm): a line per table, then
// the audit of the file and of the copy. 0 when copied and checked, 1 when refused, 2 when there
// is nothing to copy.
int CopyToCommand(const QString &file) {
    const QFileInfo info(file);
    if (!info.isFile()) {
        std::fprintf(stderr, "no settings file: %s\n", qPrintable(file));
        return 2;
    }
    TGlobal server(info.absolutePath(), info.completeBaseName());
    server.saveOnDestroy = false;
    if (IsServerLocation(DatabasePath()) ||
        server.dbengine.compare(QStringLiteral("PostgreSQL"), Qt::CaseInsensitive) != 0) {
        std::fprintf(stderr, "copies a SQLite shop to a server named by dbengine=PostgreSQL\n");
        return 2;
    }
    Tdbhouse db;
    if (!OpenReportDatabase(db)) return 2;
    const ShopCopy copy =
        CopyShopToServer(db, ServerLocation(server.server_name, server.dbport, server.dbname, server.dbuser),
                         server.DatabasePassword());
    for (const QString &line : copy.tables) std::printf("%s\n", qPrintable(line));
    if (!copy.failure.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(copy.failure));
        return 1;
    }
    std::printf("已复制%d张表，%lld行\n原库：%s\n服务器：%s\n", int(copy.tables.size()), copy.rows,
                qPrintable(copy.auditBefore), qPrintable(copy.auditAfter));
    return copy.auditBefore == copy.auditAfter ? 0 : 1;
}

// Prints the takings of a range, one figure a line. 2 when it cannot say them: a bound that is
// no moment or day, an unknown operator, or no database.
int StatisticsCommand(const QStringList &bounds, const QString &czy) {
    if (bounds.size() != 2) {
        std::fprintf(stderr, "--statistics needs FROM and TO (\"2026-03-01\" or \"2026-03-01 08:00:00\")\n");
        return 2;
    }
    const TakingsRange range{TakingsBound(bounds[0], false), TakingsBound(bounds[1], true), czy};
    for (int i = 0; i < 2; ++i)
        if (!(i == 0 ? range.from : range.to).isValid()) {
            std::fprintf(stderr, "not a date or moment: %s\n", qPrintable(bounds[i]));
            return 2;
        }
    Tdbhouse db;
    if (!OpenReportDatabase(db)) return 2;
    try {
        if (!czy.isEmpty() &&
            db.Scalar(QStringLiteral("select count(*) from userk where dm= :dm"), {{"dm", czy}}).toInt() ==
                0) {
            std::fprintf(stderr, "unknown operator: %s\n", qPrintable(czy));
            return 2;
        }
        for (const QString &line : TakingsLines(ReadTakings(db, range)))
            std::printf("%s\n", qPrintable(line));
    } catch (const DbError &e) {
        std::fprintf(stderr, "cannot read the takings: %s\n", e.what());
        return 2;
    }
    return 0;
}
}  // namespace

namespace {
struct Options {
    QCommandLineOption home{QStringLiteral("home"), QStringLiteral("program folder"), QStringLiteral("DIR")};
    QCommandLineOption create{QStringLiteral("create-database"),
                              QStringLiteral("write the empty database into the program folder and end")};
    QCommandLineOption demo{QStringLiteral("demo-data"),
                            QStringLiteral("fill the program folder's database with a sample shop and end"),
                            QStringLiteral("small|large")};
    QCommandLineOption seed{QStringLiteral("seed"), QStringLiteral("seed of the sample shop"),
                            QStringLiteral("N"), QStringLiteral("1")};
    QCommandLineOption statistics{
        QStringLiteral("statistics"),
        QStringLiteral("print the takings from FROM to TO (dates or moments) and end")};
    QCommandLineOption operatorCode{QStringLiteral("operator"),
                                    QStringLiteral("with --statistics: the takings of this operator only"),
                                    QStringLiteral("CODE")};
    QCommandLineOption liability{
        QStringLiteral("liability"),
        QStringLiteral("print what the shop owed its members at the end of DATE and end"),
        QStringLiteral("DATE")};
    QCommandLineOption backup{QStringLiteral("backup"),
                              QStringLiteral("copy the database into FOLDER as devuzov.db and end"),
                              QStringLiteral("FOLDER")};
    QCommandLineOption audit{QStringLiteral("audit"),
                             QStringLiteral("check every member's figures against the history, print the "
                                            "differences and end (0: the books add up, 1: they do not)")};
    QCommandLineOption copyTo{
        QStringLiteral("copy-to"),
        QStringLiteral(
            "copy the shop into the empty PostgreSQL database that the settings file FILE names and end"),
        QStringLiteral("FILE")};
    QCommandLineOption restore{QStringLiteral("restore"),
                               QStringLiteral("restore the backup FILE over the database (checked first, a "
                                              "safety copy kept) and end"),
                               QStringLiteral("FILE")};
    QCommandLineOption import{QStringLiteral("import"),
                              QStringLiteral("import the members (or products) of the workbook FILE and end"),
                              QStringLiteral("FILE")};
    QCommandLineOption replace{
        QStringLiteral("replace"),
        QStringLiteral("with --import: clear the members first (a safety copy is kept)")};
    QCommandLineParser parser;

    void Process(const QCoreApplication &app) {
        parser.setApplicationDescription(QStringLiteral("Tessaly — 汽车美容会员管理"));
        parser.addHelpOption();
        parser.addOptions({home, create, demo, seed, statistics, operatorCode, liability, backup, audit,
                           copyTo, restore, import, replace});
        parser.addPositionalArgument(QStringLiteral("FROM TO"), QStringLiteral("the range of --statistics"));
        parser.process(app);
        if (parser.isSet(home)) {
            QDir().mkpath(parser.value(home));
            SetProgramDir(parser.value(home));
        }
    }
};

void Identify() {
    QCoreApplication::setApplicationName(QStringLiteral("Tessaly"));
    QCoreApplication::setApplicationVersion(QStringLiteral("0.1"));
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
}

// The installation steps run without a display.
bool IsCommandLineOnly(int argc, char **argv) {
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg.startsWith("--create-database") || arg.startsWith("--demo-data") || arg == "--statistics" ||
            arg.startsWith("--liability") || arg.startsWith("--backup") || arg == "--audit" ||
            arg.startsWith("--copy-to") || arg.startsWith("--restore") || arg.startsWith("--import") ||
            arg == "--help" || arg == "-h")
            return true;
    }
    return false;
}

// TESSALY_STARTUP_PROBE: the benchmark's view of start-up. Prints "login <ms> <rss kB>" when the
// login dialog appears and ends the program.
class StartupProbe : public QObject {
  public:
    explicit StartupProbe(QObject *parent) : QObject(parent) { clock_.start(); }

  protected:
    bool eventFilter(QObject *o, QEvent *e) override {
        if (e->type() == QEvent::Show && o->inherits("Tloginfm")) {
            QFile status(QStringLiteral("/proc/self/status"));
            QByteArray rss = "0";
            if (status.open(QIODevice::ReadOnly))
                for (const QByteArray &line : status.readAll().split('\n'))
                    if (line.startsWith("VmRSS:")) rss = line.mid(6).trimmed().split(' ').value(0);
            std::printf("login %lld %s\n", static_cast<long long>(clock_.elapsed()), rss.constData());
            std::fflush(stdout);
            std::_Exit(0);
        }
        return false;
    }

  private:
    QElapsedTimer clock_;
};

int RunOneCommand(Options &o);

int RunCommand(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    Identify();
    Options o;
    o.Process(app);
    // The settings name the database; a command reads them and leaves the file as it is.
    TGlobal settings(ProgramDir(), ExecutableName());
    settings.saveOnDestroy = false;
    Global = &settings;
    const int status = RunOneCommand(o);
    Global = nullptr;
    return status;
}

int RunOneCommand(Options &o) {
    if (o.parser.isSet(o.demo))
        return DemoDataCommand(o.parser.value(o.demo), o.parser.value(o.seed).toUInt());
    if (o.parser.isSet(o.liability)) return LiabilityCommand(o.parser.value(o.liability));
    if (o.parser.isSet(o.backup)) return BackupCommand(o.parser.value(o.backup));
    if (o.parser.isSet(o.audit)) return AuditCommand();
    if (o.parser.isSet(o.copyTo)) return CopyToCommand(o.parser.value(o.copyTo));
    if (o.parser.isSet(o.restore)) return RestoreCommand(o.parser.value(o.restore));
    if (o.parser.isSet(o.import)) return ImportCommand(o.parser.value(o.import), o.parser.isSet(o.replace));
    if (o.parser.isSet(o.statistics))
        return StatisticsCommand(o.parser.positionalArguments(), o.parser.value(o.operatorCode));
    return CreateDatabaseCommand();
}

// The program's own icon on every window, drawn rather than shipped: a blue tile with a drop.
QIcon ProgramIcon() {
    QPixmap pixmap(64, 64);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1e, 0x6f, 0xd9));
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 12, 12);
    QPainterPath drop;
    drop.moveTo(32, 10);
    drop.cubicTo(44, 28, 50, 36, 50, 42);
    drop.arcTo(QRectF(14, 24, 36, 36), 0, -180);
    drop.cubicTo(14, 36, 20, 28, 32, 10);
    p.setBrush(Qt::white);
    p.drawPath(drop);
    return QIcon(pixmap);
}
}  // namespace

int RunTessaly(int argc, char **argv) {
    if (IsCommandLineOnly(argc, argv)) return RunCommand(argc, argv);
    // Qt's own dialogs format dates by the system's locale: the shop's is Chinese.
    qputenv("LC_ALL", "zh_CN.UTF-8");
    GuardedApplication app(argc, argv);
    Identify();
    QApplication::setWindowIcon(ProgramIcon());
    Options o;
    o.Process(app);
    if (qEnvironmentVariableIsSet("TESSALY_STARTUP_PROBE")) app.installEventFilter(new StartupProbe(&app));

    SetupChineseFonts();
    LoadQtChineseTranslations();
    // A refused second start touches nothing, not even the settings file.
    SingleInstance instance(ProgramDir());
    if (!instance.Claim()) return 0;

    StartNewUser();
    TGlobal settings(ProgramDir(), ExecutableName());
    Global = &settings;

    Tdbhouse data;
    dbhouse = &data;
    int rc = 0;
    {
        TFormmain main;
        QObject::connect(&instance, &SingleInstance::activateRequested, &main, [&main] {
            main.showMaximized();
            main.raise();
            main.activateWindow();
        });
        main.showMaximized();
        rc = app.exec();
    }
    dbhouse = nullptr;
    Global = nullptr;  // the settings are written once more as they go
    return rc;
}
