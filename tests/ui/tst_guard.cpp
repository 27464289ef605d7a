/*
 * Checks that exceptions thrown from Qt slots become error messages rather than ending the
 * program, under the GuardedApplication that main creates. One test throws a database error and
 * then a plain runtime error from a button's click handler. The other breaks the table a top-up
 * receipt reads and clicks the receipt button.
 */
#include <QPushButton>
#include <QtTest>

#include "data/dbware.h"
#include "settlement/jffs.h"
#include "support/testenv.h"
#include "ui/guardedapplication.h"

// Runs under the program's own application object, so exceptions take the path they take there.
class TestGuard : public QObject {
    Q_OBJECT
  private slots:
    void exceptionFromAHandlerIsShownAndTheProgramGoesOn() {
        TestHome home;
        QPushButton button;
        int clicks = 0;
        connect(&button, &QPushButton::clicked, this, [&] {
            // The first click throws a DbError and the second any other std exception. Each must
            // produce one message, and the handler must keep receiving clicks.
            if (++clicks == 1) throw DbError("会员续费", "select 1", "database is locked");
            throw std::runtime_error("bad index");
        });
        button.show();
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(home.messages.kinds, QList<MessageKind>{MessageKind::Error});
        // A DbError is shown as its operation name with the not-saved notice, followed on a new
        // line by the database's own message.
        QCOMPARE(home.messages.Last(), QStringLiteral("会员续费失败，数据未保存。\ndatabase is locked"));
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(clicks, 2);
        // Other exceptions show their what() text after a generic program-error prefix.
        QCOMPARE(home.messages.Last(), QStringLiteral("程序错误：bad index"));
    }

    // The top-up receipt asks for the next serial; a failing lookup used to end the program.
    void receiptWhoseSerialLookupFailsShowsTheError() {
        TestHome home;
        // Renaming the table makes the receipt's serial lookup fail with a database error.
        home.db().Exec("alter table fy_czb rename to fy_czb_gone");
        TFormjffs w(SettlementKind::StoredValueTopUp);
        w.SetMember("1001", "张三");
        w.SetDueAll(100);
        w.show();
        QTest::mouseClick(w.btnReceipt, Qt::LeftButton);
        QCOMPARE(home.messages.kinds.value(0), MessageKind::Error);
        QVERIFY2(home.messages.Last().contains("fy_czb"), qPrintable(home.messages.Last()));
        // The settlement window stays open after the error is shown.
        QVERIFY(w.isVisible());
    }
};

int main(int argc, char **argv) {
    // A plain QApplication is not used here, so exceptions leaving slots go through
    // GuardedApplication's handling.
    GuardedApplication app(argc, argv);
    TestGuard test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_guard.moc"
