// The reminders after login: what is due today, and marking follow-ups and events as handled.
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

#include "app/main.h"
#include "core/Global.h"
#include "core/clock.h"
#include "data/dbware.h"
#include "reminders/xtts.h"
#include "support/testenv.h"

namespace {
// The clock is 2026-03-15; the low-balance amount 10.
void Due(Tdbhouse &db, const QString &kind) {
    // Each kind inserts at most one row. An unknown or empty kind inserts nothing, which is what
    // the "nothing" row relies on.
    if (kind == "follow-up yesterday")
        db.Exec(
            "insert into fy_xhmxb(pzhm,fykh,fyxm,spmc,tsrq,sftsjl,sfcl,drq) "
            "values('XH1','1001','张三','打蜡','2026-03-14','是','否','2026-02-14')");
    // Dated after today, so not yet due.
    if (kind == "follow-up tomorrow")
        db.Exec(
            "insert into fy_xhmxb(pzhm,fykh,fyxm,spmc,tsrq,sftsjl,sfcl,drq) "
            "values('XH1','1001','张三','打蜡','2026-03-16','是','否','2026-02-14')");
    // sfcl '是' marks the follow-up handled, so it drops out even though it is dated yesterday.
    if (kind == "follow-up handled")
        db.Exec(
            "insert into fy_xhmxb(pzhm,fykh,fyxm,spmc,tsrq,sftsjl,sfcl,drq) "
            "values('XH1','1001','张三','打蜡','2026-03-14','是','是','2026-02-14')");
    if (kind == "event today")
        db.Exec(
            "insert into fy_fydqtsxmb(fykh,fyxm,sjmc,dqrq,sfcl) "
            "values('1001','张三','年检','2026-03-15','否')");
    // csrq holds only month and day, which is matched against today's 03-15.
    if (kind == "birthday today")
        db.Exec("insert into fy_khkhb(fykh,fyxm,csrq,kxhje) values('1002','李四','03-15',100)");
    // 9.99 is below the amount 10 and is listed.
    if (kind == "balance 9.99")
        db.Exec("insert into fy_khkhb(fykh,fyxm,csrq,kxhje) values('1003','王五','',9.99)");
    // Exactly 10 is not listed, so the comparison is strictly below.
    if (kind == "balance 10")
        db.Exec("insert into fy_khkhb(fykh,fyxm,csrq,kxhje) values('1003','王五','',10)");
}
}  // namespace

class TestReminders : public QObject {
    Q_OBJECT
  private slots:
    void whatIsDueToday_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("due");
        QTest::newRow("nothing") << "" << false;
        QTest::newRow("follow-up dated yesterday") << "follow-up yesterday" << true;
        QTest::newRow("follow-up dated tomorrow") << "follow-up tomorrow" << false;
        QTest::newRow("follow-up handled") << "follow-up handled" << false;
        QTest::newRow("event due") << "event today" << true;
        QTest::newRow("birthday") << "birthday today" << true;
        QTest::newRow("balance below") << "balance 9.99" << true;
        QTest::newRow("balance at the amount") << "balance 10" << false;
    }
    void whatIsDueToday() {
        QFETCH(QString, kind);
        QFETCH(bool, due);
        TestHome home;
        Tdbhouse &db = home.db();
        db.Exec("update fy_khkhb set kxhje=0 where fykh='0000'");  // the walk-in card is never listed
        Due(db, kind);
        // RemindersDue answers whether anything at all is due. The four Open calls fill the
        // window's lists, and since each case inserts one record, their counts must sum to 1 or 0.
        QCOMPARE(RemindersDue(db, Today(), 10), due);
        // The window's lists say the same.
        OpenFollowUps(db.qtsxh, Today());
        OpenDueEvents(db.qtssj, Today());
        OpenBirthdays(db.qsrcx, Today());
        OpenLowBalances(db.qbzje, 10);
        QCOMPARE(
            db.qtsxh.RecordCount() + db.qtssj.RecordCount() + db.qsrcx.RecordCount() + db.qbzje.RecordCount(),
            due ? 1 : 0);
    }

    void birthdayOf29FebruaryOnlyInLeapYears() {
        TestHome home;
        home.db().Exec("insert into fy_khkhb(fykh,fyxm,csrq,kxhje) values('1002','李四','02-29',100)");
        // 2027 has no 29 February, and the birthday is due neither on 28 February nor on 1 March.
        QVERIFY(!RemindersDue(home.db(), QDate(2027, 2, 28), 10));
        QVERIFY(!RemindersDue(home.db(), QDate(2027, 3, 1), 10));
        // Due only on the day itself, in the leap year 2028.
        QVERIFY(RemindersDue(home.db(), QDate(2028, 2, 29), 10));
    }

    void confirmingAllIsAllOrNothing() {
        TestHome home;
        Tdbhouse &db = home.db();
        // Three identical follow-ups, all due yesterday.
        for (int i = 0; i < 3; ++i) Due(db, "follow-up yesterday");
        OpenFollowUps(db.qtsxh, Today());
        QList<qint64> iids;
        for (int r = 0; r < db.qtsxh.RecordCount(); ++r) iids << db.qtsxh.Value(r, "iid").toLongLong();
        {
            // The failure lasts only for this block and fails the update of the row with iid 3.
            // The count below shows that none of the three was marked, not just the first two.
            InjectFailure failing(db, "before update on fy_xhmxb when new.iid=3");
            QVERIFY_THROWS_EXCEPTION(DbError, ConfirmFollowUps(db, iids));
        }
        QCOMPARE(db.Scalar("select count(*) from fy_xhmxb where sfcl='否'").toInt(), 3);
        // With the failure gone, the same ids are all marked and nothing is due any more.
        ConfirmFollowUps(db, iids);
        QCOMPARE(db.Scalar("select count(*) from fy_xhmxb where sfcl='否'").toInt(), 0);
        QVERIFY(!RemindersDue(db, Today(), 10));
    }

    void afterLoginTheWindowShowsWhatIsDue() {
        TestHome home;
        Tdbhouse &db = home.db();
        TFormmain main;
        QVERIFY(main.StartUp());
        main.Timer1->stop();
        ShopParams.dyetx = 10;
        // With nothing due, the button opens no window.
        main.bitxtts->click();  // nothing due: nothing shown
        QCOMPARE(main.MdiArea()->subWindowList().size(), 0);
        Due(db, "event today");
        Due(db, "birthday today");
        main.bitxtts->click();
        auto *window = main.MdiArea()->findChild<TFormxtts *>();
        QVERIFY(window);
        // The event and the birthday inserted above each fill one list.
        QCOMPARE(db.qtssj.RecordCount(), 1);
        QCOMPARE(db.qsrcx.RecordCount(), 1);
        // The queued yes answers the confirmation question for the event 年检.
        home.messages.Answer("您确定要事件名称为：年检记录吗", true);
        window->btnConfirmEvent->click();
        QCOMPARE(db.qtssj.RecordCount(), 0);
        QCOMPARE(db.Scalar("select sfcl from fy_fydqtsxmb").toString(), QStringLiteral("是"));
        QTest::keyClick(window, Qt::Key_Escape);
        // Deferred deletions are flushed so that the window closed by Escape is gone from the
        // area's list before counting.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(main.MdiArea()->subWindowList().size(), 0);
    }
};

QTEST_MAIN(TestReminders)
#include "tst_xtts.moc"
