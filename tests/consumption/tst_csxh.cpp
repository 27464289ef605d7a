// Count consumption and its reversal: holds in the work table only, one transaction on confirm.
#include <QtTest>

#include <sys/wait.h>
#include <unistd.h>
#include <csignal>

#include "consumption/csxh.h"
#include "data/database.h"
#include "data/dbware.h"
#include "data/paths.h"
#include "settlement/membercard.h"
#include "support/counter.h"
#include "support/testenv.h"
#include "ui/entry.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include "settlement/scpz.h"
#include "ui/grid.h"
#include "ui/printout.h"

namespace {
// Card 1001 (and the walk-in card) with 打蜡 5 and 洗车 3 uses left, 8 in all.
Buyer MakeCountCard(Tdbhouse &db, const QString &fykh) {
    // Builds the counter shop and a member card, then overwrites the card's total left (ycs) with
    // 8 so it matches the two services inserted below, 5 + 3.
    MakeCounterShop(db);
    TestMember m;
    m.fykh = fykh;
    MakeMember(db, m);
    db.Exec("update fy_khkhb set ycs=8 where fykh=:k", {{"k", fykh}});
    // One row per service goes into fy_csxhxmb_bak, the stored counts that Stored reads; the
    // counts are doubles because kycs is later compared as a number.
    for (const auto &[fwmc, kycs] : {std::pair{"打蜡", 5.0}, {"洗车", 3.0}})
        db.Exec(
            "insert into fy_csxhxmb_bak(fykh,fyxm,fwmc,pyzjh,kycs,sslb) values(:k,'张三',:f,'X',:c,'服务类')",
            {{"k", fykh}, {"f", fwmc}, {"c", kycs}});
    // ConfirmCounts copies these fields onto every row it writes, which is why confirm expects
    // 粤B12345, 宝马3系, 无优惠 and 金卡 in both the summary and the detail rows.
    return {.fykh = fykh,
            .fyxm = "张三",
            .fydj = "金卡",
            .cphm = "粤B12345",
            .ppxh = "宝马3系",
            .yhfs = "无优惠"};
}

// Gives what the screen would list: each service with its count after the holds, for example "打蜡3
// 洗车3" once 2 of 5 waxes are held.
QString Shown(Tdbhouse &db, const QString &fykh) {
    QStringList parts;
    // QString::number prints 3.0 as "3", so the shown counts carry no decimals.
    for (const CountService &s : CountsShown(db, fykh)) parts << s.fwmc + QString::number(s.kycs);
    return parts.join(u' ');
}

// Stored counts, total and the rows of the written tables, in one line.
QString Stored(Tdbhouse &db, const QString &fykh) {
    // Gives one line: stored counts per service, the card's total left, then the row counts of
    // fy_xhmxb, fy_xhhzb and fy_sffsb; a fresh card gives "打蜡5 洗车3 / 8 / 0 0 0". The casts keep
    // 5.0 printing as 5.
    return db
        .Scalar(
            "select group_concat(fwmc||cast(kycs as integer),' ')||' / '||(select cast(ycs as integer) "
            "from fy_khkhb where fykh=:k)||' / '||(select count(*) from fy_xhmxb)||' '||(select count(*) "
            "from fy_xhhzb)||' '||(select count(*) from fy_sffsb) from fy_csxhxmb_bak where fykh=:k",
            {{"k", fykh}})
        .toString();
}
}  // namespace

// Registering CountMode lets it be a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(CountMode)

class TestCountConsumption : public QObject {
    Q_OBJECT
  private slots:
    // A second add merges; the list shows what is left after the holds; nothing permanent changes
    // until the confirmation, and deleting the work rows (cancel) gives everything back.
    void holdsLiveInTheWorkRowsOnly() {
        TestHome home;
        Tdbhouse &db = home.db();
        const Buyer m = MakeCountCard(db, "1001");
        // The same service and the same employee added twice must merge into one work row holding
        // sl=2 and xhcs=2, as the next two checks require.
        AddCountLine(db, m, "打蜡", 1, CountMode::Consumption, "王师傅");
        AddCountLine(db, m, "打蜡", 1, CountMode::Consumption, "王师傅");
        QCOMPARE(CountRows(db, "select * from fy_xhmxlsb where sl=2 and xhcs=2"), 1);
        QCOMPARE(CountRows(db, "select * from fy_xhmxlsb"), 1);
        // Only 打蜡 drops, by the 2 held; the stored counts below stay untouched.
        QCOMPARE(Shown(db, "1001"), QStringLiteral("打蜡3 洗车3"));
        QCOMPARE(Stored(db, "1001"), QStringLiteral("打蜡5 洗车3 / 8 / 0 0 0"));
        // An empty employee is accepted when adding a line.
        AddCountLine(db, m, "洗车", 1, CountMode::Consumption, "");
        // Deleting by service name releases that hold only: 打蜡 goes back to 5 while the held wash
        // still leaves 洗车 at 3 - 1 = 2.
        DeleteCountLines(db, "打蜡");
        QCOMPARE(Shown(db, "1001"), QStringLiteral("打蜡5 洗车2"));
        DeleteCountLines(db, "洗车");
        QCOMPARE(Shown(db, "1001"), QStringLiteral("打蜡5 洗车3"));
        QCOMPARE(Stored(db, "1001"), QStringLiteral("打蜡5 洗车3 / 8 / 0 0 0"));
    }

    void confirm_data() {
        QTest::addColumn<QString>("fykh");
        QTest::addColumn<CountMode>("mode");
        QTest::addColumn<double>("waxes");
        QTest::addColumn<double>("washes");
        QTest::addColumn<QString>("stored");  // counts / total / lines summaries payments
        QTest::addColumn<double>("total");
        QTest::newRow("consumption") << "1001" << CountMode::Consumption << 2.0 << 1.0
                                     << "打蜡3 洗车2 / 5 / 2 1 0" << 3.0;
        QTest::newRow("reversal gives back")
            << "1001" << CountMode::Reversal << 3.0 << 0.0 << "打蜡8 洗车3 / 11 / 1 1 0" << -3.0;
        QTest::newRow("walk-in keeps no counts")
            << kWalkInCard << CountMode::Consumption << 2.0 << 1.0 << "打蜡5 洗车3 / 8 / 2 1 0" << 3.0;
    }
    void confirm() {
        QFETCH(QString, fykh);
        QFETCH(CountMode, mode);
        QFETCH(double, waxes);
        QFETCH(double, washes);
        QFETCH(QString, stored);
        QFETCH(double, total);
        TestHome home;
        Tdbhouse &db = home.db();
        const Buyer m = MakeCountCard(db, fykh);
        AddCountLine(db, m, "打蜡", waxes, mode, "王师傅");
        if (washes > 0) AddCountLine(db, m, "洗车", washes, mode, "李师傅");
        // The remark "月卡" is expected in the summary's bzsm column.
        const CountResult r = ConfirmCounts(db, m, "月卡");
        // The voucher number is compared literally, so every run must produce the same one.
        QCOMPARE(r.pzhm, QStringLiteral("XH2603150010001"));
        QCOMPARE(r.total, total);
        QCOMPARE(Stored(db, fykh), stored);
        QCOMPARE(db.Scalar("select count(*) from fy_xhmxlsb").toInt(), 0);
        // A count sale moves no money, so every amount column reads 0.0, fkfs is 次数, and xhcs is
        // the total, filled in with one decimal (for example -3.0 for the reversal).
        QCOMPARE(
            db.Scalar("select pzhm||'|'||fykh||'|'||fyxm||'|'||ysje||ssje||xsje||ckje||xykje||djjfkje||sdjf"
                      "||'|'||fkfs||'|'||xhcs||'|'||drq||'|'||sj||'|'||bzsm||'|'||czy||'|'||cphm||'|'||"
                      "ppxh||'|'||yhfs||'|'||fydj from fy_xhhzb")
                .toString(),
            QStringLiteral("XH2603150010001|%1|张三|0.00.00.00.00.00.00.0|次数|%2|2026-03-15|"
                           "2026-03-15 10:30:00|月卡|admin|粤B12345|宝马3系|无优惠|金卡")
                .arg(fykh, QString::number(total, 'f', 1)));
        // Reversal lines store their quantity negated: 3 waxes reversed appear as -3.0 in both sl
        // and xhcs.
        const double sign = mode == CountMode::Reversal ? -1 : 1;
        // The detail row joins the card's car and grade fields with no separators, and the
        // coalesce shows "-" when cbje is null.
        QCOMPARE(
            db.Scalar("select pzhm||'|'||fykh||'|'||spmc||'|'||pyzjh||'|'||sslb||'|'||dj||zzl||zhdj||hjje"
                      "||'|'||sl||'|'||xhcs||'|'||fkfs||'|'||ygxm||'|'||ygtcfs||ygtcbl||ygtcje||'|'||tsrq"
                      "||'|'||sftsjl||sfcl||'|'||drq||'|'||czy||'|'||cphm||ppxh||yhfs||fydj||'|'||"
                      "coalesce(cbje||'','-') from fy_xhmxb where spmc='打蜡'")
                .toString(),
            QStringLiteral("XH2603150010001|%1|打蜡|X|服务类|0.00.00.00.0|%2|%2||王师傅|无提成0.00.0|"
                           "2028-03-04|否否|2026-03-15|admin|粤B12345宝马3系无优惠金卡|-")
                .arg(fykh, QString::number(sign * waxes, 'f', 1)));
    }

    // An empty refusal means the text is accepted. "shown" is the count still listed: a
    // consumption may not exceed it, while a reversal ignores it (4 accepted with 0 shown).
    void quantity_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("shown");
        QTest::addColumn<CountMode>("mode");
        QTest::addColumn<QString>("refusal");
        const QString notANumber = "消费次数必须是数字！";
        QTest::newRow("all that is left") << "3" << 3.0 << CountMode::Consumption << "";
        QTest::newRow("above what is left") << "4" << 3.0 << CountMode::Consumption << "没有可用次了！";
        QTest::newRow("reversal has no limit") << "4" << 0.0 << CountMode::Reversal << "";
        // Zero, fractions, negatives and non-numbers all get the same refusal text, whatever the
        // mode.
        QTest::newRow("zero") << "0" << 3.0 << CountMode::Consumption << notANumber;
        QTest::newRow("fraction") << "1.5" << 3.0 << CountMode::Consumption << notANumber;
        QTest::newRow("negative") << "-2" << 3.0 << CountMode::Reversal << notANumber;
        QTest::newRow("text") << "abc" << 3.0 << CountMode::Consumption << notANumber;
    }
    void quantity() {
        QFETCH(QString, text);
        QFETCH(double, shown);
        QFETCH(CountMode, mode);
        QFETCH(QString, refusal);
        // The -1 sentinel must survive every refusal; on acceptance q holds the parsed text, so
        // "3" gives 3.0.
        double q = -1;
        QCOMPARE(CountQuantityRefusal(text, shown, mode, &q), refusal);
        QCOMPARE(q, refusal.isEmpty() ? text.toDouble() : -1.0);
    }

    // Use and reversal of counts: whichever statement fails leaves nothing behind.
    void aFailureAtAnyStatementLeavesNothing() {
        // Use and reversal run separate confirmation statements, so each mode is checked on its
        // own.
        for (const CountMode mode : {CountMode::Consumption, CountMode::Reversal}) {
            Buyer m;
            // The returned count must reach 5 for each mode.
            const int tried = FailEveryStatement(
                mode == CountMode::Consumption ? "use" : "reversal",
                [&m, mode](Tdbhouse &db) {
                    // The Buyer is captured by reference, so the card built in setup is the one
                    // that the confirmation step uses.
                    m = MakeCountCard(db, "1001");
                    AddCountLine(db, m, "打蜡", 2, mode, "王师傅");
                },
                [&m](Tdbhouse &db) { ConfirmCounts(db, m, "月卡"); });
            QVERIFY(tried >= 5);
        }
    }

    // The last statement (emptying the work table) fails: nothing is written, the holds stay.
    void failureAtTheLastStatementLeavesNothing() {
        TestHome home;
        Tdbhouse &db = home.db();
        const Buyer m = MakeCountCard(db, "1001");
        AddCountLine(db, m, "打蜡", 2, CountMode::Consumption, "");
        // The failure is injected at the emptying of the work table, the statement that the
        // comment above calls the last.
        InjectFailure failedEmptying(db, "before delete on fy_xhmxlsb");
        // The DbError must come out of ConfirmCounts. Afterwards the stored counts are unchanged
        // and the held 2 waxes still show 5 - 2 = 3.
        QVERIFY_THROWS_EXCEPTION(DbError, ConfirmCounts(db, m, ""));
        QCOMPARE(Stored(db, "1001"), QStringLiteral("打蜡5 洗车3 / 8 / 0 0 0"));
        QCOMPARE(Shown(db, "1001"), QStringLiteral("打蜡3 洗车3"));
    }

    // Through the window: a refusal above what is left, a merge, cancel writes nothing; then a
    // confirmation writes the uses and closes.
    // Another counter used the counts meanwhile: the confirmation reads them again under the write
    // lock and refuses, keeping the holds.
    void confirmationReadsTheCountsAgain() {
        TestHome home;
        Tdbhouse &db = home.db();
        const Buyer m = MakeCountCard(db, "1001");
        // 2 washes are held while 3 are stored; the update then lowers the stored count to 1,
        // below the hold.
        AddCountLine(db, m, "洗车", 2, CountMode::Consumption, "");
        db.Exec("update fy_csxhxmb_bak set kycs=1 where fwmc='洗车'");
        try {
            // The confirmation must throw EntryError with the same text that the quantity check
            // uses.
            ConfirmCounts(db, m, "");
            QFAIL("counts the card no longer holds were used");
        } catch (const EntryError &e) {
            QCOMPARE(e.text, QStringLiteral("没有可用次了！"));
        }
        // The lowered count stays as written, and the single work row survives for another try.
        QCOMPARE(Stored(db, "1001"), QStringLiteral("打蜡5 洗车1 / 8 / 0 0 0"));
        QCOMPARE(db.Scalar("select count(*) from fy_xhmxlsb").toInt(), 1);
    }

    // The walk-in card keeps no counts: its uses neither hold nor stop at what it lists.
    void walkInUsesAreRecordedNotCounted() {
        TestHome home;
        Tdbhouse &db = home.db();
        const Buyer m = MakeCountCard(db, kWalkInCard);
        // 洗车 is set to 0 so that adding 2 washes would be refused on a normal card.
        db.Exec("update fy_csxhxmb_bak set kycs=0 where fwmc='洗车'");
        TFormcsxh w(m, CountMode::Consumption);
        w.show();
        QVERIFY(SelectWhere(w.gridServices, "fwmc", "洗车"));
        w.edQuantity->setText("2");
        w.btnAdd->click();
        // No message is raised: the walk-in card is not limited by what it lists.
        QVERIFY(home.messages.texts.isEmpty());
        QCOMPARE(w.gridLines->model()->rowCount(), 1);
        // The walk-in holds do not subtract, so 洗车 still shows 0.
        QCOMPARE(Shown(db, kWalkInCard), QStringLiteral("打蜡5 洗车0"));
        QVERIFY(!ConfirmCounts(db, m, "").pzhm.isEmpty());
        // One detail line and one summary are written, but the counts and the total of 8 are
        // unchanged.
        QCOMPARE(Stored(db, kWalkInCard), QStringLiteral("打蜡5 洗车0 / 8 / 1 1 0"));
    }

    void tabFollowsTheScreen() {
        TestHome home;
        const Buyer m = MakeCountCard(home.db(), "1001");
        TFormcsxh w(m, CountMode::Consumption);
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // The focus when the window first becomes active is the first entry, so the expected list
        // starts at edQuantity.
        QList<QWidget *> seen{QApplication::focusWidget()};
        // Nine Tabs visit ten widgets, which must match the screen order exactly.
        for (int i = 0; i < 9; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            seen << QApplication::focusWidget();
        }
        const QList<QWidget *> screen{w.edQuantity, w.edRemark,  w.cbEmployee, w.gridServices, w.btnAdd,
                                      w.btnDelete,  w.gridLines, w.btnPrint,   w.btnOk,        w.btnCancel};
        QCOMPARE(seen, screen);
    }

    void windowHoldsCancelsAndConfirms() {
        TestHome home;
        Tdbhouse &db = home.db();
        const Buyer m = MakeCountCard(db, "1001");
        {
            TFormcsxh w(m, CountMode::Consumption);
            w.show();
            QVERIFY(QTest::qWaitForWindowActive(&w));
            QVERIFY(w.edQuantity->hasFocus());
            QVERIFY(SelectWhere(w.gridServices, "fwmc", "洗车"));
            // 4 is above the 3 washes left, and Enter in the quantity box triggers the same check
            // as the add button.
            w.edQuantity->setText("4");
            QTest::keyClick(w.edQuantity, Qt::Key_Return);
            QCOMPARE(home.messages.Last(), QStringLiteral("没有可用次了！"));
            w.edQuantity->setText("2");
            // 2 and then 1 of the same service merge into one held row, which leaves 3 - 3 = 0
            // shown.
            w.btnAdd->click();
            w.edQuantity->setText("1");
            w.btnAdd->click();
            QCOMPARE(w.gridLines->model()->rowCount(), 1);
            QCOMPARE(CurrentValue(w.gridServices, "kycs").toDouble(), 0.0);
            w.btnAdd->click();  // nothing left: silent
            QCOMPARE(Shown(db, "1001"), QStringLiteral("打蜡5 洗车0"));
            // Cancelling leaves Confirmed false, and the end of this block destroys the window;
            // after that the holds must be gone.
            w.btnCancel->click();
            QVERIFY(!w.Confirmed());
        }
        QCOMPARE(Shown(db, "1001"), QStringLiteral("打蜡5 洗车3"));
        QCOMPARE(Stored(db, "1001"), QStringLiteral("打蜡5 洗车3 / 8 / 0 0 0"));

        TFormcsxh w(m, CountMode::Consumption);
        QString printed;
        // The voucher printer is replaced by a capture of its fields, so the test can check them
        // without printing.
        w.SetVoucherPrinter([&](const CountVoucher &v) {
            printed = QStringList{v.czpzh, v.khkh, v.khmc, v.czrq, v.bccz, v.yye}.join(u'|');
        });
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // By keyboard: Enter in the employee box goes back to the quantity while nothing is held,
        // Enter in the quantity adds, and then remark → employee → 确定.
        w.cbEmployee->setFocus();
        // Enter in the employee box returns to the quantity only while nothing is held.
        QTest::keyClick(w.cbEmployee, Qt::Key_Return);
        QVERIFY(w.edQuantity->hasFocus());
        QVERIFY(SelectWhere(w.gridServices, "fwmc", "打蜡"));
        w.edQuantity->setText("2");
        QTest::keyClick(w.edQuantity, Qt::Key_Return);
        w.edRemark->setFocus();
        QTest::keyClick(w.edRemark, Qt::Key_Return);
        QVERIFY(w.cbEmployee->hasFocus());
        // The answer is registered before the confirmation asks its print question.
        home.messages.Answer("打印次报表", true);
        QTest::keyClick(w.cbEmployee, Qt::Key_Return);
        QVERIFY(w.Confirmed());
        QVERIFY(!w.isVisible());
        QCOMPARE(home.messages.Last(), QStringLiteral("您是否需要打印次报表"));
        // 打蜡 drops to 5 - 2 = 3 and the total to 8 - 2 = 6, with one line and one summary.
        QCOMPARE(Stored(db, "1001"), QStringLiteral("打蜡3 洗车3 / 6 / 1 1 0"));
        // The voucher shows the number, card, name, a short date, the 2 uses and the 6 left.
        QCOMPARE(printed, QStringLiteral("XH2603150010001|1001|张三|26-03-15|2|6"));
    }

    // The preview shows what the held lines would print and writes nothing; the reversal has none.
    void previewShowsTheHeldLines() {
        TestHome home;
        Tdbhouse &db = home.db();
        const Buyer m = MakeCountCard(db, "1001");
        QTemporaryDir out;
        // Print jobs go to PDF files in the temporary directory, so the preview can be read back
        // as text.
        SetPrintToPdf(out.path());
        {
            TFormcsxh w(m, CountMode::Consumption);
            w.show();
            QVERIFY(SelectWhere(w.gridServices, "fwmc", "打蜡"));
            w.edQuantity->setText("2");
            w.btnAdd->click();
            w.btnPrint->click();
            QCOMPARE(PrintJobs().size(), 1);
            QVERIFY(PrintJobs()[0].preview);
            // simplified() collapses the PDF's whitespace, so labels and values match with one
            // space between them, as in "消费次数 2".
            const QString text = PdfText(PrintJobs()[0].file).simplified();
            QVERIFY2(text.contains("XH2603150010001") && text.contains("消费次数 2") &&
                         text.contains("总余次数 6"),
                     qPrintable(text));
            QCOMPARE(Stored(db, "1001"), QStringLiteral("打蜡5 洗车3 / 8 / 0 0 0"));
        }
        // Printing is reset here, so later tests are not redirected to the directory that is about
        // to be removed.
        SetPrintToPdf({});
        // A reversal window has no print button, so its pointer is null.
        QVERIFY(!TFormcsxh(m, CountMode::Reversal).btnPrint);
    }

    // A failed confirmation is shown and leaves the window open with its holds.
    void windowStaysOpenOnFailure() {
        TestHome home;
        Tdbhouse &db = home.db();
        const Buyer m = MakeCountCard(db, "1001");
        TFormcsxh w(m, CountMode::Reversal);
        w.show();
        QVERIFY(SelectWhere(w.gridServices, "fwmc", "打蜡"));
        // Adding with the default quantity holds one reversal, which raises the shown 打蜡 to 5 + 1
        // = 6.
        w.btnAdd->click();
        InjectFailure failedEmptying(db, "before delete on fy_xhmxlsb");
        w.btnOk->click();
        QVERIFY(!w.Confirmed());
        QVERIFY(w.isVisible());
        // The failure reaches the user as an error message, and the window stays open with
        // Confirmed false.
        QCOMPARE(home.messages.kinds.last(), MessageKind::Error);
        QCOMPARE(Stored(db, "1001"), QStringLiteral("打蜡5 洗车3 / 8 / 0 0 0"));
        QCOMPARE(Shown(db, "1001"), QStringLiteral("打蜡6 洗车3"));
        // The injected failure is lifted before the home is torn down.
        failedEmptying.Lift();
    }

    // A program killed while uses are held loses nothing: its holds, kept in its own connection's
    // work table, go with it, and the card's counts are those stored before.
    void killedWhileHoldingLosesNothing() {
        TestHome home;
        Tdbhouse &db = home.db();
        const Buyer m = MakeCountCard(db, "1001");
        // The child process holds counts through its own connection and then dies without any
        // cleanup.
        const pid_t child = fork();
        if (child == 0) {
            // A connection of its own, as another run of the program has.
            Tdbhouse own(QStringLiteral("child"));
            // If the database cannot be opened, the child exits with 1, which the parent's check
            // of a killed child then rejects.
            if (!OpenDatabase(own, DatabasePath())) _exit(1);
            AddCountLine(own, m, "打蜡", 3, CountMode::Consumption, "");
            AddCountLine(own, m, "洗车", 1, CountMode::Consumption, "");
            // SIGKILL cannot be caught, so no closing or deleting code runs in the child.
            kill(getpid(), SIGKILL);
        }
        int status = 0;
        // The parent waits for the child and requires that it ended by SIGKILL rather than by
        // exiting.
        QCOMPARE(waitpid(child, &status, 0), child);
        QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        // The parent sees no work rows at all, and both the stored and the shown counts are back
        // at their values from before the kill.
        QCOMPARE(db.Scalar("select count(*) from fy_xhmxlsb").toInt(), 0);
        QCOMPARE(Stored(db, "1001"), QStringLiteral("打蜡5 洗车3 / 8 / 0 0 0"));
        QCOMPARE(Shown(db, "1001"), QStringLiteral("打蜡5 洗车3"));
    }

    void emptyWorkTableWritesNothing() {
        TestHome home;
        Tdbhouse &db = home.db();
        const Buyer m = MakeCountCard(db, "1001");
        // Confirming with no held lines gives an empty voucher number and writes no rows.
        QVERIFY(ConfirmCounts(db, m, "").pzhm.isEmpty());
        QCOMPARE(Stored(db, "1001"), QStringLiteral("打蜡5 洗车3 / 8 / 0 0 0"));
    }
};

QTEST_MAIN(TestCountConsumption)
#include "tst_csxh.moc"
