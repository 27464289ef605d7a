/*
 * Tests saving, refusing, date picking and deleting of member events in fy_fydqtsxmb, both through
 * SaveMemberEvent and DeleteMemberEvent directly and through the TFormxzsj dialogs. Each test
 * starts its own TestHome, whose messages record the shown texts and hand out queued answers.
 * RefusalOf runs a block and returns the refusal it raised, with its text and field. Event builds
 * input for a card with the member name fixed, and EventField reads back one column of the event
 * found by card and name.
 */
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include "reminders/xzsj.h"
#include "support/testenv.h"
#include "ui/Pickdate.h"

namespace {
MemberEventInput Event(const QString &fykh, const QString &sjmc, const QString &dqrq,
                       const QString &bzsm = {}) {
    // Every event built here belongs to 张三; the remark is optional.
    return {fykh, QStringLiteral("张三"), sjmc, dqrq, bzsm};
}

QString EventField(Tdbhouse &db, const QString &fykh, const QString &sjmc, const QString &field) {
    // field is pasted into the SQL as a column name, while the card and the name are bound as
    // values.
    return db
        .Scalar(QString("select %1 from fy_fydqtsxmb where fykh= :fykh and sjmc= :sjmc").arg(field),
                {{"fykh", fykh}, {"sjmc", sjmc}})
        .toString();
}
}  // namespace

class TestMemberEvents : public QObject {
    Q_OBJECT
  private slots:
    void saveInsertsOnceThenUpdatesByCardAndName() {
        TestHome home;
        Tdbhouse &db = home.db();
        // A first save inserts and returns true. The row gets the pinyin initials of the name in
        // pyzjh, the member's name, and sfcl 否.
        QVERIFY(SaveMemberEvent(db, Event("1001", "保险到期", "2026-04-01", "交强险")));
        QCOMPARE(EventField(db, "1001", "保险到期", "pyzjh"), QString("bxdq"));
        QCOMPARE(EventField(db, "1001", "保险到期", "fyxm"), QString("张三"));
        QCOMPARE(EventField(db, "1001", "保险到期", "sfcl"), QString("否"));

        // Confirmed in the reminders, then given a new date: stays confirmed.
        db.Exec("update fy_fydqtsxmb set sfcl='是'");
        bool inserted = true;
        // RefusalOf yields an empty text when nothing was refused.
        QVERIFY(RefusalOf([&] {
                    inserted = SaveMemberEvent(db, Event("1001", "保险到期", "2027-4-1", "商业险"));
                }).text.isEmpty());
        // Same card and same name, so the save updates and returns false.
        QVERIFY(!inserted);
        QCOMPARE(CountRows(db, "select * from fy_fydqtsxmb"), 1);
        // "2027-4-1" is stored padded as "2027-04-01", the remark is replaced, and sfcl keeps the
        // 是 it had.
        QCOMPARE(EventField(db, "1001", "保险到期", "dqrq"), QString("2027-04-01"));
        QCOMPARE(EventField(db, "1001", "保险到期", "bzsm"), QString("商业险"));
        QCOMPARE(EventField(db, "1001", "保险到期", "sfcl"), QString("是"));

        // The same name on another card, and another name on the same card, are events of their own.
        QVERIFY(SaveMemberEvent(db, Event("1002", "保险到期", "2026-05-01")));
        QVERIFY(SaveMemberEvent(db, Event("1001", "年检", "2026-06-01")));
        // Three rows, but EventNames gives each name once, so two names.
        QCOMPARE(CountRows(db, "select * from fy_fydqtsxmb"), 3);
        QCOMPARE(EventNames(db), (QStringList{"保险到期", "年检"}));
    }

    void refusalsWriteNothing_data() {
        QTest::addColumn<QString>("fykh");
        QTest::addColumn<QString>("sjmc");
        QTest::addColumn<QString>("dqrq");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("field");
        // Each row pairs an input with the refusal text and the field it names. A card, name or
        // date of only spaces counts as empty, and a date that cannot be a day, such as
        // 2026-02-30, is refused like one that is no date at all.
        QTest::newRow("no card") << ""
                                 << "年检"
                                 << "2026-04-01"
                                 << "会员卡号不能为空！"
                                 << "fykh";
        QTest::newRow("no date") << "1001"
                                 << "年检"
                                 << ""
                                 << "到期时间不能为空"
                                 << "dqrq";
        QTest::newRow("blank card") << "  "
                                    << "年检"
                                    << "2026-04-01"
                                    << "会员卡号不能为空！"
                                    << "fykh";
        QTest::newRow("blank date") << "1001"
                                    << "年检"
                                    << "   "
                                    << "到期时间不能为空"
                                    << "dqrq";
        QTest::newRow("no name") << "1001"
                                 << " "
                                 << "2026-04-01"
                                 << "事件名称不能为空！"
                                 << "sjmc";
        QTest::newRow("no such day") << "1001"
                                     << "年检"
                                     << "2026-02-30"
                                     << "“2026-02-30”不是有效的日期"
                                     << "dqrq";
        QTest::newRow("not a date") << "1001"
                                    << "年检"
                                    << "下周"
                                    << "“下周”不是有效的日期"
                                    << "dqrq";
    }

    void refusalsWriteNothing() {
        QFETCH(QString, fykh);
        QFETCH(QString, sjmc);
        QFETCH(QString, dqrq);
        QFETCH(QString, message);
        QFETCH(QString, field);
        TestHome home;
        // The save's result is not needed; the refusal comes through RefusalOf.
        const Refused r = RefusalOf([&] { SaveMemberEvent(home.db(), Event(fykh, sjmc, dqrq)); });
        QCOMPARE(r.text, message);
        QCOMPARE(r.field, field);
        QCOMPARE(CountRows(home.db(), "select * from fy_fydqtsxmb"), 0);
        // A refused save writes to neither table.
        QCOMPARE(CountRows(home.db(), "select * from fy_tsb"), 0);
    }

    void dialogSavesWithEnterAndOffersTheNewName() {
        TestHome home;
        SaveMemberEvent(home.db(), Event("1001", "保养", "2026-04-01"));
        {
            TFormxzsj2 dlg;
            QCOMPARE(dlg.windowTitle(), QString("新增事件"));
            // The dialog opens with today's date and no event name.
            QCOMPARE(dlg.Edit1->text(), QString("2026-03-15"));
            QCOMPARE(dlg.ComboBox1->currentText(), QString());
            dlg.SetMember("1002", "李四");
            dlg.show();
            QVERIFY(QTest::qWaitForWindowActive(&dlg));
            dlg.ComboBox1->setFocus();
            dlg.ComboBox1->lineEdit()->insert("换轮胎");  // keyClicks types Latin-1 only
            // Return in the name moves focus to the date, where the pick button shows. Return
            // there moves to the remark and hides the button. Return in the remark saves and
            // accepts.
            QTest::keyClick(dlg.ComboBox1->lineEdit(), Qt::Key_Return);
            QVERIFY(dlg.Edit1->hasFocus());
            QVERIFY(dlg.btnPick->isVisible());
            QTest::keyClick(dlg.Edit1, Qt::Key_Return);
            QVERIFY(dlg.Edit2->hasFocus());
            QVERIFY(!dlg.btnPick->isVisible());
            dlg.Edit2->insert("冬季");
            QTest::keyClick(dlg.Edit2, Qt::Key_Return);
            QCOMPARE(dlg.result(), int(QDialog::Accepted));
        }
        // Checked after the dialog's block has ended. The date left untouched is the one saved.
        QCOMPARE(EventField(home.db(), "1002", "换轮胎", "dqrq"), QString("2026-03-15"));
        QCOMPARE(EventField(home.db(), "1002", "换轮胎", "bzsm"), QString("冬季"));
        QCOMPARE(EventField(home.db(), "1002", "换轮胎", "fyxm"), QString("李四"));

        TFormxzsjxh next;
        QCOMPARE(next.windowTitle(), QString("新增事件"));
        // The next dialog's list holds the name saved earlier and the new one, with 换轮胎 second.
        QCOMPARE(next.ComboBox1->count(), 2);
        QCOMPARE(next.ComboBox1->itemText(1), QString("换轮胎"));
    }

    void dialogRefusesWithoutCardAndReturnWritesNothing() {
        TestHome home;
        TFormxzsj dlg;
        // This dialog's title reads differently from the other two.
        QCOMPARE(dlg.windowTitle(), QString("事件新增"));
        dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        dlg.ComboBox1->setEditText("年检");
        QTest::mouseClick(dlg.btnOk, Qt::LeftButton);
        // Only the refusal was shown, and the dialog stayed open.
        QCOMPARE(home.messages.texts, QStringList{"会员卡号不能为空！"});
        QVERIFY(dlg.isVisible());
        dlg.SetMember("1001", "张三");
        // Month 13 is refused and focus returns to the date.
        dlg.Edit1->setText("2026-13-01");
        QTest::mouseClick(dlg.btnOk, Qt::LeftButton);
        QCOMPARE(home.messages.Last(), QString("“2026-13-01”不是有效的日期"));
        QVERIFY(dlg.Edit1->hasFocus());
        QTest::mouseClick(dlg.btnBack, Qt::LeftButton);
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        QCOMPARE(CountRows(home.db(), "select * from fy_fydqtsxmb"), 0);
    }

    void pickerFillsTheDueDateAndMovesToTheRemark() {
        TestHome home;
        TFormxzsjxh dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        dlg.Edit1->setFocus();
        QVERIFY(dlg.btnPick->isVisible());
        // OnNextModal runs its block on the next modal widget, here the date picker. The block
        // picks 9 July 2026 and clicks OK, so the date is written as 2026-07-09 and focus moves on
        // to the remark.
        OnNextModal([](QWidget *w) {
            auto *picker = qobject_cast<TBrDateForm *>(w);
            QVERIFY(picker);
            picker->SetDate(QDate(2026, 7, 9));
            QTest::mouseClick(picker->btnOk, Qt::LeftButton);
        });
        QTest::mouseClick(dlg.btnPick, Qt::LeftButton);
        QCOMPARE(dlg.Edit1->text(), QString("2026-07-09"));
        QCOMPARE(dlg.focusWidget(), dlg.Edit2);

        // The dialog is made active and the date focused again, so the pick button shows.
        dlg.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        dlg.Edit1->setFocus();
        QVERIFY(dlg.btnPick->isVisible());
        bool cancelled = false;
        // Closing the picker instead of confirming leaves the date as it was.
        OnNextModal([&cancelled](QWidget *w) {
            QTest::mouseClick(qobject_cast<TBrDateForm *>(w)->btnClose, Qt::LeftButton);
            cancelled = true;
        });
        QTest::mouseClick(dlg.btnPick, Qt::LeftButton);
        QVERIFY(cancelled);
        QCOMPARE(dlg.Edit1->text(), QString("2026-07-09"));
    }

    void deleteAsksFirst() {
        TestHome home;
        SaveMemberEvent(home.db(), Event("1001", "年检", "2026-04-01"));
        const int iid = home.db().Scalar("select iid from fy_fydqtsxmb").toInt();
        // The queued no refuses the question, whose text contains this one. DeleteMemberEvent
        // returns false and deletes nothing.
        home.messages.Answer("删除名称为：年检", false);
        QVERIFY(!DeleteMemberEvent(home.db(), iid, "年检"));
        QCOMPARE(home.messages.Last(), QString("您确定要删除名称为：年检的记录吗？"));
        // The no was used up by the first call, so this call deletes.
        QVERIFY(DeleteMemberEvent(home.db(), iid, "年检"));
        TQuery q(home.db(), "qsjts");
        OpenMemberEvents(q, "1001");
        QVERIFY(q.IsEmpty());
        // EventNames still gives 年检 after its only event is deleted.
        QCOMPARE(EventNames(home.db()), QStringList{"年检"});
    }
};

QTEST_MAIN(TestMemberEvents)
#include "tst_xzsj.moc"
