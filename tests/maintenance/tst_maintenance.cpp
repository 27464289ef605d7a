// Other parameters and system initialization.
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QThread>
#include <QtTest>

#include "core/Global.h"
#include "core/biff8.h"
#include "data/database.h"
#include "data/dbware.h"
#include "data/paths.h"
#include "data/schema.h"
#include "data/serverdump.h"
#include "data/upgrades.h"
#include "maintenance/qtcs.h"
#include "maintenance/xtbf.h"
#include "maintenance/xtcsh.h"
#include "maintenance/zhhd.h"
#include "settlement/scpz.h"
#include "support/testenv.h"

namespace {
// Wraps `sql` as a subquery and joins its column x across all rows with ';' into one string, so
// the inner query must name its column x.
QString Row(Tdbhouse &db, const QString &sql) {
    return db.Scalar("select group_concat(x,';') from (" + sql + ") t").toString();
}

// Packs the nine fields of each fy_qtcsb row into one '|'-separated string. Comparing two calls
// shows whether any of these fields changed, for example after a refused save.
QString Parameters(Tdbhouse &db) {
    return Row(db,
               "select dyetx||'|'||dxhjezjf||'|'||dleft||'|'||strgsmc||'|'||strgsdz||'|'||strgsdh||'|'||"
               "strqtxx||'|'||dyfs||'|'||strkz as x from fy_qtcsb");
}

// Members 1001 (with counts, an event and a loss row) and the walk-in; consumption, top-ups and
// log rows on 2026-02-13 (the preset day: 30 days before the clock's 2026-03-15) and a day later.
void MakeShop(Tdbhouse &db) {
    // Member 1001. Judging by the counts the initialization test expects, the home already holds
    // the walk-in 0000 in fy_khkhb and fy_gsb and one category, so each of those tables holds two
    // rows here.
    db.Exec("insert into fy_khkhb(fykh,fyxm,kxhje) values('1001','张三',50)");
    db.Exec("insert into fy_gsb(fykh,fyxm,gsbz,gsrq) values('1001','张三','否','')");
    db.Exec(
        "insert into fy_csxhxmb_bak(fykh,fyxm,fwmc,kycs) "
        "values('1001','张三','洗车',3),('0000','散客','洗车',0)");
    db.Exec("insert into fy_fydqtsxmb(fykh,fyxm,sjmc,dqrq) values('1001','张三','年检','2026-06-01')");
    // The only top-up row. Initialization tests that leave top-ups unchosen expect fy_czb=1
    // afterwards.
    db.Exec("insert into fy_czb(jylsh,fykh,ckje,kxhje,jfrq) values('BK1','1001',50,50,'2026-02-13')");
    // One row per table on each of the two days, so that an initialization up to 2026-02-13
    // removes the first day's rows and keeps the 2026-02-14 ones. For example, fy_xhmxb goes from
    // 2 to 1.
    for (const char *day : {"2026-02-13", "2026-02-14"}) {
        const Params d{{"d", QString(day)}};
        db.Exec("insert into fy_xhhzb(pzhm,fykh,ssje,drq) values('XH','1001',10,:d)", d);
        db.Exec("insert into fy_xhmxb(pzhm,fykh,spmc,hjje,drq) values('XH','1001','洗车',10,:d)", d);
        db.Exec("insert into fy_sffsb(jylsh,fykh,sfje,drq) values('XH','1001',10,:d)", d);
        db.Exec("insert into yhczrz(yhmc,sbsj,xbsj,drq) values('admin','','',:d)", d);
    }
    // Second category. After categories are initialized, only the one the home started with is
    // left.
    db.Exec("insert into fy_splbszb(lbmc) values('美容类')");
}

// Row counts of the ten tables MakeShop fills, as "table=n" joined by spaces. Equal results mean
// no table gained or lost rows, though values inside rows could still differ.
QString Contents(Tdbhouse &db) {
    QStringList counts;
    for (const char *table : {"fy_khkhb", "fy_gsb", "fy_csxhxmb_bak", "fy_fydqtsxmb", "fy_czb", "fy_xhhzb",
                              "fy_xhmxb", "fy_sffsb", "yhczrz", "fy_splbszb"})
        counts << QString::fromLatin1(table) + '=' +
                      db.Scalar(QString("select count(*) from %1").arg(QLatin1String(table))).toString();
    return counts.join(' ');
}
// SHA-256 of the whole file read into memory. Equal hashes show a file was left byte for byte as
// it was.
QByteArray Checksum(const QString &path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Replaces the file's whole content with `bytes`, truncating anything longer that was there.
void Write(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// A backup of `db` with card 2001 added to it after the copy, so that a restore can be told by it.
QString BackupWithout2001(Tdbhouse &db, const QString &folder) {
    // BackupTo refuses a missing folder, so the folder is made first.
    QDir().mkpath(folder);
    const QString copy = BackupTo(db, folder);
    // Inserted only after the copy: the live database holds 2001 and the backup does not. A 2001
    // count of 1 means the live data is still in place, and 0 means the backup was restored.
    db.Exec("insert into fy_khkhb(fykh,fyxm) values('2001','李四')");
    return copy;
}
}  // namespace

// Runs `statements` on the SQLite file `path` outside the program, as one crafting a file would.
void Craft(const QString &path, const QStringList &statements) {
    {
        // A named connection of its own, so the statements go straight to the file rather than
        // through the program's database layer.
        QSqlDatabase file = QSqlDatabase::addDatabase("QSQLITE", "craft");
        file.setDatabaseName(path);
        QVERIFY(file.open());
        for (const QString &sql : statements) {
            QSqlQuery q(file);
            // The first failing statement fails the test, with its SQL and SQLite's error text as
            // the message.
            QVERIFY2(q.exec(sql), qPrintable(sql + ": " + q.lastError().text()));
        }
        // The QSqlDatabase object is destroyed when the block ends, before removeDatabase runs,
        // because Qt's connection removal expects no object to still use that connection.
        file.close();
    }
    QSqlDatabase::removeDatabase("craft");
}

class TestMaintenance : public QObject {
    Q_OBJECT
  private slots:
    // Each row pairs a typed text with the refusal it must get. An empty refusal means the text is
    // accepted. "12.5" is a number but not whole, while "1.2.3" is not a number at all.
    void pointsRateMustBeAWholeNumber_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("empty") << ""
                               << "信息不能为空！";
        QTest::newRow("zero") << "0"
                              << "不能设置为零";
        QTest::newRow("12.5") << "12.5"
                              << "每消费金额必须为整数！";
        QTest::newRow("text") << "1.2.3"
                              << "每消费金额必须是数字！";
        QTest::newRow("50") << "50"
                            << "";
    }
    // Refusal's result is compared with the row's text, which is empty for the accepted 50.
    void pointsRateMustBeAWholeNumber() {
        QFETCH(QString, typed);
        QFETCH(QString, refusal);
        TestHome home;
        const QString before = Parameters(home.db());
        QCOMPARE(Refusal([&] { SavePointsRate(home.db(), typed); }), refusal);
        if (!refusal.isEmpty()) {
            // A refused value leaves every parameter field as it was.
            QCOMPARE(Parameters(home.db()), before);
            return;
        }
        // In force at once: the parameters and the settings mirror the settlement reads.
        QCOMPARE(home.db().Scalar("select dxhjezjf from fy_qtcsb").toDouble(), 50.0);
        QCOMPARE(ShopParams.dxhjezjf, 50.0);
        QCOMPARE(home.settings().strjfz, QStringLiteral("50"));
    }

    void aMissingParameterRowIsWrittenNotReportedAsSaved() {
        TestHome home;
        // With the row gone, the save has to insert one rather than update nothing. The count
        // check after it proves exactly one row exists.
        home.db().Exec("delete from fy_qtcsb");
        SaveReminderAmount(home.db(), "20");
        QCOMPARE(home.db().Scalar("select count(*) from fy_qtcsb").toInt(), 1);
        QCOMPARE(ShopParams.dyetx, 20.0);
        // A value of only a space is refused as empty.
        QCOMPARE(Refusal([&] { SaveReminderAmount(home.db(), " "); }),
                 QStringLiteral("会员提醒金额不能为空！"));
    }

    void receiptSettingsNeedEveryTextAndWholeNumbers() {
        TestHome home;
        Tdbhouse &db = home.db();
        const QString before = Parameters(db);
        // The receipt's other-text field is empty here, which makes the record incomplete. The
        // first save is refused for that before any number is checked.
        ReceiptSettings r{"5", "洁亮洗车", "城东路1号", "8888", "", "2"};
        QCOMPARE(Refusal([&] { SaveReceiptSettings(db, r); }), QStringLiteral("信息录入不全,不能保存！"));
        r.strqtxx = "谢谢";
        // With every text present, the copy count 1.5 is refused as not whole.
        r.dyfs = "1.5";
        QCOMPARE(Refusal([&] { SaveReceiptSettings(db, r); }), QStringLiteral("打印份数必须是整数！"));
        // Neither refused save changed any field.
        QCOMPARE(Parameters(db), before);
        r.dyfs = "2";
        SaveReceiptSettings(db, r);
        // The first two fields and the last are not part of ReceiptSettings and keep the values
        // the home started with. The margin and copy count come back as reals, 5.0 and 2.0.
        QCOMPARE(Parameters(db), QStringLiteral("50.0|100.0|5.0|洁亮洗车|城东路1号|8888|谢谢|2.0|是"));
        QCOMPARE(ShopParams.dyfs, 2);
    }

    // The paper is this counter's own: chosen by keyboard (Tab reaches it before the margin),
    // saved with the receipt texts into the settings file.
    void voucherPaperIsChosenByKeyboard() {
        TestHome home;
        TFormqtcs w;
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // The reminder field has focus when the window opens. Two Tabs pass one widget and land on
        // the paper box.
        QCOMPARE(QApplication::focusWidget(), w.edReminder);
        QTest::keyClick(w.edReminder, Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), w.cbPaper);
        // Two Down keys move the box's selection two entries, ending on the 58 mm roll that the
        // checks below expect.
        QTest::keyClick(w.cbPaper, Qt::Key_Down);
        QTest::keyClick(w.cbPaper, Qt::Key_Down);
        // Each Return goes to whichever widget has focus at that moment, so the form's own Return
        // handling carries the keys along. After seven, the save has been reported as a hint.
        for (int i = 0; i < 7; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(home.messages.Last(), QStringLiteral("保存成功！"));
        QCOMPARE(home.messages.kinds.last(), MessageKind::Hint);
        QCOMPARE(CounterVoucherPaper(), VoucherPaper::Roll58);
        // A second settings object read afresh from the home's file proves the choice was written
        // there. saveOnDestroy is false so this copy does not write the file back when it goes.
        TGlobal reread(home.Path(), "tessaly");
        reread.saveOnDestroy = false;
        QCOMPARE(reread.voucherpaper, QStringLiteral("58"));
        // An unknown paper is refused, and the global setting keeps the value saved before.
        QCOMPARE(Refusal([] { SaveVoucherPaper("A4"); }), QStringLiteral("请选择凭证纸张！"));
        QCOMPARE(Global->voucherpaper, QStringLiteral("58"));
    }

    void initializationRemovesTheChosenGroupsAtOnce() {
        SQLITE_FILE_ONLY();  // its safety copy is a file copy
        TestHome home;
        Tdbhouse &db = home.db();
        MakeShop(db);
        const QString folder = home.File("backup");
        Initialization what;
        // Top-ups are not chosen, so fy_czb keeps its row.
        what.members = what.consumption = what.categories = true;
        // The cut-off day itself is removed. The 2026-02-13 consumption and log rows go, and the
        // 2026-02-14 ones stay, giving a count of 1 in each.
        what.consumptionUpTo = QDate(2026, 2, 13);
        const QString copy = InitializeData(db, what, folder);
        // Worked counts: members leave only the walk-in, 1001's event row goes to 0, and the two
        // added categories drop back to one.
        QCOMPARE(Contents(db),
                 QStringLiteral("fy_khkhb=1 fy_gsb=1 fy_csxhxmb_bak=1 fy_fydqtsxmb=0 fy_czb=1 fy_xhhzb=1 "
                                "fy_xhmxb=1 fy_sffsb=1 yhczrz=1 fy_splbszb=1"));
        // Survivors in order: the walk-in in both member tables, the home's own category, and the
        // detail row of the day after the cut-off.
        QCOMPARE(Row(db,
                     "select fykh as x from fy_khkhb union all select fykh from fy_gsb union all select "
                     "lbmc from fy_splbszb union all select drq from fy_xhmxb"),
                 QStringLiteral("0000;0000;服务类;2026-02-14"));
        // The safety copy holds everything as it was.
        Tdbhouse old(QStringLiteral("old"));
        // The path InitializeData returned is a database that can be opened on its own connection.
        QVERIFY(OpenDatabase(old, copy));
        QCOMPARE(Contents(old),
                 QStringLiteral("fy_khkhb=2 fy_gsb=2 fy_csxhxmb_bak=2 fy_fydqtsxmb=1 fy_czb=1 fy_xhhzb=2 "
                                "fy_xhmxb=2 fy_sffsb=2 yhczrz=2 fy_splbszb=2"));
    }

    void initializationThatCannotFinishRemovesNothing() {
        TestHome home;
        Tdbhouse &db = home.db();
        MakeShop(db);
        const QString before = Contents(db);
        Initialization what;
        // Top-ups and consumption are chosen, but no cut-off day is given, so the date is refused
        // first.
        what.members = what.topUps = what.consumption = true;
        QCOMPARE(Refusal([&] { InitializeData(db, what, home.File("backup")); }),
                 QStringLiteral("日期格式不对，格式如下：2026-03-09"));
        // An Initialization with nothing chosen is refused with its own text.
        QCOMPARE(Refusal([&] { InitializeData(db, Initialization{}, home.File("backup")); }),
                 QStringLiteral("请至少钩选一项进行初始化！"));
        what.consumptionUpTo = QDate(2026, 2, 13);
        // No safety copy, no deleting: the backup folder would be under a file.
        QFile blocker(home.File("blocker"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QVERIFY(Refusal([&] {
                    InitializeData(db, what, home.File("blocker/backup"));
                }).startsWith(QStringLiteral("初始化前的安全备份未能写入")));
        // A failure in the last statement takes back every one before it.
        {
            // The failure lasts only for this scope. It is ended before the final counts are read
            // on the same connection.
            InjectFailure failing(db, "before delete on yhczrz");
            QVERIFY_THROWS_EXCEPTION(DbError, InitializeData(db, what, home.File("backup")));
        }
        // After all four attempts every table holds exactly the rows it had.
        QCOMPARE(Contents(db), before);
    }

    // The newest few and one a month for a year stay; nothing else of the folder is touched.
    void automaticBackupsAreKeptWithinBounds() {
        SQLITE_FILE_ONLY();
        TestHome home;
        const QString folder = home.File("auto");
        QVERIFY(QDir().mkpath(folder));
        QStringList all;
        // Names every ten days at 18:00, from 2025-01-20 up to 2026-03-06, which makes 42 files. A
        // 09:00 file on the day itself, a text file and a partial copy are added, for 45 names in
        // all.
        for (QDate day(2025, 1, 20); day <= QDate(2026, 3, 15); day = day.addDays(10))
            all << day.toString("yyyyMMdd") + "18devuzov.db";
        all << "2026031509devuzov.db"
            << "notes.txt"
            << "2026031518devuzov.db.part";
        for (const QString &name : all) Write(folder + '/' + name, "x");
        const QStringList removed =
            PruneAutomaticBackups(folder, QDateTime(QDate(2026, 3, 15), QTime(18, 0)), 3);
        QStringList left = QDir(folder).entryList(QDir::Files);
        left.sort();
        // 13 backups plus the untouched .part and notes.txt give 15 files left.
        QCOMPARE(left, (QStringList{"2025043018devuzov.db", "2025053018devuzov.db", "2025062918devuzov.db",
                                    "2025072918devuzov.db", "2025082818devuzov.db", "2025092718devuzov.db",
                                    "2025102718devuzov.db", "2025112618devuzov.db", "2025122618devuzov.db",
                                    "2026012518devuzov.db", "2026022418devuzov.db", "2026030618devuzov.db",
                                    "2026031509devuzov.db", "2026031518devuzov.db.part", "notes.txt"}));
        // The removed list accounts for exactly the other 30 files, so nothing beyond the list
        // vanished.
        QCOMPARE(removed.size() + left.size(), all.size());
        // The exit backup itself prunes, after its copy is complete.
        QVERIFY(AutomaticBackup(home.db(), folder, QDateTime(QDate(2026, 3, 16), QTime(8, 0)), 1));
        QVERIFY(QFileInfo::exists(folder + "/2026031608devuzov.db"));
        QVERIFY(!QFileInfo::exists(folder + "/2026031509devuzov.db"));
    }

    void backupRefusesTheLiveFolderAndAMissingOne() {
        SQLITE_FILE_ONLY();
        TestHome home;
        // A folder that does not exist gets the missing-path refusal.
        QCOMPARE(Refusal([&] { BackupTo(home.db(), home.File("nowhere")); }),
                 QStringLiteral("路径不存在，不能备份！"));
        // This path is refused with the wrong-path text, not the missing-path one.
        QCOMPARE(Refusal([&] { BackupTo(home.db(), DataDir() + "/../dat/"); }),
                 QStringLiteral("备份路径不对，不能备份！"));
        // Twice into one folder: one file, the newer.
        const QString folder = home.File("backup");
        BackupWithout2001(home.db(), folder);
        // The second backup into the same folder overwrites the first under the one fixed name.
        const QString copy = BackupTo(home.db(), folder);
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{"devuzov.db"});
        Tdbhouse copied(QStringLiteral("copied"));
        QVERIFY(OpenDatabase(copied, copy));
        // Only the second copy can hold 2001, so a count of 1 proves the newer file is the one
        // kept.
        QCOMPARE(copied.Scalar("select count(*) from fy_khkhb where fykh='2001'").toInt(), 1);
    }

    // The scheduler's backup command, killed while it copies: the backup already in the folder
    // stays as it was, and the next run replaces it with a whole copy.
    void backupKilledHalfwayLeavesThePreviousOne() {
        SQLITE_FILE_ONLY();
        TestHome home;
        // Enough pages that the copy takes a while.
        home.db().Exec("create table filler(x)");
        home.db().Exec(
            "with recursive n(i) as (select 1 union all select i+1 from n where i<150) "
            "insert into filler select randomblob(1000000) from n");
        const QString folder = home.File("scheduled");
        const QString previous = BackupWithout2001(home.db(), folder);
        // Writes the logged commits, including card 2001, back into the live file and empties the
        // log.
        home.db().Exec("PRAGMA wal_checkpoint(TRUNCATE)");
        const QByteArray before = Checksum(previous);
        QProcess backup;
        backup.start(TESSALY_BINARY, {"--home", home.Path(), "--backup", folder});
        QElapsedTimer clock;
        clock.start();
        const QString part = previous + ".part";
        while (QFileInfo(part).size() == 0 && clock.elapsed() < 20000) QThread::usleep(200);
        QVERIFY2(QFileInfo(part).size() > 0, "the copy was never seen under way");
        backup.kill();
        QVERIFY(backup.waitForFinished(10000));
        // kill ends the process abnormally, so Qt reports a crash exit rather than an exit code.
        QCOMPARE(backup.exitStatus(), QProcess::CrashExit);
        // The earlier backup is untouched byte for byte while its replacement was only partly
        // written.
        QCOMPARE(Checksum(previous), before);
        QProcess again;
        again.start(TESSALY_BINARY, {"--home", home.Path(), "--backup", folder});
        QVERIFY(again.waitForFinished(60000));
        QCOMPARE(again.exitCode(), 0);
        // After a complete run, only the final name is left in the folder. The partial file is
        // gone.
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{"devuzov.db"});
        Tdbhouse copied(QStringLiteral("copied"));
        QVERIFY(OpenDatabase(copied, previous));
        // The earlier backup lacked 2001, so finding it proves this file is the new whole copy.
        QCOMPARE(copied.Scalar("select count(*) from fy_khkhb where fykh='2001'").toInt(), 1);
        QCOMPARE(copied.Scalar("PRAGMA integrity_check").toString(), QString("ok"));
    }

    // Through the window: the choice first, the question, then the program told to check its
    // operator; a refused file is said and nothing changes.
    void restoreThroughTheWindow() {
        TestHome home;
        // The copy made before a restore goes to this folder. The success message below must name
        // it.
        home.settings().strautopath = home.File("auto");
        const QString backup = BackupWithout2001(home.db(), home.File("backup"));
        int afterRestore = 0;
        // Counts calls of the after-restore hook. The hook captures a local by reference and is
        // cleared once the window is gone.
        SetAfterRestore([&afterRestore] { ++afterRestore; });
        const QString question = "您确定要恢复数据吗?数据如果被恢复,则原有的数据将被覆盖,且不可重新恢复!";
        {
            TFormxtbf window;
            Click(window.btnRestore);
            // Clicking before choosing the restore option only asks for a source.
            QCOMPARE(home.messages.Last(), QString("请您先选择需恢复的源数据路径！"));
            window.rbRestore->setChecked(true);
            QFile text(home.File("notes.db"));
            QVERIFY(text.open(QIODevice::WriteOnly));
            text.write("not a database");
            text.close();
            window.edFile->setText(text.fileName());
            // The destructive question is answered yes, so the chosen file is actually checked.
            home.messages.Answer(question, true);
            Click(window.btnRestore);
            QVERIFY2(home.messages.Last().startsWith("所选文件不是本程序可用的备份，不能恢复："),
                     qPrintable(home.messages.Last()));
            // The last two messages are the destructive question and then the refusal as a hint.
            QCOMPARE(home.messages.kinds.mid(home.messages.kinds.size() - 2),
                     (QList<MessageKind>{MessageKind::HintDestructive, MessageKind::Hint}));
            // A refused file does not run the hook and leaves 2001 in the live data.
            QCOMPARE(afterRestore, 0);
            QCOMPARE(home.db().Scalar("select count(*) from fy_khkhb where fykh='2001'").toInt(), 1);
            window.edFile->setText(backup);
            home.messages.Answer(question, true);
            // This restore's messages are checked after the window's scope has closed it.
            Click(window.btnRestore);
        }
        // Cleared so the hook no longer refers to afterRestore once this test ends.
        SetAfterRestore({});
        QVERIFY2(home.messages.Last().startsWith("数据已经恢复!\n恢复前的数据已备份到：" +
                                                 QDir::toNativeSeparators(home.File("auto"))),
                 qPrintable(home.messages.Last()));
        QCOMPARE(home.messages.kinds.last(), MessageKind::Hint);
        QCOMPARE(afterRestore, 1);
        // The backup lacked 2001, so its absence shows the backup is now the open data.
        QCOMPARE(home.db().Scalar("select count(*) from fy_khkhb where fykh='2001'").toInt(), 0);
    }

    void restoreChecksTheFileBeforeAnythingIsReplaced_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("restored");
        // Thirteen kinds must be refused. Only a backup of this program and one of an older schema
        // are restored.
        for (const char *refused :
             {"random bytes", "truncated backup", "text file", "spreadsheet", "foreign SQLite file",
              "newer program's backup", "the live file", "our id with one table", "backup with a trigger",
              "older backup with a trigger", "backup with a view", "backup with an extra table",
              "backup with a changed index"})
            QTest::newRow(refused) << refused << false;
        QTest::newRow("backup of this program") << "backup" << true;
        QTest::newRow("backup of an older schema") << "older backup" << true;
    }
    // Any object this program does not make refuses the file; nothing in it runs meanwhile.
    void restoreChecksTheFileBeforeAnythingIsReplaced() {
        SQLITE_FILE_ONLY();
        QFETCH(QString, kind);
        QFETCH(bool, restored);
        TestHome home;
        Tdbhouse &db = home.db();
        QString file = home.File("chosen.db");
        // Each kind starts from a real backup copied to chosen.db, which lacks 2001. The kind then
        // alters it or replaces it.
        const QString backup = BackupWithout2001(db, home.File("backup"));
        QFile::copy(backup, file);
        if (kind == "random bytes") {
            QByteArray bytes(65536, 0);
            // 64 KiB of random bytes.
            for (char &c : bytes) c = char(QRandomGenerator::global()->generate());
            Write(file, bytes);
        } else if (kind == "truncated backup") {
            QFile f(file);
            // Half of a real backup.
            QVERIFY(f.resize(f.size() / 2));
        } else if (kind == "text file") {
            Write(file, "会员卡号,姓名\n1001,张三\n");
        } else if (kind == "spreadsheet") {
            Biff8Workbook book;
            book.AddText(0, 0, "会员卡号", false);
            Write(file, book.ToFile());
        } else if (kind == "foreign SQLite file") {
            QFile::remove(file);
            // A SQLite file with one table named like this program's, but not made by it.
            QSqlDatabase foreign = QSqlDatabase::addDatabase("QSQLITE", "foreign");
            foreign.setDatabaseName(file);
            QVERIFY(foreign.open());
            QSqlQuery(foreign).exec("create table fy_khkhb(fykh text)");
            foreign.close();
            // The handle is dropped before removeDatabase so no object still uses the "foreign"
            // connection.
            foreign = QSqlDatabase();
            QSqlDatabase::removeDatabase("foreign");
        } else if (kind == "newer program's backup") {
            Tdbhouse newer(QStringLiteral("newer"));
            QVERIFY(OpenDatabase(newer, file));
            // One schema version newer than this program knows.
            newer.Exec(QString("PRAGMA user_version=%1").arg(SchemaVersion() + 1));
            newer.Close();  // the last connection folds its log into the file
        } else if (kind == "older backup") {
            QFile::remove(file);
            QVERIFY(
                QFile::copy(QStringLiteral(TESSALY_SOURCE_DIR "/tests/data/fixtures/schema-v1.db"), file));
            // Gives the copy owner read and write, whatever mode the fixture file has in the
            // source tree.
            QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
        } else if (kind == "the live file") {
            // Restoring the open database onto itself must be refused.
            file = DatabasePath();
        } else if (kind == "our id with one table") {
            QFile::remove(file);
            // The right id and the current version, but only one table: these two values alone do
            // not make a file acceptable.
            Craft(file, {QString("PRAGMA application_id=%1").arg(kApplicationId),
                         QString("PRAGMA user_version=%1").arg(SchemaVersion()),
                         "create table userk(dm text,loginuser text,pd text,userid text)",
                         "insert into userk values('admin','admin','','001')"});
        } else if (kind == "backup with a trigger") {
            // A trigger that would change balances on each payment row. The file must be refused
            // before anything in it can run.
            Craft(file, {"create trigger gift after insert on fy_sffsb begin "
                         "update fy_khkhb set kxhje=kxhje+100; end"});
        } else if (kind == "older backup with a trigger") {
            QFile::remove(file);
            QVERIFY(
                QFile::copy(QStringLiteral(TESSALY_SOURCE_DIR "/tests/data/fixtures/schema-v1.db"), file));
            QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
            // The older schema path is checked for foreign triggers too, not just the current one.
            Craft(file, {"create trigger takeover after update on userk begin "
                         "update userk set pd='x' where dm='admin'; end"});
        } else if (kind == "backup with a view") {
            Craft(file, {"create view members as select * from fy_khkhb"});
        } else if (kind == "backup with an extra table") {
            Craft(file, {"create table notes(x text)"});
        } else if (kind == "backup with a changed index") {
            // An index with the same name on a different column. The check compares what an index
            // covers, not only its name.
            Craft(file, {"drop index ix_fy_khkhb_csrq", "create index ix_fy_khkhb_csrq on fy_khkhb(fyxm)"});
        }
        // Writes the pending 2001 commit into the live file first. A later checkpoint would
        // otherwise change its bytes, though not its data, and break the comparison below.
        db.Exec("PRAGMA wal_checkpoint(TRUNCATE)");
        const QByteArray live = Checksum(DatabasePath());
        const QByteArray chosen = Checksum(file);
        QString safety;
        const QString refusal = Refusal([&] { safety = RestoreDatabase(db, file, home.File("safety")); });
        // Whatever the outcome, the chosen file is only read. For "the live file" this also covers
        // the live database.
        QCOMPARE(Checksum(file), chosen);  // the chosen file is only read
        if (!restored) {
            QVERIFY(!refusal.isEmpty());
            QCOMPARE(Checksum(DatabasePath()), live);
            // A refused file leaves no .restore file beside the live one.
            QVERIFY(!QFileInfo::exists(DatabasePath() + ".restore"));
            QCOMPARE(db.Scalar("select count(*) from fy_khkhb where fykh='2001'").toInt(), 1);
            return;
        }
        QCOMPARE(refusal, QString());
        // The restored database is open and in use; what was live is in the safety copy.
        QCOMPARE(db.Scalar("select count(*) from fy_khkhb where fykh='2001'").toInt(), 0);
        // The older fixture is upgraded on restore to the current schema version.
        QCOMPARE(db.Scalar("PRAGMA user_version").toInt(), SchemaVersion());
        // The restored database accepts writes.
        db.Exec("insert into fy_khkhb(fykh,fyxm) values('3001','王五')");
        Tdbhouse before(QStringLiteral("before"));
        // The returned path holds the data that was live before, including 2001.
        QVERIFY(OpenDatabase(before, safety));
        QCOMPARE(before.Scalar("select count(*) from fy_khkhb where fykh='2001'").toInt(), 1);
    }
    // An older backup whose figures its history does not explain (here a balance raised by hand):
    // the owner is told what the upgrade takes as the audit's opening and may decline; once
    // restored, the audit window lists the openings apart from the differences.
    void olderBackupsOpeningsAreToldBeforeTheRestore() {
        SQLITE_FILE_ONLY();
        TestHome home;
        const QString file = home.File("old.db");
        // The fixture is copied and made owner-writable. Its card A001 then gets 100 added to its
        // balance, which its history does not account for.
        QVERIFY(QFile::copy(QStringLiteral(TESSALY_SOURCE_DIR "/tests/data/fixtures/schema-v1.db"), file));
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
        Craft(file, {"update fy_khkhb set kxhje=kxhje+100 where fykh='A001'"});
        QString told;
        QCOMPARE(Refusal([&] {
                     // The callback receives the openings text first. Returning false declines,
                     // and the restore is then reported as not done.
                     RestoreDatabase(home.db(), file, home.File("safety"), [&told](const QString &openings) {
                         told = openings;
                         return false;
                     });
                 }),
                 QString("没有恢复，原有数据未改变。"));
        // Only the one altered card is listed, together with its unexplained 100.
        QVERIFY2(told.startsWith("此备份由旧版程序建立，其中1张卡的数字无法由以前的记录说明") &&
                     told.contains("余额 100"),
                 qPrintable(told));
        // Declining happens before any copy of the live data is made or anything is replaced.
        QVERIFY(!QDir(home.File("safety")).exists());
        QCOMPARE(home.db().Scalar("select count(*) from fy_khkhb where fykh='A001'").toInt(), 0);

        // Accepting restores and returns a non-empty path.
        QVERIFY(!RestoreDatabase(home.db(), file, home.File("safety"), [](const QString &) {
                     return true;
                 }).isEmpty());
        // 185 is the fixture's balance plus the 100 added above, so the upgrade takes the file's
        // figure as it stands.
        QCOMPARE(home.db().Scalar("select kxhje from fy_khkhb where fykh='A001'").toDouble(), 185.0);
        TFormzhhd window;
        Click(window.btnAudit);
        QStringList openings;
        // Column 5 marks a row's kind. Rows marked as openings are collected as "column 1=column
        // 2".
        for (int r = 0; r < window.grid->model()->rowCount(); ++r)
            if (window.grid->model()->index(r, 5).data().toString() == "期初")
                openings << window.grid->model()->index(r, 1).data().toString() + '=' +
                                window.grid->model()->index(r, 2).data().toString();
        QVERIFY2(openings.contains("核对期初：余额=100"), qPrintable(openings.join(',')));
    }

    // From the command line, also when the window cannot start: a refused file changes nothing
    // (exit 2 with the reason); a database that cannot be opened is moved aside and the backup put
    // in its place.
    void restoreFromTheCommandLine() {
        SQLITE_FILE_ONLY();
        TestHome home;
        const QString backup = BackupWithout2001(home.db(), home.File("chosen"));
        // The test's own connection is closed, so the child process uses the database alone.
        home.db().Close();
        QString out, err;
        // Runs the program's restore command, waits up to 60 seconds, and keeps both output
        // streams. It returns the exit code.
        const auto run = [&](const QString &file) {
            QProcess p;
            p.start(TESSALY_BINARY, {"--home", home.Path(), "--restore", file});
            p.waitForFinished(60000);
            out = QString::fromUtf8(p.readAllStandardOutput());
            err = QString::fromUtf8(p.readAllStandardError());
            return p.exitCode();
        };
        // Opens a fresh connection each time it is called. It returns -1 when the live file cannot
        // be opened.
        const auto cards2001 = [&] {
            Tdbhouse db(QStringLiteral("after"));
            return OpenDatabase(db, DatabasePath())
                       ? db.Scalar("select count(*) from fy_khkhb where fykh='2001'").toInt()
                       : -1;
        };
        Write(home.File("notes.db"), "not a database");
        const QByteArray live = Checksum(DatabasePath());
        // A text file is refused with exit 2 and the reason on stderr. The live file's bytes are
        // unchanged, and no backup folder was made.
        QCOMPARE(run(home.File("notes.db")), 2);
        QVERIFY2(err.startsWith("所选文件不是本程序可用的备份，不能恢复："), qPrintable(err));
        QCOMPARE(Checksum(DatabasePath()), live);
        QVERIFY(!QFileInfo::exists(home.File("backup")));

        QCOMPARE(cards2001(), 1);
        // The copy made before the restore goes to the home's backup folder, which the first line
        // of stdout names.
        QCOMPARE(run(backup), 0);
        QVERIFY2(out.startsWith("数据已经恢复!\n恢复前的数据已备份到：" +
                                QDir::toNativeSeparators(home.File("backup"))),
                 qPrintable(out + err));
        QCOMPARE(cards2001(), 0);

        // The live file becomes 4096 bytes that are not SQLite, yet the restore still succeeds.
        Write(DatabasePath(), QByteArray(4096, 'x'));
        QCOMPARE(run(backup), 0);
        // Exactly one file with a name ending in devuzov-damaged.db holds the old file. Its hash
        // matches the 4096 'x' bytes, so it was moved as it was.
        const QStringList damaged = QDir(home.File("backup")).entryList({"*devuzov-damaged.db"});
        QCOMPARE(damaged.size(), 1);
        const QString kept = home.File("backup/" + damaged.first());
        QCOMPARE(out, "数据已经恢复!\n无法打开的原数据库已移到：" + QDir::toNativeSeparators(kept) + "\n");
        QCOMPARE(Checksum(kept), QCryptographicHash::hash(QByteArray(4096, 'x'), QCryptographicHash::Sha256));
        QCOMPARE(cards2001(), 0);
        // The restored live file is readable and writable by its owner only.
        QCOMPARE(FileMode(DatabasePath()), 0600);
    }

    // On a server the backup is an archive of its dump tool; a restore checks the archive, then
    // replaces the tables in one transaction of the server.
    void restoreOnServerChecksTheArchiveFirst_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("text file") << "text file"
                                   << "不是服务器数据库的备份文件";
        QTest::newRow("SQLite backup") << "SQLite backup"
                                       << "不是服务器数据库的备份文件";
        QTest::newRow("another database's archive") << "foreign archive"
                                                    << "备份中没有本程序的数据库";
        QTest::newRow("newer program's archive") << "newer archive"
                                                 << "数据库版本";
        QTest::newRow("archive without operators") << "no operators"
                                                   << "文件中没有操作员";
        // An empty expected text matches any message. This kind therefore only needs some refusal,
        // whatever the server says.
        QTest::newRow("truncated archive") << "truncated"
                                           << "";
        QTest::newRow("another counter connected") << "other counter"
                                                   << "其他收银台";
        QTest::newRow("archive of this program") << "backup"
                                                 << "";
    }
    void restoreOnServerChecksTheArchiveFirst() {
        // Runs only against a server database.
        if (!TestsRunOnServer()) QSKIP("a server's database");
        QFETCH(QString, kind);
        QFETCH(QString, refusal);
        TestHome home;
        Tdbhouse &db = home.db();
        MakeShop(db);
        // The archive is made with the change for the case in place, which is then undone.
        const QHash<QString, std::pair<const char *, const char *>> changes{
            {"foreign archive",
             {"alter table tessaly_schema rename to other_schema",
              "alter table other_schema rename to tessaly_schema"}},
            {"newer archive",
             {"update tessaly_schema set user_version=user_version+1",
              "update tessaly_schema set user_version=user_version-1"}},
            {"no operators",
             {"alter table userk rename to userk_kept; create table userk as select * from userk_kept where "
              "false",
              "drop table userk; alter table userk_kept rename to userk"}}};
        if (changes.contains(kind)) db.Exec(changes[kind].first);
        QString file = BackupWithout2001(db, home.File("backup"));
        if (changes.contains(kind)) db.Exec(changes[kind].second);
        if (kind == "text file") Write(file, "会员卡号,姓名\n1001,张三\n");
        if (kind == "SQLite backup") {
            file = home.File("shop.db");
            // A database file made by CreateDatabase, which returns an empty string on success. It
            // is a SQLite backup, not a server archive.
            QCOMPARE(CreateDatabase(file), QString());
        }
        if (kind == "truncated") {
            QFile f(file);
            // Three quarters of the archive is kept.
            QVERIFY(f.resize(f.size() * 3 / 4));
        }
        Tdbhouse other(QStringLiteral("other counter"));
        // A second connection stays open on the live database until the test ends. It is open
        // throughout the restore.
        if (kind == "other counter") QVERIFY(OpenDatabase(other, DatabasePath()));
        const QString before = Contents(db);
        QString safety;
        const QString said = Refusal([&] { safety = RestoreDatabase(db, file, home.File("safety")); });
        // The program's connection stays usable in every case, including refusals.
        QVERIFY(db.IsOpen());
        if (kind != "backup") {
            QVERIFY2(said.contains(refusal) && !said.isEmpty(), qPrintable(said));
            QCOMPARE(Contents(db), before);
            QCOMPARE(db.Scalar("select count(*) from fy_khkhb where fykh='2001'").toInt(), 1);
            // Refused before anything was written, unless the server itself refused the archive.
            if (kind != "truncated") QVERIFY(!QFileInfo::exists(home.File("safety")));
            return;
        }
        QCOMPARE(said, QString());
        QCOMPARE(db.Scalar("select count(*) from fy_khkhb where fykh='2001'").toInt(), 0);
        // New rows are numbered after the restored ones, and the safety archive is itself restorable.
        const qint64 last = db.Scalar("select max(iid) from fy_khkhb").toLongLong();
        db.Exec("insert into fy_khkhb(fykh,fyxm) values('3001','王五')");
        QVERIFY(db.Scalar("select iid from fy_khkhb where fykh='3001'").toLongLong() > last);
        // The archive made before the restore passes the same archive check as any other.
        QCOMPARE(ServerArchiveRefusal(safety), QString());
        QCOMPARE(RestoreDatabase(db, safety, home.File("safety")).isEmpty(), false);
        // Restoring that archive brings back the data from before: 2001 is present and 3001 is
        // gone, so together they count 1.
        QCOMPARE(db.Scalar("select count(*) from fy_khkhb where fykh in ('2001','3001')").toInt(), 1);
    }
};

// A full application object is created, since some tests show windows and send keys.
QTEST_MAIN(TestMaintenance)
#include "tst_maintenance.moc"
