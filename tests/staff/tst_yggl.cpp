/*
 * Tests employee records: SaveEmployee on its own, then the employee window driving its entry
 * dialog. SaveEmployee matches employees by name. A blank name throws EntryError, a new name is
 * inserted, and a known name has its other fields replaced. The window test builds on its own
 * earlier steps. An add leaves one row, a rename adds a second, a plain change edits the first,
 * and a delete leaves only 李四二.
 */
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

#include "staff/xzyg.h"
#include "staff/yggl.h"
#include "support/testenv.h"
#include "ui/entry.h"
#include "ui/grid.h"

class TestEmployees : public QObject {
    Q_OBJECT
  private slots:
    // The second save of 张三 reports Updated and replaces phone, address and remark, so only one
    // row exists afterwards.
    void employeesAreUniqueByName() {
        TestHome home;
        Tdbhouse &db = home.db();
        try {
            // An empty record has no name, so SaveEmployee must throw before anything is written.
            SaveEmployee(db, {});
            QFAIL("saved without a name");
        } catch (const EntryError &e) {
            QCOMPARE(e.text, QStringLiteral("员工姓名不能为空！"));
        }
        // The initials field is empty here, yet the stored pyzjh reads zs, so a save works out
        // initials from the name when none are given.
        QCOMPARE(SaveEmployee(db, {"张三", "138", "东街1号", "", ""}), SaveOutcome::Inserted);
        // The fifth field is the initials; passing xx is how the test shows that an update keeps
        // the stored zs.
        QCOMPARE(SaveEmployee(db, {"张三", "139", "西街2号", "夜班", "xx"}), SaveOutcome::Updated);
        TQuery q(db, QStringLiteral("e"));
        q.Open("select * from fy_ygb");
        QCOMPARE(q.RecordCount(), 1);
        QCOMPARE(q.AsString("lxdh"), QStringLiteral("139"));
        QCOMPARE(q.AsString("lxdz"), QStringLiteral("西街2号"));
        QCOMPARE(q.AsString("bzsm"), QStringLiteral("夜班"));
        QCOMPARE(q.AsString("pyzjh"), QStringLiteral("zs"));  // never changed by a save
    }

    // Fields of only spaces count as empty: a name of spaces is rejected, and initials of spaces
    // are replaced by ones made from the name (王五 gives ww).
    void blankNameOrInitialsCountAsEmpty() {
        TestHome home;
        Tdbhouse &db = home.db();
        try {
            SaveEmployee(db, {"   ", "138", "", "", ""});
            QFAIL("saved a name of spaces");
        } catch (const EntryError &e) {
            QCOMPARE(e.text, QStringLiteral("员工姓名不能为空！"));
        }
        // The rejected save leaves no row behind.
        QCOMPARE(CountRows(db, "select * from fy_ygb"), 0);
        SaveEmployee(db, {"王五", "", "", "", "  "});
        QCOMPARE(db.Scalar("select pyzjh from fy_ygb").toString(), QStringLiteral("ww"));
    }

    void windowAddsChangesRenamesAndDeletes() {
        TestHome home;
        TFormyggl window;
        window.show();
        // The handler is registered before the click that opens the modal dialog and runs on that
        // dialog.
        OnNextModalThenClose([](QWidget *w) {
            auto *dlg = qobject_cast<TFormxzyg *>(w);
            dlg->ygxm->setText(QStringLiteral("李四"));
            dlg->ygxm->setFocus();
            QTest::keyClick(dlg->ygxm, Qt::Key_Return);  // Enter moves on and fills the initials
            QCOMPARE(dlg->pyzjh->text(), QStringLiteral("ls"));
            dlg->lxdh->setText("135");
            Click(dlg->btnSave);
            QVERIFY(dlg->isVisible());  // stays open for the next employee
            QVERIFY(dlg->ygxm->text().isEmpty());
            Click(dlg->btnBack);
        });
        // One save in the add dialog yields exactly one grid row.
        Click(window.btnAdd);
        QCOMPARE(window.grid->model()->rowCount(), 1);

        // Modify opens the dialog on the current row, filled with its saved phone 135.
        OnNextModalThenClose([](QWidget *w) {
            auto *dlg = qobject_cast<TFormxzyg *>(w);
            QCOMPARE(dlg->lxdh->text(), QStringLiteral("135"));
            // Saves match by name, so a changed name is stored as another employee rather than
            // renaming this one.
            dlg->ygxm->setText(QStringLiteral("李四二"));
            Click(dlg->btnSave);
            Click(dlg->btnBack);
        });
        Click(window.btnModify);
        QCOMPARE(window.grid->model()->rowCount(), 2);  // the renamed one is a new employee

        // No Back click here: the helper closes the dialog once the handler returns.
        OnNextModalThenClose([](QWidget *w) {
            auto *dlg = qobject_cast<TFormxzyg *>(w);
            dlg->lxdz->setText(QStringLiteral("南街"));
            Click(dlg->btnSave);
        });
        Click(window.btnModify);
        // This is the only message of the whole test, so the two inserts saved silently and only
        // the update reported 修改成功！.
        QCOMPARE(home.messages.texts, QStringList{"修改成功！"});
        QCOMPARE(home.db().Scalar("select lxdz from fy_ygb where ygxm='李四'").toString(),
                 QStringLiteral("南街"));

        // Delete asks for confirmation first; afterwards the one remaining name is 李四二, so the
        // current row 李四 was removed.
        Click(window.btnDelete);
        QCOMPARE(home.messages.Last(), QStringLiteral("您确定要删除此条记录吗？"));
        QCOMPARE(home.db().Scalar("select ygxm from fy_ygb").toString(), QStringLiteral("李四二"));
    }

  private:
    // A real mouse click, so the button's clicked signal fires as it would for a user.
    static void Click(QPushButton *b) { QTest::mouseClick(b, Qt::LeftButton); }
};

QTEST_MAIN(TestEmployees)
#include "tst_yggl.moc"
