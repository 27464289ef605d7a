// Member list: the whole list, searches, refusals, exports and SMS.
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QtTest>

#include "app/main.h"
#include "bench/rawsqlite.h"
#include "cards/fykgl.h"
#include "cards/zdjf.h"
#include "data/dbware.h"
#include "demo/demodata.h"
#include "reminders/dxts.h"
#include "support/testenv.h"
#include "support/workbooks.h"
#include "ui/excelexport.h"

namespace {
// Inserts one member with kxhje and ycs at zero, plus a matching fy_gsb row whose gsbz is '否' and
// gsrq is empty. cphm is a QVariant so that a caller can store a null plate, as the 2002 row does.
void AddMember(Tdbhouse &db, const QString &fykh, const QString &fyxm, const QVariant &cphm,
               const QString &csrq, double fyjf, const QString &lxdh) {
    db.Exec("insert into fy_khkhb(fykh,fyxm,cphm,csrq,fyjf,lxdh,kxhje,ycs) values(:k,:n,:p,:b,:j,:t,0,0)",
            {{"k", fykh}, {"n", fyxm}, {"p", cphm}, {"b", csrq}, {"j", fyjf}, {"t", lxdh}});
    // Every fixture member gets this fy_gsb row. The refusals test later sets gsbz to '是' for 1001
    // to turn the card into a lost one.
    db.Exec("insert into fy_gsb(fykh,fyxm,gsbz,gsrq) values(:k,:n,'否','')", {{"k", fykh}, {"n", fyxm}});
}

// Six members besides the walk-in card "0000"; the clock says 2026-03-15.
void Members(Tdbhouse &db) {
    // Each row serves a search or export case. 粤B is a plate prefix here, a card prefix on 粤B01
    // and only the middle of 2002's name. The text 13 is a card prefix for 1313, sits inside 3131
    // and starts every phone number. 03-09 is the birthday of 1001, 2002 and 1313.
    AddMember(db, "1001", "张三", "粤B12345", "03-09", 100, "13800000001");
    AddMember(db, "粤B01", "王五", "京A1", "01-01", 99, "");
    // A null plate, so matching 粤B in the name alone is what brings this row into the anywhere
    // search.
    AddMember(db, "2002", "李粤B", QVariant(), "03-09", 150, "13800000002");
    AddMember(db, "1313", "赵六", "沪C1", "03-09", 0, "13800000003");
    // Negative points and a birthday matching the clock's day. This makes 3131 the only
    // birthday-today export and one of the no-points rows.
    AddMember(db, "3131", "钱七", "沪C2", "03-15", -5, "");
    AddMember(db, "4004", "孙八", "沪C3", "", 20, "13800000004");
}

// Collects fykh in dataset order, so every comparison also checks the order of the rows.
QStringList Cards(TQuery &q) {
    QStringList cards;
    for (int i = 0; i < q.RecordCount(); ++i) cards << q.Value(i, "fykh").toString();
    return cards;
}

// Finds the card in the shared qfykgl dataset and selects the grid row at its RecNo. The grid row
// index is expected to equal the record number.
void SelectCard(TFormfykgl &list, const QString &fykh) {
    QVERIFY(dbhouse->qfykgl.Locate("fykh", fykh));
    list.DBGrid1->selectRow(dbhouse->qfykgl.RecNo());
}
}  // namespace

// Each test builds a TestHome first; its db() and messages are what the checks read.
class TestMemberList : public QObject {
    Q_OBJECT
  private slots:
    void opensOnceFromItsMenuEntry() {
        TestHome home;
        TFormmain main;
        QVERIFY(main.StartUp());
        // Stops the main window's timer so it cannot fire while the entries are opened.
        main.Timer1->stop();
        main.OpenEntry("s_fygl");
        // The second open must reuse the existing window rather than add a sub-window.
        main.OpenEntry("s_fygl");
        const QList<QMdiSubWindow *> windows = main.MdiArea()->subWindowList();
        QCOMPARE(windows.size(), 1);
        QVERIFY(qobject_cast<TFormfykgl *>(windows.first()->widget()));
    }

    // The window opens the whole list when it opens and after every card operation: every row the
    // engine reads must reach the grid (its speed is measured in bench/).
    void wholeListOpensEveryRow() {
        SQLITE_FILE_ONLY();
        TestHome home;
        DemoPlan plan;
        plan.members = 2000;
        plan.days = 10;
        GenerateDemoData(home.db(), plan, 1);
        TFormfykgl list;
        list.ReloadToLast();
        // Counts the rows through a separate raw SQLite connection on the same file. A row the
        // dataset failed to load would then show up as a mismatch.
        RawSqlite raw(home.db().Path().toStdString());
        const int rows = raw.Query("select * from fy_khkhb order by iid ");
        QCOMPARE(home.db().qfykgl.RecordCount(), rows);
        QCOMPARE(list.lbCount->text(), QString("总记录数：%1").arg(rows));
    }

    // The 粤B rows separate the two search modes. The button matches anywhere, while Enter matches
    // by prefix and so drops 2002. The 13 rows show three things. The birthday box narrows the
    // button search (3131 is not born 03-09). Phone numbers are not searched, since 1001's 138…
    // number never matches. Enter ignores the birthday box.
    void searches_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("birthday");
        QTest::addColumn<bool>("enter");
        QTest::addColumn<QStringList>("cards");
        QTest::newRow("查询 粤B: anywhere") << "粤B"
                                            << "" << false << QStringList{"1001", "粤B01", "2002"};
        QTest::newRow("Enter 粤B: plates, card and name by prefix")
            << "粤B"
            << "" << true << QStringList{"1001", "粤B01"};
        QTest::newRow("13 born 03-09") << "13"
                                       << "03-09" << false << QStringList{"1313"};
        QTest::newRow("13 without birthday") << "13"
                                             << "" << false << QStringList{"1313", "3131"};
        QTest::newRow("Enter ignores the birthday") << "13"
                                                    << "03-09" << true << QStringList{"1313"};
        // Empty text brings back every member in insertion order, walk-in 0000 first. The exports
        // instead sort by card number.
        QTest::newRow("empty text: every member")
            << ""
            << "" << false << QStringList{"0000", "1001", "粤B01", "2002", "1313", "3131", "4004"};
    }

    void searches() {
        QFETCH(QString, text);
        QFETCH(QString, birthday);
        QFETCH(bool, enter);
        QFETCH(QStringList, cards);
        TestHome home;
        Members(home.db());
        TFormfykgl list;
        // The window opens on all seven rows before any search runs.
        QCOMPARE(list.lbCount->text(), QString("总记录数：7"));
        list.edSearch->setText(text);
        list.edBirthday->setText(birthday);
        if (enter)
            QTest::keyClick(list.edSearch, Qt::Key_Return);
        else
            QTest::mouseClick(list.btnSearch, Qt::LeftButton);
        QCOMPARE(Cards(home.db().qfykgl), cards);
        // The count label follows the filtered result, not the table size.
        QCOMPARE(list.lbCount->text(), QString("总记录数：%1").arg(cards.size()));
    }

    void refusals_data() {
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("message");
        const QString lost = "此会员卡已挂失，不能进行其它操作了！";
        QTest::newRow("edit walk-in") << "0000"
                                      << "修改会员"
                                      << "系统默认数据,不能修改！";
        QTest::newRow("top up walk-in") << "0000"
                                        << "会员续费"
                                        << "此会员不能续费！";
        QTest::newRow("top up lost card") << "1001"
                                          << "会员续费" << lost;
        QTest::newRow("count top-up lost card") << "1001"
                                                << "计次卡续费" << lost;
    }

    void refusals() {
        QFETCH(QString, card);
        QFETCH(QString, button);
        QFETCH(QString, message);
        TestHome home;
        Members(home.db());
        // Marks 1001 as lost, then gives it one fy_csxhxmb row. A refusal that still touched that
        // basket would change the row count checked at the end.
        home.db().Exec("update fy_gsb set gsbz='是' where fykh='1001'");
        home.db().Exec("insert into fy_csxhxmb(fykh,fwmc,kycs) values('1001','洗车',1)");
        TFormfykgl list;
        SelectCard(list, card);
        // Buttons are found by caption, so each data row names the action it presses.
        for (QPushButton *b : list.findChildren<QPushButton *>())
            if (b->text() == button) QTest::mouseClick(b, Qt::LeftButton);
        // Exactly one message: the refusal, with no second prompt after it.
        QCOMPARE(home.messages.texts, QStringList{message});
        // Refused before anything happens: the basket is left alone.
        QCOMPARE(CountRows(home.db(), "select * from fy_csxhxmb"), 1);
    }

    // Expected rows are in card-number order, which is why 粤B01 comes last. A phone is present on
    // 1001, 1313, 2002 and 4004. At least 100 points keeps 1001 at exactly 100, so the bound is
    // inclusive. No points covers 0, −5 and the walk-in card.
    void exportsWriteTheChosenMembers_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QStringList>("cards");
        QTest::newRow("all") << "导出会员信息到Excel"
                             << QStringList{"0000", "1001", "1313", "2002", "3131", "4004", "粤B01"};
        QTest::newRow("with a phone")
            << "导出所有有手机的会员手机号" << QStringList{"1001", "1313", "2002", "4004"};
        QTest::newRow("at least 100 points") << "导出指定积分的会员手机号" << QStringList{"1001", "2002"};
        QTest::newRow("no points") << "导出无积分会员的手机号" << QStringList{"0000", "1313", "3131"};
        QTest::newRow("birthday today") << "导出当天生日的会员手机号" << QStringList{"3131"};
    }

    void exportsWriteTheChosenMembers() {
        QFETCH(QString, entry);
        QFETCH(QStringList, cards);
        TestHome home;
        Members(home.db());
        const QString path = home.File("members.xls");
        // The chooser hands back the temp path instead of asking. It is cleared right after the
        // run so the hook does not reach other tests.
        SetWorkbookPathChooser([path](QWidget *) { return path; });
        TFormfykgl list;
        // The points dialog refuses an empty number, then takes 100.
        if (entry == "导出指定积分的会员手机号")
            OnNextModal([](QWidget *w) {
                auto *dialog = qobject_cast<TFormzdjf *>(w);
                QVERIFY(dialog);
                QTest::mouseClick(dialog->btnOk, Qt::LeftButton);
                dialog->edPoints->setText("100");
                QTest::mouseClick(dialog->btnOk, Qt::LeftButton);
            });
        list.RunMenuEntry(entry);
        SetWorkbookPathChooser({});

        // The grid shows the exported rows in card-number order.
        QCOMPARE(Cards(home.db().qfykgl), cards);
        // The workbook is read back by a separate reader. Row 0 is the header, from 会员卡号 in column
        // 0 to 备注说明 in column 19, so data starts at row 1.
        const ReadSheet sheet = ReadXlsWithFreexl(path);
        QVERIFY2(sheet.error.isEmpty(), qPrintable(sheet.error));
        QCOMPARE(sheet.Text(0, 0), QString("会员卡号"));
        QCOMPARE(sheet.Text(0, 19), QString("备注说明"));
        QStringList written;
        for (int r = 1; r < sheet.rows; ++r) written << sheet.Text(r, 0);
        QCOMPARE(written, cards);
        QStringList said{"已导出到：" + QDir::toNativeSeparators(path)};
        // For the points export the empty-number refusal comes before the export notice.
        if (entry == "导出指定积分的会员手机号") said.prepend("指定积分不能为空！");
        QCOMPARE(home.messages.texts, said);
    }

    // Pressed by keys, "会员其它操作" opens its menu under the button, not where the mouse is.
    void otherOperationsMenuOpensUnderItsButton() {
        TestHome home;
        TFormfykgl list;
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        // The mouse is parked at the screen corner. A menu opened at the cursor would then land
        // somewhere other than under the button.
        QCursor::setPos(0, 0);
        list.btnOther->setFocus();
        QTest::keyClick(list.btnOther, Qt::Key_Space);
        QTRY_VERIFY(list.PopupMenu1->isVisible());
        // The menu's top-left must sit at the button's bottom-left corner, in global coordinates.
        QCOMPARE(list.PopupMenu1->pos(), list.btnOther->mapToGlobal(QPoint(0, list.btnOther->height())));
        list.PopupMenu1->close();
    }

    void emptyExportWritesNothing() {
        TestHome home;
        // Gives every row 5 points so the no-points export has nothing to write.
        home.db().Exec("update fy_khkhb set fyjf=5");
        TFormfykgl list;
        bool asked = false;
        // Records whether a path was requested. An empty export must stop before asking for a
        // file.
        SetWorkbookPathChooser([&asked](QWidget *) {
            asked = true;
            return QString();
        });
        list.RunMenuEntry("导出无积分会员的手机号");
        SetWorkbookPathChooser({});
        QVERIFY(!asked);
        QCOMPARE(home.messages.texts, QStringList{"没有会员记录需要导出！"});
    }

    // Ten recipients; only odd numbers have a phone. With a limit of 3, rows 1 to 3 are walked,
    // and row 2 is skipped without a send. The strdxgg signature is appended to the text. The
    // modem sets why on every call, but only the failing number 13800000003 is reported, as
    // card;name;phone;reason.
    void batchSmsWalksTheFirstRows() {
        TestHome home;
        home.settings().strdxgg = "【洗车店】";
        QList<SmsRecipient> rows;
        for (int i = 1; i <= 10; ++i)
            rows << SmsRecipient{QString::number(i), "会员",
                                 i % 2 ? QString("1380000000%1").arg(i) : QString()};
        QStringList sent;
        QList<int> walked;
        const auto modem = [&sent](const QString &phone, const QString &text, QString *why) {
            *why = "+CMS ERROR: 500";
            sent << phone + ":" + text;
            return phone != "13800000003";
        };
        const SmsOutcome outcome = SendSmsToMembers(rows, "周末八折", 3, modem, [&walked](int i) {
            walked << i;
            return true;
        });
        QCOMPARE(walked, (QList<int>{1, 2, 3}));
        QCOMPARE(sent, (QStringList{"13800000001:周末八折【洗车店】", "13800000003:周末八折【洗车店】"}));
        QCOMPARE(outcome.sent, 1);
        QCOMPARE(outcome.failures, QStringList{"3;会员;13800000003;+CMS ERROR: 500"});
        // A limit of 90000 covers all ten rows. That gives five sends, one of which fails, so 4
        // are sent; no progress callback is passed.
        QCOMPARE(SendSmsToMembers(rows, "x", 90000, modem).sent, 4);
        // Cancelled at the fifth row: the four before it were walked, nothing after.
        sent.clear();
        // The callback returns false at row 5, so only rows 1 to 4 are walked and only phones 1
        // and 3 are sent to.
        const SmsOutcome cancelled = SendSmsToMembers(rows, "x", 90000, modem, [](int i) { return i < 5; });
        QVERIFY(cancelled.cancelled);
        QCOMPARE(sent.size(), 2);
    }

    void smsNeedsAConnectedDevice() {
        TestHome home;
        // With the device flag down, both SMS buttons show the same refusal and open no dialog.
        SmsReady = false;
        TFormfykgl list;
        QTest::mouseClick(list.btnSms, Qt::LeftButton);
        QTest::mouseClick(list.btnBatchSms, Qt::LeftButton);
        const QString refusal = "发短信设备没有正确连接，请先检查设备,退出软件再进入！";
        QCOMPARE(home.messages.texts, (QStringList{refusal, refusal}));
    }

    void windowSendsThroughTheModem() {
        TestHome home;
        Members(home.db());
        QStringList sent;
        SmsReady = true;
        // Replaces the global send hook; the number of 2002 fails.
        SmsSend = [&sent](const QString &phone, const QString &, QString *why) {
            *why = "+CMS ERROR: 500";
            sent << phone;
            return phone != "13800000002";
        };
        TFormfykgl list;
        SelectCard(list, "1001");
        OnNextModal([](QWidget *w) {
            auto *dialog = qobject_cast<TFormdxts *>(w);
            QVERIFY(dialog);
            // A single send addresses the selected row, as phone;name.
            QCOMPARE(dialog->lbRecipient->text(), QString("要发送给:13800000001;张三"));
            dialog->Memo1->setPlainText("您好");
            QTest::mouseClick(dialog->btnOk, Qt::LeftButton);
        });
        QTest::mouseClick(list.btnSms, Qt::LeftButton);
        // The first four rows: 0000 and 粤B01 have no phone, 2002 fails.
        OnNextModal([](QWidget *w) {
            auto *dialog = qobject_cast<TFormdxts *>(w);
            QVERIFY(dialog);
            dialog->Memo1->setPlainText("周末八折");
            dialog->edCount->setText("4");
            QTest::mouseClick(dialog->btnOk, Qt::LeftButton);
        });
        QTest::mouseClick(list.btnBatchSms, Qt::LeftButton);
        // Global SMS state is reset before the comparisons, so a failing check cannot leave it set
        // for other tests.
        SmsReady = false;
        SmsSend = {};
        // 1001 appears twice, once for the single send and once for the batch. In the batch, 0000
        // and 粤B01 have no phone and cause no call.
        QCOMPARE(sent, (QStringList{"13800000001", "13800000001", "13800000002"}));
        QCOMPARE(home.messages.texts, (QStringList{"发送成功！", "发送完成！\n成功1条，失败1条"}));
        QCOMPARE(list.pnFailures->mmFailures->toPlainText(),
                 QString("以下客户短息没有发送成功：\n2002;李粤B;13800000002;+CMS ERROR: 500"));
        // A failed batch send reveals the failures panel.
        QVERIFY(!list.pnFailures->isHidden());
    }
};

QTEST_MAIN(TestMemberList)
#include "tst_fykgl.moc"
