// Points redemption: holds in the work rows only, one transaction for the save and for the undo.
#include <QLabel>
#include <QtTest>

#include <sys/wait.h>
#include <unistd.h>
#include <csignal>

#include "consumption/dhsp.h"
#include "data/database.h"
#include "data/dbware.h"
#include "data/paths.h"
#include "support/counter.h"
#include "support/testenv.h"
#include "ui/entry.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include "ui/grid.h"
#include "ui/keyboard.h"
#include "ui/printout.h"

namespace {
// Member 1001 with `points` (20 ever earned); goods 香水 40 points (stock 10), 抱枕 30 points (stock 0).
void MakeRedemptionShop(Tdbhouse &db, double points) {
    MakeCounterShop(db);
    MakeMember(db, TestMember{});
    db.Exec("update fy_khkhb set fyjf=:p where fykh='1001'", {{"p", points}});
    db.Exec("insert into fy_dhspszb(spmc,kcsl,dhjf,pyzjh) values('香水',10,40,'XS'),('抱枕',0,30,'BZ')");
}

// Points, ever-earned points, stock of both goods, stored rows, work rows.
QString State(Tdbhouse &db) {
    return db
        .Scalar(
            "select cast(fyjf as integer)||' '||cast(fyzjf as integer)||' / '||(select "
            "group_concat(k,' ') from (select cast(kcsl as integer) k from fy_dhspszb order by iid) t)||' / "
            "'||(select count(*) from fy_jfdhb)||' '||(select "
            "count(*) "
            "from fy_jfdhlsb) from fy_khkhb where fykh='1001'")
        .toString();
}

QString Select(Tdbhouse &db, const char *spmc) {
    return SelectRedemption(db, "1001", "张三", QString::fromUtf8(spmc));
}
}  // namespace

class TestPointsRedemption : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() { InstallKeyboardHabits(*qApp); }

    // Two units merge; the list and the points left count the holds; nothing permanent changes
    // until the save, which stores every column.
    void holdThenSave() {
        TestHome home;
        Tdbhouse &db = home.db();
        MakeRedemptionShop(db, 100);
        QCOMPARE(Select(db, "香水"), QString());
        QCOMPARE(Select(db, "香水"), QString());
        QCOMPARE(Select(db, "香水"), QStringLiteral("该会员积分不够了，不能再对换产品！"));
        QCOMPARE(PointsLeft(db, "1001"), 20.0);
        TQuery q(db, "goods");
        OpenRedemptionGoods(q, "x");
        QCOMPARE(q.AsString("spmc") + " " + QString::number(q.AsFloat("kcsl")), QStringLiteral("香水 8"));
        QCOMPARE(State(db), QStringLiteral("100 20 / 10 0 / 0 1"));
        QVERIFY(SaveRedemption(db, "1001"));
        QCOMPARE(State(db), QStringLiteral("20 20 / 8 0 / 1 0"));
        QCOMPARE(
            db.Scalar("select fykh||fyxm||spmc||'|'||dhsl||'|'||dhjf||'|'||xjf||'|'||drq||'|'||sj||'|'||czy "
                      "from fy_jfdhb")
                .toString(),
            QStringLiteral("1001张三香水|2.0|80.0|20.0|2026-03-15|2026-03-15 10:30:00|admin"));
        QVERIFY(!SaveRedemption(db, "1001"));  // nothing held: nothing written
        QCOMPARE(State(db), QStringLiteral("20 20 / 8 0 / 1 0"));
    }

    void selection_data() {
        QTest::addColumn<double>("points");
        QTest::addColumn<QString>("spmc");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("saved");
        QTest::newRow("just enough") << 40.0 << "香水"
                                     << ""
                                     << "0 20 / 9 0 / 1 0";
        QTest::newRow("one point short") << 39.0 << "香水"
                                         << "该会员积分不够了，不能再对换产品！"
                                         << "39 20 / 10 0 / 0 0";
        QTest::newRow("stock at zero goes below") << 30.0 << "抱枕"
                                                  << ""
                                                  << "0 20 / 10 -1 / 1 0";
    }
    void selection() {
        QFETCH(double, points);
        QFETCH(QString, spmc);
        QFETCH(QString, refusal);
        QFETCH(QString, saved);
        TestHome home;
        Tdbhouse &db = home.db();
        MakeRedemptionShop(db, points);
        QCOMPARE(SelectRedemption(db, "1001", "张三", spmc), refusal);
        SaveRedemption(db, "1001");
        QCOMPARE(State(db), saved);
    }

    void cancelWritesNothing() {
        TestHome home;
        Tdbhouse &db = home.db();
        MakeRedemptionShop(db, 100);
        Select(db, "香水");
        Select(db, "抱枕");
        RemoveRedemption(db, "1001", "香水");
        QCOMPARE(PointsLeft(db, "1001"), 70.0);
        RemoveRedemption(db, "1001", "抱枕");
        QCOMPARE(State(db), QStringLiteral("100 20 / 10 0 / 0 0"));
    }

    // Saving and undoing a redemption: whichever statement fails leaves nothing behind.
    void aFailureAtAnyStatementLeavesNothing() {
        const auto held = [](Tdbhouse &db) {
            MakeRedemptionShop(db, 100);
            Select(db, "香水");
        };
        QVERIFY(FailEveryStatement("save", held, [](Tdbhouse &db) { SaveRedemption(db, "1001"); }) >= 3);
        const int undo = FailEveryStatement(
            "undo",
            [held](Tdbhouse &db) {
                held(db);
                SaveRedemption(db, "1001");
            },
            [](Tdbhouse &db) { UndoRedemption(db, "1001", db.Scalar("select iid from fy_jfdhb").toInt()); });
        QVERIFY(undo >= 3);
    }

    void undoOfAStoredRedemption() {
        TestHome home;
        Tdbhouse &db = home.db();
        MakeRedemptionShop(db, 100);
        Select(db, "香水");
        Select(db, "香水");
        SaveRedemption(db, "1001");
        const int iid = db.Scalar("select iid from fy_jfdhb").toInt();
        InjectFailure failedUndo(db, "before delete on fy_jfdhb");
        QVERIFY_THROWS_EXCEPTION(DbError, UndoRedemption(db, "1001", iid));
        QCOMPARE(State(db), QStringLiteral("20 20 / 8 0 / 1 0"));
        failedUndo.Lift();
        UndoRedemption(db, "1001", iid);
        QCOMPARE(State(db), QStringLiteral("100 20 / 10 0 / 0 0"));
    }

    // The undo takes the card shown with the row: another card's row is refused, and a row stored
    // under the number a re-issued card had gives its points to the card it became.
    void undoGivesThePointsToTheCardShown() {
        TestHome home;
        Tdbhouse &db = home.db();
        MakeRedemptionShop(db, 100);
        TestMember other;
        other.fykh = "1002";
        other.fyxm = "李四";
        MakeMember(db, other);
        Select(db, "香水");
        SaveRedemption(db, "1001");
        const int iid = db.Scalar("select iid from fy_jfdhb").toInt();
        try {
            UndoRedemption(db, "1002", iid);
            QFAIL("another card's row was undone");
        } catch (const EntryError &e) {
            QCOMPARE(e.text, QStringLiteral("该兑换记录不是此会员的，不能删除！"));
        }
        QCOMPARE(State(db), QStringLiteral("60 20 / 9 0 / 1 0"));
        QCOMPARE(db.Scalar("select fyjf from fy_khkhb where fykh='1002'").toDouble(), 10.0);

        // 1001 re-issued as 2001 (the member row renamed, the old number recorded).
        db.Exec("update fy_khkhb set fykh='2001' where fykh='1001'");
        db.Exec("insert into fy_hkb(fykh,fyxm,xfykh,hkrq) values('1001','张三','2001','2026-03-15')");
        UndoRedemption(db, "2001", iid);
        QCOMPARE(db.Scalar("select fyjf from fy_khkhb where fykh='2001'").toDouble(), 100.0);
        QCOMPARE(db.Scalar("select kcsl from fy_dhspszb where spmc='香水'").toDouble(), 10.0);
        QCOMPARE(db.Scalar("select count(*) from fy_jfdhb").toInt(), 0);
    }

    // Through the window: the search narrows, Enter selects, the refusal shows, cancel gives back
    // everything; a save writes it.
    void windowHoldsCancelsAndSaves() {
        TestHome home;
        Tdbhouse &db = home.db();
        MakeRedemptionShop(db, 100);
        {
            TFormdhsp w({.fykh = "1001", .fyxm = "张三"});
            w.show();
            QVERIFY(QTest::qWaitForWindowActive(&w));
            QVERIFY(w.edSearch->hasFocus());
            w.edSearch->setText("xs");
            QCOMPARE(w.gridGoods->model()->rowCount(), 1);
            for (int i = 0; i < 3; ++i) QTest::keyClick(w.edSearch, Qt::Key_Return);
            QCOMPARE(home.messages.Last(), QStringLiteral("该会员积分不够了，不能再对换产品！"));
            QCOMPARE(w.lbPointsLeft->text(), QStringLiteral("会员剩余积分：20"));
            QCOMPARE(CurrentValue(w.gridGoods, "kcsl").toDouble(), 8.0);
            QCOMPARE(w.gridChosen->model()->rowCount(), 1);
            w.btnCancel->click();
        }
        QCOMPARE(State(db), QStringLiteral("100 20 / 10 0 / 0 0"));
        // The saved redemption prints its voucher; a cancelled one prints nothing.
        QTemporaryDir pdf;
        SetPrintToPdf(pdf.path());
        ShopParams.dyfs = 1;
        TFormdhsp w({.fykh = "1001", .fyxm = "张三"});
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // By keyboard: Enter selects, Tab passes the lists and buttons to 保存, Enter presses it.
        QTest::keyClick(w.edSearch, Qt::Key_Return);
        for (int i = 0; i < 5; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), w.btnSave);
        QTest::keyClick(w.btnSave, Qt::Key_Return);
        QVERIFY(w.Saved());
        QVERIFY(!w.isVisible());
        QCOMPARE(State(db), QStringLiteral("60 20 / 9 0 / 1 0"));
        QCOMPARE(PrintJobs().size(), 1);
        const QString text = PdfText(PrintJobs()[0].file).remove(QRegularExpression("\\s"));
        SetPrintToPdf({});
        for (const char *s : {"积分兑换凭证", "1001", "张三", "2026-03-1510:30", "香水140", "本次兑换积分:40",
                              "剩余积分:60", "记帐:admin"})
            QVERIFY2(text.contains(QString::fromUtf8(s)), qPrintable(QString::fromUtf8(s) + " in " + text));
    }

    // A failed save is shown and leaves the window open with its holds.
    void windowStaysOpenOnFailure() {
        TestHome home;
        Tdbhouse &db = home.db();
        MakeRedemptionShop(db, 100);
        TFormdhsp w({.fykh = "1001", .fyxm = "张三"});
        w.show();
        w.btnChoose->click();
        InjectFailure failedEmptying(db, "before delete on fy_jfdhlsb");
        w.btnSave->click();
        QVERIFY(!w.Saved());
        QVERIFY(w.isVisible());
        QCOMPARE(home.messages.kinds.last(), MessageKind::Error);
        QCOMPARE(State(db), QStringLiteral("100 20 / 10 0 / 0 1"));
        failedEmptying.Lift();
    }

    // A program killed while goods are held loses neither points nor stock, and its holds, kept in
    // its own connection's work table, go with it.
    void killedWhileHoldingLosesNothing() {
        TestHome home;
        Tdbhouse &db = home.db();
        MakeRedemptionShop(db, 100);
        const pid_t child = fork();
        if (child == 0) {
            // A connection of its own, as another run of the program has (a server's connection
            // cannot be shared by two processes).
            Tdbhouse own(QStringLiteral("child"));
            if (!OpenDatabase(own, DatabasePath())) _exit(1);
            Select(own, "香水");
            Select(own, "抱枕");
            kill(getpid(), SIGKILL);
        }
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        QCOMPARE(State(db), QStringLiteral("100 20 / 10 0 / 0 0"));
    }

    // The save's last statement fails: points, stock and the held rows stay as they were.
    void saveFailureLeavesNothing() {
        TestHome home;
        Tdbhouse &db = home.db();
        MakeRedemptionShop(db, 100);
        Select(db, "香水");
        InjectFailure failedEmptying(db, "before delete on fy_jfdhlsb");
        QVERIFY_THROWS_EXCEPTION(DbError, SaveRedemption(db, "1001"));
        QCOMPARE(State(db), QStringLiteral("100 20 / 10 0 / 0 1"));
    }
};

QTEST_MAIN(TestPointsRedemption)
#include "tst_dhsp.moc"
