/*
 * Qt Test suite that drives the main window TFormmain through start-up checks, login, menu and
 * window rights, shift change and automatic backup. Each test first prepares a TestHome by editing
 * its database and settings, then builds StartedMain, so StartUp reads what the test has set.
 * Results are read back from the window's panels and menus, from home.messages, from the settings
 * file and from database rows. The helpers above the class insert operators, type into the login
 * dialog and list the enabled menu entries.
 */
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include "app/login.h"
#include "app/main.h"
#include "app/screens.h"
#include "consumption/fykh.h"
#include "core/Global.h"
#include "core/clock.h"
#include "core/passwordhash.h"
#include "data/database.h"
#include "data/paths.h"
#include "data/schema.h"
#include "data/upgrades.h"
#include "maintenance/xtbf.h"
#include "operators/rights.h"
#include "operators/yhsqgl.h"
#include "reminders/smsdevice.h"
#include "support/fakemodem.h"
#include "support/testenv.h"
#include "ui/rightcheck.h"

namespace {
// Collects the object names of enabled, non-separator actions in every top menu except the last
// one, which removeLast drops. An operator with no rights therefore yields an empty list.
QStringList EnabledEntries(TFormmain &main) {
    QStringList names;
    QList<QMenu *> menus = main.TopMenus();
    menus.removeLast();
    for (QMenu *m : menus)
        for (QAction *a : m->actions())
            if (a->isEnabled() && !a->isSeparator()) names << a->objectName();
    return names;
}

// The code dm is stored as both dm and loginuser, and the password is stored only as its
// HashPassword value. Each right becomes one yhqxb row with an empty funccname, so an empty rights
// list adds an operator who can open nothing.
void AddOperator(Tdbhouse &db, const QString &dm, const QString &userid, const QString &password,
                 const QStringList &rights) {
    db.Exec("insert into userk(dm,loginuser,pd,userid) values(:dm,:dm,:pd,:id)",
            {{"dm", dm}, {"pd", HashPassword(password)}, {"id", userid}});
    for (const QString &r : rights)
        db.Exec("insert into yhqxb(loginuser,funcename,funccname) values(:dm,:f,'')", {{"dm", dm}, {"f", r}});
}

// The login checks run inside the click, so callers can read messages and the dialog's flags
// straight after this returns.
void TryLogin(Tloginfm &dlg, const QString &code, const QString &password) {
    dlg.Edit1->setText(code);
    dlg.Edit2->setText(password);
    QTest::mouseClick(dlg.btnLogin, Qt::LeftButton);
}

// Starting the window in the constructor lets a test get a running main window from one
// declaration, after its TestHome is prepared.
struct StartedMain {
    TFormmain main;
    StartedMain() {
        QVERIFY(main.StartUp());
        // Timer1 drives the login sequence (see the shift-change test), so it is stopped here and
        // tests call RunLoginSequence themselves when they need a login.
        main.Timer1->stop();
    }
};
}  // namespace

class TestMainWindow : public QObject {
    Q_OBJECT
  private slots:
    // Covers three refusals in turn: no file at all, a file that is not a database with no
    // backups, and the same file with two automatic backups present.
    void startUpRefusesMissingOrForeignDatabase() {
        SQLITE_FILE_ONLY();
        // The fixed clock puts both backup names below on earlier hours than start-up.
        TestHome home(QDateTime(QDate(2026, 3, 15), QTime(10, 0)), false);
        {
            TFormmain main;
            QVERIFY(!main.StartUp());
            QCOMPARE(home.messages.texts, QStringList{"data error\n找不到数据库文件 " + DatabasePath()});
        }
        QFile f(DatabasePath());
        QVERIFY(f.open(QIODevice::WriteOnly));
        // 4096 bytes of 'x' make a file that exists and is not empty, yet cannot be opened as a
        // database.
        f.write(QByteArray(4096, 'x'));
        f.close();
        {
            TFormmain main;
            QVERIFY(!main.StartUp());
            QCOMPARE(home.messages.Last(), "data error\n数据库文件已损坏，或不是数据库文件\n自动备份目录（" +
                                               QDir::toNativeSeparators(home.File("backup")) +
                                               "）中没有备份。");
        }
        // A damaged database names the newest automatic copy and the command that puts it back.
        QDir().mkpath(home.File("backup"));
        // Empty files are enough, because the message only names a file. Of the hours 2026031009
        // and 2026031418, the later one, 2026031418, is the one expected in the message.
        for (const char *name : {"2026031009devuzov.db", "2026031418devuzov.db"}) {
            QFile copy(home.File("backup/") + name);
            QVERIFY(copy.open(QIODevice::WriteOnly));
        }
        TFormmain main;
        QVERIFY(!main.StartUp());
        const QString newest = QDir::toNativeSeparators(home.File("backup/2026031418devuzov.db"));
        QCOMPARE(home.messages.Last(), "data error\n数据库文件已损坏，或不是数据库文件\n最新的自动备份：" +
                                           newest + "\n可在命令行恢复：tessaly --home \"" +
                                           QDir::toNativeSeparators(home.Path()) + "\" --restore \"" +
                                           newest + "\"");
    }

    void startUpRefusesADatabaseFromANewerProgram() {
        TestHome home;
        // Stores a schema version one above the program's own, then closes the test's handle
        // before StartUp opens the file.
        StoreVersion(home.db(), SchemaVersion() + 1);
        home.db().Close();
        TFormmain main;
        QVERIFY(!main.StartUp());
        QCOMPARE(home.messages.texts, QStringList{"data error\n" + NewerDatabaseText(SchemaVersion() + 1)});
    }

    // The shop parameter dxhjezjf=100 must win over the settings value 7, and strkz='否' must give
    // stryjezjf "0".
    void startUpMirrorsParametersAndDefaultsBackupFolder() {
        TestHome home;
        home.db().Exec("update fy_qtcsb set dxhjezjf=100, strkz='否', dyfs=2, strgsmc='洁亮洗车'");
        home.settings().strjfz = "7";
        StartedMain s;
        QCOMPARE(Global->strjfz, QStringLiteral("100"));
        QCOMPARE(Global->stryjezjf, QStringLiteral("0"));
        QCOMPARE(ShopParams.dyfs, 2);
        QCOMPARE(ShopParams.strgsmc, QStringLiteral("洁亮洗车"));
        QCOMPARE(Global->strautopath, QDir(home.Path()).filePath("backup"));
        QVERIFY(s.main.Panel(4)->text().isEmpty());  // SMS disabled: no connection attempted
        // A fresh TGlobal reads the settings file again, which shows that start-up wrote the
        // mirrored values back to it.
        TGlobal reread(home.Path(), "tessaly");      // written to the file at start-up
        QCOMPARE(reread.strjfz, QStringLiteral("100"));
        QCOMPARE(reread.strautopath, Global->strautopath);
    }

    void cumulativeConversionSettingFollowsTheShopParameter() {
        TestHome home;
        home.db().Exec("update fy_qtcsb set strkz='是'");
        StartedMain s;
        QCOMPARE(Global->stryjezjf, QStringLiteral("1"));
    }

    // Each of the main, -wal and -shm files is set to 0644 before start-up, and each must be 0600
    // after it.
    void startUpNarrowsDatabaseFilesAnOlderVersionLeftReadableByAll() {
        SQLITE_FILE_ONLY();
        TestHome home;
        const QStringList files = {DatabasePath(), DatabasePath() + "-wal", DatabasePath() + "-shm"};
        for (const QString &file : files) {
            QVERIFY(QFile::setPermissions(
                file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
            QCOMPARE(FileMode(file), 0644);
        }
        StartedMain s;
        for (const QString &file : files) QCOMPARE(FileMode(file), 0600);
    }

    // The modem connected at start-up stays open for the run: texts go through it afterwards.
    void smsDeviceConnectsAtStartUpAndSends() {
        // strfdxr "Y" turns SMS on and icom points it at the fake modem's port.
        TestHome home;
        FakeModem modem;
        home.settings().strfdxr = "Y";
        home.settings().icom = modem.Path();
        {
            StartedMain s;
            QCOMPARE(s.main.Panel(4)->text(), QStringLiteral("短信设备连接成功,芯片为:SIMCOM_SIM800L!"));
            QVERIFY(SmsAvailable());
            QString why;
            QVERIFY(SmsSend("13800138000", "您的爱车已洗好", &why));
        }
        // The parts are read only after the block has destroyed the main window, so everything the
        // modem received is counted.
        const QList<ReceivedPart> parts = modem.Parts();
        QCOMPARE(parts.size(), 1);
        QCOMPARE(parts[0].number, QString("13800138000"));
        QCOMPARE(parts[0].text, QString("您的爱车已洗好"));
        // SmsReady is global, so it is cleared here to keep later tests from seeing a ready
        // device.
        SmsReady = false;
    }

    void smsDeviceThatDoesNotAnswerIsReported() {
        TestHome home;
        home.settings().strfdxr = "Y";
        // A port path that does not exist must produce the failure text naming that path, and
        // leave SmsReady false.
        home.settings().icom = home.File("no-such-port");
        StartedMain s;
        QCOMPARE(
            s.main.Panel(4)->text(),
            QStringLiteral("短信设备连接失败!（无法打开串口%1：设备不存在）").arg(home.File("no-such-port")));
        QVERIFY(!SmsReady);
    }

    void loginFailuresAndSuccess() {
        TestHome home;
        StartedMain s;
        {
            Tloginfm dlg(&s.main);
            s.main.WireLogin(dlg);
            dlg.show();
            // With the factory password still in place, the hint lts shows and the code field is
            // prefilled with admin.
            QVERIFY(dlg.lts->isVisible());
            QCOMPARE(dlg.Edit1->text(), QStringLiteral("admin"));
            // "12a" is not a number, so it is refused before any lookup: no failure is counted and
            // LoginAttempted stays false.
            for (int i = 0; i < 3; ++i) TryLogin(dlg, "admin", "12a");
            QCOMPARE(home.messages.texts, QStringList(3, "密码必须为数字值！"));
            QCOMPARE(dlg.FailedLogins, 0);
            QVERIFY(!dlg.LoginAttempted);
            TryLogin(dlg, "", "1");
            QCOMPARE(home.messages.Last(), QStringLiteral("请输和用户名和密码"));
            home.messages.Clear();
            // A wrong password and an unknown user each give their own message and each counts one
            // failure, which makes two.
            TryLogin(dlg, "admin", "1");
            TryLogin(dlg, "nobody", "1");
            QCOMPARE(home.messages.texts,
                     (QStringList{"口令错误!,请核对后重新输入！", "用户或密码输入不对！"}));
            QCOMPARE(dlg.FailedLogins, 2);
            QVERIFY(dlg.isVisible());
            // The last code typed is saved to settings even though that login failed.
            QCOMPARE(TGlobal(home.Path(), "tessaly").strjczy, QStringLiteral("nobody"));  // remembered
            TryLogin(dlg, "admin", FactoryPassword());
            QVERIFY(dlg.LoginAccepted);
            QCOMPARE(dlg.result(), int(QDialog::Accepted));
        }
        // After acceptance the globals hold the stored code and user id, and panels 1 and 3 show
        // the operator and the clock's date.
        QCOMPARE(CurrentOperator, QStringLiteral("admin"));
        QCOMPARE(CurrentUserId, QStringLiteral("001"));
        QCOMPARE(s.main.Panel(1)->text(), QStringLiteral("admin"));
        QCOMPARE(s.main.Panel(3)->text(), QStringLiteral("2026-03-15"));
        // A login writes exactly one yhczrz row, with the clock-out field xbsj starting equal to
        // the sign-in text.
        TQuery q(home.db(), "log");
        q.Open("select * from yhczrz");
        QCOMPARE(q.RecordCount(), 1);
        QCOMPARE(q.AsString("sbsj"), QStringLiteral("登录时间：10:30:00"));
        QCOMPARE(q.AsString("xbsj"), q.AsString("sbsj"));
        QCOMPARE(q.AsString("drq"), QStringLiteral("2026-03-15"));

        Tloginfm next(&s.main);

        s.main.WireLogin(next);
        next.show();
        QCOMPARE(next.Edit1->text(), QStringLiteral("admin"));
        // Three wrong passwords in a row end the dialog as Rejected, and no new log row is
        // written.
        for (int i = 0; i < 3; ++i) TryLogin(next, "admin", "999");
        QVERIFY(!next.LoginAccepted);
        QCOMPARE(next.result(), int(QDialog::Rejected));
        QCOMPARE(home.db().Scalar("select count(*) from yhczrz").toInt(), 1);
    }

    // Another program holds the write lock: the login goes through and says its record is missing.
    void loginWhileTheDatabaseIsLockedStillLogsIn() {
        SQLITE_FILE_ONLY();
        TestHome home;
        StartedMain s;
        {
            // A second connection opens an exclusive transaction with an uncommitted insert, so
            // the login's own log write cannot get the lock.
            QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "locker");
            other.setDatabaseName(DatabasePath());
            QVERIFY(other.open());
            QSqlQuery lock(other);
            QVERIFY(lock.exec("begin exclusive"));
            QVERIFY(lock.exec("insert into yhczrz(yhmc) values('other')"));
            Tloginfm dlg(&s.main);
            s.main.WireLogin(dlg);
            dlg.show();
            TryLogin(dlg, "admin", FactoryPassword());
            QVERIFY(dlg.LoginAccepted);
            QCOMPARE(CurrentOperator, QStringLiteral("admin"));
            // The login is accepted, and exactly one Error message reports that its record was not
            // written.
            QCOMPARE(home.messages.kinds, QList<MessageKind>{MessageKind::Error});
            QVERIFY2(home.messages.Last().startsWith("登录成功，但登录记录未能写入。"),
                     qPrintable(home.messages.Last()));
            // The rollback discards the other connection's insert as well, so the count below is
            // zero rows rather than one.
            QVERIFY(lock.exec("rollback"));
            lock.finish();
            other.close();
        }
        // This runs after the block so that no QSqlDatabase copy of "locker" is still alive when
        // it is removed.
        QSqlDatabase::removeDatabase("locker");
        QCOMPARE(home.db().Scalar("select count(*) from yhczrz").toInt(), 0);
    }

    // A pasted code with line breaks once wrote extra keys (a backup folder of the typist's choice).
    void loginRefusesCodesWithLineBreaksBeforeWritingAnything() {
        TestHome home;
        StartedMain s;
        // The settings file's bytes are kept so the test can show that a refused code changes
        // nothing on disk.
        const QString settingsFile = home.settings().FilePath();
        QFile f(settingsFile);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray before = f.readAll();
        f.close();
        Tloginfm dlg(&s.main);
        s.main.WireLogin(dlg);
        dlg.show();
        // LF, CR, tab, U+2028 and U+0085 are each refused with the same message, without counting
        // a failure.
        const QStringList codes = {"admin\nstrautopath=" + home.File("elsewhere"), "admin\r", "ad\tmin",
                                   QStringLiteral("admin\u2028"), QStringLiteral("admin\u0085x")};
        for (const QString &code : codes) TryLogin(dlg, code, "1");
        QCOMPARE(home.messages.texts,
                 QStringList(codes.size(), "用户代码不能含有换行或控制字符，请重新输入！"));
        QCOMPARE(dlg.FailedLogins, 0);
        QVERIFY(dlg.isVisible());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
        TGlobal reread(home.Path(), "tessaly");
        // Both the backup folder and the remembered code keep their previous values.
        QCOMPARE(reread.strautopath, home.File("backup"));
        QCOMPARE(reread.strjczy, QStringLiteral("admin"));
        TryLogin(dlg, "admin", FactoryPassword());  // the refusal leaves the box usable
        QVERIFY(dlg.LoginAccepted);
    }

    void loginCodeIgnoresLetterCase() {
        TestHome home;
        StartedMain s;
        {
            Tloginfm dlg(&s.main);
            s.main.WireLogin(dlg);
            dlg.show();
            // The code is typed in capitals, while the operator is stored as admin.
            TryLogin(dlg, "ADMIN", FactoryPassword());
            QVERIFY(dlg.LoginAccepted);
            QCOMPARE(dlg.FailedLogins, 0);
            QVERIFY(home.messages.texts.isEmpty());
        }
        QCOMPARE(CurrentOperator, QStringLiteral("admin"));  // as stored, not as typed
        QCOMPARE(home.db().Scalar("select yhmc from yhczrz").toString(), QStringLiteral("admin"));
        // Admin's rights still apply, so s_csh is enabled.
        QVERIFY(EnabledEntries(s.main).contains("s_csh"));
    }

    void factoryHintDisappearsAfterPasswordChange() {
        TestHome home;
        StartedMain s;
        home.db().Exec("update userk set pd=:pd where dm='admin'", {{"pd", HashPassword("4321")}});
        Tloginfm dlg(&s.main);
        s.main.WireLogin(dlg);
        dlg.show();
        // Once the stored hash is no longer the factory password's, the hint lts stays hidden.
        QVERIFY(!dlg.lts->isVisible());
        TryLogin(dlg, "admin", "4321");
        QVERIFY(dlg.LoginAccepted);
    }

    void operatorWithoutRightsAndShiftChange() {
        TestHome home;
        AddOperator(home.db(), "zs", "002", "1", {});
        AddOperator(home.db(), "ls", "003", "2", {"m_fykgl", "s_fygl"});
        StartedMain s;
        // Rights are applied per operator: admin enables s_csh, while zs, who holds no rights,
        // leaves no enabled entry.
        ApplyMenuRights(s.main, "admin");
        QVERIFY(EnabledEntries(s.main).contains("s_csh"));
        ApplyMenuRights(s.main, "zs");
        QVERIFY(EnabledEntries(s.main).isEmpty());  // also the entries that were on at design time
        // N9 stays enabled even for an operator without rights.
        QVERIFY(s.main.MenuEntry("N9")->isEnabled());
        CurrentOperator = "zs";
        // The navigation button goes through the same rights check as the menu and refuses zs.
        QTest::mouseClick(s.main.NavigationButton("会员卡设置"), Qt::LeftButton);
        QCOMPARE(home.messages.Last(), QStringLiteral("您没有此操作权限"));

        // Shift change through the menu: the timer runs the login sequence again.
        home.db().Exec("insert into yhqxb(loginuser,funcename,funccname) values('zs','s_fygsqx','开始交班')");
        // The entry is enabled by hand because ApplyMenuRights was last run for zs before this
        // right was inserted.
        s.main.MenuEntry("s_fygsqx")->setEnabled(true);
        s.main.MenuEntry("s_fygsqx")->trigger();
        // Triggering the shift change arms Timer1 instead of showing the login at once.
        QVERIFY(s.main.Timer1->isActive());
        // OnNextModal answers the login dialog that RunLoginSequence opens, here as ls with
        // password "2".
        OnNextModal([](QWidget *w) { TryLogin(*qobject_cast<Tloginfm *>(w), "ls", "2"); });
        s.main.RunLoginSequence();
        // Of ls's rights, only s_fygl shows as an enabled entry, and panel 1 shows the new
        // operator.
        QCOMPARE(EnabledEntries(s.main), QStringList{"s_fygl"});
        QCOMPARE(s.main.Panel(1)->text(), QStringLiteral("ls"));
        OnNextModal([](QWidget *w) { TryLogin(*qobject_cast<Tloginfm *>(w), "zs", "1"); });
        s.main.RunLoginSequence();
        QCOMPARE(CurrentOperator, QStringLiteral("zs"));
        QCOMPARE(CurrentUserId, QStringLiteral("002"));
        TQuery q(home.db(), "log");
        q.Open("select * from yhczrz order by yhid");
        // The clock is fixed, so both logins write the same sign-in text in two separate rows.
        QCOMPARE(q.RecordCount(), 2);  // same second, same text
        QCOMPARE(q.Value(0, "sbsj"), q.Value(1, "sbsj"));
    }

    // Every window of the registry opens only for an operator who holds its right now, whatever
    // opens it: menu entries and navigation buttons both go through OpenEntry, and the counter's
    // card issue asks for 会员管理's right.
    void everyWindowNeedsItsRight_data() {
        QTest::addColumn<QString>("entry");
        // One data row per registered screen, named after its entry.
        for (const Screen &screen : Screens()) QTest::newRow(qPrintable(screen.entry)) << screen.entry;
    }

    void everyWindowNeedsItsRight() {
        QFETCH(QString, entry);
        TestHome home;
        // zs holds only s_fyxh, so every other entry must first be refused and then open once its
        // right is inserted.
        AddOperator(home.db(), "zs", "002", "1", {"s_fyxh"});
        StartedMain s;
        CurrentOperator = "zs";
        const int before = s.main.MdiArea()->subWindowList().size();
        s.main.OpenEntry(entry);
        if (entry != "s_fyxh") {
            QCOMPARE(home.messages.Last(), QStringLiteral("您没有此操作权限"));
            // A refusal opens no window, so the count of subwindows stays at before.
            QCOMPARE(s.main.MdiArea()->subWindowList().size(), before);
            home.messages.Clear();
            home.db().Exec("insert into yhqxb(loginuser,funcename,funccname) values('zs',:e,'')",
                           {{"e", entry}});
            s.main.OpenEntry(entry);
        }
        QCOMPARE(home.messages.texts, QStringList());
        // Exactly one subwindow is open, whichever path led to it.
        QCOMPARE(s.main.MdiArea()->subWindowList().size(), 1);
        // Taken away, the right closes the path again at once.
        home.db().Exec("delete from yhqxb where loginuser='zs' and funcename=:e", {{"e", entry}});
        // The old window is closed first, so the expected count of zero checks only the refused
        // open.
        CloseOtherWindows();
        s.main.OpenEntry(entry);
        QCOMPARE(home.messages.Last(), QStringLiteral("您没有此操作权限"));
        QCOMPARE(s.main.MdiArea()->subWindowList().size(), 0);
    }

    void counterIssuesCardsOnlyWithTheMembersRight() {
        TestHome home;
        AddOperator(home.db(), "zs", "002", "1", {"s_fyxh"});
        StartedMain s;
        CurrentOperator = "zs";
        s.main.OpenEntry("s_fyxh");
        // The counter is the window that s_fyxh opens.
        auto *counter = s.main.MdiArea()->findChild<TFormfykh *>();
        QVERIFY(counter);
        // Without s_fygl the click is refused before any modal window appears.
        counter->btnAddMember->click();  // no modal window: refused before it opens
        QCOMPARE(home.messages.Last(), QStringLiteral("您没有此操作权限"));
        home.db().Exec("insert into yhqxb(loginuser,funcename,funccname) values('zs','s_fygl','')");
        bool issueOpened = false;
        // OnNextModalThenClose records whether the modal window that opens is the card issue
        // window, then closes it.
        OnNextModalThenClose([&](QWidget *w) { issueOpened = w->inherits("TFormxzfyk"); });
        counter->btnAddMember->click();
        QVERIFY(issueOpened);
        CloseOtherWindows();
    }

    void openingWindowsClosesTheOthersAndRecreates() {
        TestHome home;
        StartedMain s;
        // A QPointer nulls itself when its widget is deleted, which the checks on first and one
        // rely on.
        static QPointer<QWidget> one;
        int created = 0;
        auto open = [&] {
            // The factory counts its calls, so created shows how many instances were built.
            auto [w, isNew] = OpenSingle(one, [&] {
                ++created;
                return new QLabel("one");
            });
            // Only a newly built widget is handed to ShowChild.
            if (isNew) s.main.ShowChild(w);
        };
        s.main.SetOpener("s_fyksz", open);
        s.main.SetOpener("s_spsz", [&] {
            CloseOtherWindows();
            s.main.ShowChild(new QLabel("two"));
        });
        ApplyMenuRights(s.main, "admin");
        CurrentOperator = "admin";
        s.main.OpenEntry("s_fyksz");
        QPointer<QWidget> first = one.data();
        s.main.OpenEntry("s_fyksz");
        // Opening s_fyksz twice builds two instances, and the first one is gone, so OpenEntry
        // closes the open window even when it is the same screen.
        QCOMPARE(created, 2);
        QVERIFY(first.isNull());  // the same window twice: a freshly created instance
        QCOMPARE(s.main.MdiArea()->subWindowList().size(), 1);
        s.main.OpenEntry("s_spsz");
        // Opening s_spsz closes the s_fyksz window.
        QVERIFY(one.isNull());
        QCOMPARE(s.main.MdiArea()->subWindowList().size(), 1);

        QWidget *two = s.main.MdiArea()->subWindowList().first()->widget();
        two->close();  // a window closing itself leaves no empty frame behind
        // Closing a widget defers its deletion, so posted DeferredDelete events are flushed before
        // the subwindows are counted.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(s.main.MdiArea()->subWindowList().size(), 0);
        s.main.OpenEntry("s_spsz");

        AddOperator(home.db(), "zs", "002", "1", {});
        ApplyMenuRights(s.main, "zs");
        CurrentOperator = "zs";
        // A refused entry leaves the open s_spsz window in place and calls no factory, so created
        // stays 2.
        s.main.OpenEntry("s_fyksz");  // refused: the open window stays
        QCOMPARE(home.messages.Last(), QStringLiteral("您没有此操作权限"));
        QCOMPARE(s.main.MdiArea()->subWindowList().size(), 1);
        QCOMPARE(created, 2);
    }

    void shiftChangeClosesEveryScreen_data() {
        QTest::addColumn<QString>("entry");
        // One data row per registered screen, as in everyWindowNeedsItsRight.
        for (const Screen &screen : Screens()) QTest::newRow(qPrintable(screen.entry)) << screen.entry;
    }
    // A screen the owner left open goes at the shift change, before the login; the clerk after
    // him opens only what his own rights allow.
    void shiftChangeClosesEveryScreen() {
        QFETCH(QString, entry);
        TestHome home;
        // zs holds s_fyxh and the shift-change right s_fygsqx, so after the change only s_fyxh may
        // open.
        AddOperator(home.db(), "zs", "002", "1", {"s_fyxh", "s_fygsqx"});
        StartedMain s;
        CurrentOperator = "admin";
        ApplyMenuRights(s.main, "admin");
        s.main.OpenEntry(entry);
        QCOMPARE(s.main.MdiArea()->subWindowList().size(), 1);
        const QPointer<QWidget> window = s.main.MdiArea()->subWindowList().first()->widget();
        // Starting the shift change closes the window the owner left open, along with every other
        // subwindow.
        s.main.OpenEntry("s_fygsqx");
        QVERIFY(window.isNull());
        QVERIFY(s.main.MdiArea()->subWindowList().isEmpty());
        OnNextModal([](QWidget *w) { TryLogin(*qobject_cast<Tloginfm *>(w), "zs", "1"); });
        s.main.RunLoginSequence();
        QCOMPARE(CurrentOperator, QStringLiteral("zs"));
        home.messages.Clear();
        s.main.OpenEntry(entry);
        // Only s_fyxh opens for zs; every other entry gives exactly one refusal message.
        QCOMPARE(s.main.MdiArea()->subWindowList().size(), entry == "s_fyxh" ? 1 : 0);
        if (entry != "s_fyxh") QCOMPARE(home.messages.texts, QStringList{"您没有此操作权限"});
    }

    // The clerk cannot grant himself rights through the owner's rights window: a window kept open
    // refuses at the moment it would write, and a right the operator takes from himself closes
    // his window of it.
    void rightsAreCheckedWhenAWindowWrites() {
        TestHome home;
        AddOperator(home.db(), "zs", "002", "1", {"s_fyxh"});
        AddOperator(home.db(), "ls", "003", "2", {"s_czysqgl", "s_sjbf"});
        StartedMain s;
        CurrentOperator = "admin";
        ApplyMenuRights(s.main, "admin");
        s.main.OpenEntry("s_czysqgl");
        // The rights window is the first subwindow after s_czysqgl is opened.
        auto *rights = qobject_cast<Tyhsqglfm *>(s.main.MdiArea()->subWindowList().value(0)->widget());
        QVERIFY(rights);
        rights->cbCode->setCurrentText("zs");
        // zs's rights are joined into one string so that any added row would change the value
        // compared below.
        const QString before =
            home.db().Scalar("select group_concat(funcename) from yhqxb where loginuser='zs'").toString();
        CurrentOperator = "zs";                 // as if the shift changed under the window
        rights->btnGrantAll->setEnabled(true);  // as once a function list is chosen
        // The right is checked at the moment of writing, against the operator current then.
        Click(rights->btnGrantAll);
        QCOMPARE(home.messages.Last(), QStringLiteral("您没有此操作权限"));
        QCOMPARE(
            home.db().Scalar("select group_concat(funcename) from yhqxb where loginuser='zs'").toString(),
            before);

        // ls uses the backup window when the right to it is taken from him: it closes, and the
        // menu entry goes off.
        CurrentOperator = "ls";
        // ls holds s_sjbf at this point, so the backup window opens and its menu entry is on.
        ApplyMenuRights(s.main, "ls");
        s.main.OpenEntry("s_sjbf");
        const QPointer<QWidget> backup = s.main.MdiArea()->subWindowList().value(0)->widget();
        QVERIFY(qobject_cast<TFormxtbf *>(backup.data()));
        QVERIFY(s.main.MenuEntry("s_sjbf")->isEnabled());
        RevokeRight(home.db(), "ls", "s_sjbf");
        // RightsChanged is called after the right is revoked. It closes the open backup window by
        // deferred deletion, flushed on the next line, and turns the menu entry off.
        RightsChanged();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(backup.isNull());
        QVERIFY(!s.main.MenuEntry("s_sjbf")->isEnabled());
    }

    // A maximised screen (the counter, the conversion list) shows no caption buttons, neither on
    // its frame nor in the menu bar.
    void maximisedScreensHaveNoCaptionButtons() {
        TestHome home;
        StartedMain s;
        // Placement::Maximized must give a maximised subwindow with a frameless flag.
        s.main.ShowChild(new QLabel("max"), Placement::Maximized);
        QMdiSubWindow *sub = s.main.MdiArea()->subWindowList().value(0);
        QVERIFY(sub);
        QVERIFY(sub->isMaximized());
        QVERIFY(sub->windowFlags() & Qt::FramelessWindowHint);
        // The short wait lets pending events run before the menu bar's top-right corner widget is
        // checked for caption buttons.
        QTest::qWait(20);
        const QWidget *corner = s.main.menuBar()->cornerWidget(Qt::TopRightCorner);
        QVERIFY(!corner || !corner->isVisible());
    }

    void automaticBackupIsNamedByHour() {
        SQLITE_FILE_ONLY();
        TestHome home;
        Tdbhouse &live = home.db();
        const QString folder = home.File("backup");
        const QDate day(2024, 3, 15);
        // The name carries the date and the hour only, so 18:05 and 18:50 write the same file,
        // 2024031518devuzov.db.
        QVERIFY(AutomaticBackup(live, folder, QDateTime(day, QTime(18, 5))));
        QVERIFY(AutomaticBackup(live, folder, QDateTime(day, QTime(18, 50))));
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{"2024031518devuzov.db"});
        // At 19:01 a second file appears, named for hour 19.
        QVERIFY(AutomaticBackup(live, folder, QDateTime(day, QTime(19, 1))));
        QCOMPARE(QDir(folder).entryList(QDir::Files),
                 (QStringList{"2024031518devuzov.db", "2024031519devuzov.db"}));
        // When the folder's parent does not exist, the backup fails and creates no directories.
        QVERIFY(!AutomaticBackup(live, home.File("missing/parent"), QDateTime(day, QTime(19, 1))));
        QVERIFY(!QDir(home.File("missing")).exists());
    }

    void closingTheMainWindowLeavesABackupThatOpens() {
        SQLITE_FILE_ONLY();
        // The clock of 2026-12-12 21:40 sets the expected name 2026121221devuzov.db.
        TestHome home(QDateTime(QDate(2026, 12, 12), QTime(21, 40)));
        {
            StartedMain s;
            // Closing the main window writes the backup; the block then destroys the window before
            // the file is checked.
            s.main.close();
        }
        const QString copy = home.File("backup/2026121221devuzov.db");
        QVERIFY(QFile::exists(copy));
        Tdbhouse check("check");
        // The copy must open as a database and hold the single operator row.
        QVERIFY(OpenDatabase(check, copy));
        QCOMPARE(check.Scalar("select count(*) from userk").toInt(), 1);
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
