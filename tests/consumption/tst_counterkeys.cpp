// The counter by keyboard alone: the three everyday tasks played key by key from the card number
// to the cleared screen, counted, and their stored results checked. A question answered (Yes by
// Enter, No by Esc) counts as one key.
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QDialog>
#include <QLineEdit>
#include <QtTest>

#include "consumption/fykh.h"
#include "consumption/xzxh.h"
#include "support/counter.h"
#include "support/testenv.h"
#include "ui/entry.h"

namespace {
struct KeyHome : TestHome {
    KeyHome() {
        MakeCounterShop(db());
        TestMember m;
        m.balance = 500;
        MakeMember(db(), m);
        db().Exec("insert into fy_ygb(ygxm,pyzjh) values('王师傅','WSF'),('李工','LG')");
    }
};

// Plays `keys` on the consumption screen from its lookup box and waits for the cleared screen.
// Returns the keys played plus the questions answered.
int PlayTask(KeyHome &home, KeyPlayer &keys) {
    TFormfykh w;
    w.show();
    if (!QTest::qWaitForWindowActive(&w)) return -1;
    w.edLookup->setFocus();
    keys.Play();
    if (!QTest::qWaitFor([&] { return keys.Done(); }, 20000)) {
        qWarning() << "keys not done:" << home.messages.texts;
        return -1;
    }
    if (!QTest::qWaitFor([&] { return w.Field("fykh")->text().isEmpty(); }, 5000)) {
        qWarning() << "not cleared:" << home.messages.texts << QApplication::activeModalWidget();
        return -1;
    }
    return keys.Count() + int(home.messages.kinds.count(MessageKind::Question));
}

QString SummaryOf(Tdbhouse &db) {
    return db.Scalar("select ssje||' '||fkfs||' '||xsje||' '||ckje from fy_xhhzb").toString();
}
}  // namespace

class TestCounterKeys : public QObject {
    Q_OBJECT
  private slots:
    // Card number, Enter, F2, the item's initials, Enter, Enter to the employee, the employee's
    // initials, Enter to settle, Enter on the stored-value tab, Yes, and No to the voucher.
    void oneItemStoredValueSale() {
        KeyHome home;
        home.messages.Answer("您确定要采用", true);
        home.messages.Answer("打印消费单", false);
        KeyPlayer keys;
        keys.Type("1001").Key(Qt::Key_Return).Key(Qt::Key_F2).Await("消费信息");
        keys.Type("dl").Key(Qt::Key_Return).Key(Qt::Key_Return);
        keys.Type("w").Key(Qt::Key_Return).Await("收费窗体");
        keys.Key(Qt::Key_Return);
        const int count = PlayTask(home, keys);
        qInfo("keys: %d", count);
        QVERIFY2(count > 0 && count <= 16, qPrintable(QString::number(count)));
        QCOMPARE(SummaryOf(home.db()), QStringLiteral("135.0 储值卡 0.0 135.0"));
        QCOMPARE(home.db().Scalar("select ygxm from fy_xhmxb").toString(), QStringLiteral("王师傅"));
        QCOMPARE(home.db().Scalar("select kxhje from fy_khkhb where fykh='1001'").toDouble(), 365.0);
    }

    // Two items paid 131 in cash and 100 from the card: Alt+5 brings the combined tab.
    void twoItemCombinedSale() {
        KeyHome home;
        home.messages.Answer("您确定要采用", true);
        home.messages.Answer("打印消费单", false);
        KeyPlayer keys;
        keys.Type("1001").Key(Qt::Key_Return).Key(Qt::Key_F2).Await("消费信息");
        keys.Type("dl").Key(Qt::Key_Return).Type("cl").Key(Qt::Key_Return).Key(Qt::Key_Return);
        keys.Type("w").Key(Qt::Key_Return).Await("收费窗体");
        keys.Key(Qt::Key_5, Qt::AltModifier).Type("131").Key(Qt::Key_Return).Type("100");
        keys.Key(Qt::Key_Return).Key(Qt::Key_Return).Key(Qt::Key_Return);
        const int count = PlayTask(home, keys);
        qInfo("keys: %d", count);
        QVERIFY2(count > 0 && count <= 30, qPrintable(QString::number(count)));
        QCOMPARE(SummaryOf(home.db()), QStringLiteral("231.0 联合结帐 131.0 100.0"));
        QCOMPARE(home.db().Scalar("select kxhje from fy_khkhb where fykh='1001'").toDouble(), 400.0);
    }

    // In a real window the completer's popup takes the keys: Enter there takes the name offered
    // and goes on as Enter in the box, and the typed initials are never added as a name.
    void employeeByInitialsThroughThePopup() {
        KeyHome home;
        QDialog dialog;
        auto *box = new QComboBox(&dialog);
        box->setEditable(true);
        FillEmployees(home.db(), box);
        bool settled = false;
        ChainEnter({box}, [&] { settled = true; });
        dialog.show();
        box->setFocus();
        QTest::keyClicks(box->lineEdit(), "wsf");
        QTRY_VERIFY(box->completer()->popup()->isVisible());
        QTest::keyClick(box->completer()->popup(), Qt::Key_Return);
        QTRY_VERIFY(settled);
        QCOMPARE(box->currentText(), QStringLiteral("王师傅"));
        QCOMPARE(box->count(), 2);
    }

    // F4, the item through 查询, Enter twice to the employee, then as a sale (no voucher question).
    void amountReversal() {
        KeyHome home;
        home.messages.Answer("您确定要采用", true);
        KeyPlayer keys;
        keys.Type("1001").Key(Qt::Key_Return).Key(Qt::Key_F4).Await("消费冲正信息");
        keys.Type("dl").Key(Qt::Key_Return).Key(Qt::Key_Return);
        keys.Key(Qt::Key_Return).Key(Qt::Key_Return).Type("w").Key(Qt::Key_Return).Await("冲正消费窗体");
        keys.Key(Qt::Key_Return);
        const int count = PlayTask(home, keys);
        qInfo("keys: %d", count);
        QVERIFY2(count > 0 && count <= 25, qPrintable(QString::number(count)));
        QCOMPARE(SummaryOf(home.db()), QStringLiteral("-135.0 储值卡 0.0 -135.0"));
        QCOMPARE(home.db().Scalar("select kxhje from fy_khkhb where fykh='1001'").toDouble(), 635.0);
    }
};

QTEST_MAIN(TestCounterKeys)
#include "tst_counterkeys.moc"
