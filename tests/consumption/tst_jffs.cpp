/*
 * Tests how typed settlement entries become payments, how the payment row and its serial are
 * written, and how the settlement windows behave. PaymentFromEntry turns a SettlementEntry into a
 * Payment, or refuses it with an error message. RunSettlement then writes one fy_sffsb row and
 * hands the Payment to the operation callback. MarkSerial is the callback most tests use: it
 * copies the serial into fy_czb, so a test can check that the operation saw the same serial as the
 * payment row. The window tests drive the TFormjffs variants through TestHome, which supplies the
 * database, the date, the operator and the scripted message answers.
 */
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

#include "consumption/jffs.h"
#include "consumption/jffs1.h"
#include "consumption/jffs2.h"
#include "consumption/jffsbk.h"
#include "consumption/jffsxh.h"
#include "consumption/jffsxhtk.h"
#include "support/testenv.h"

Q_DECLARE_METATYPE(SettlementKind)
Q_DECLARE_METATYPE(PayMethod)

namespace {
using Row = QVariantList;  // sffs, sfje, xsje, czkxhje, xykxhje, djjxhje, bz

// Reads the single payment row, optionally returning its serial through jylsh. If there is not
// exactly one row, it returns a one-element row holding the count, so the QCOMPARE fails and shows
// how many rows there were.
Row PaymentRow(Tdbhouse &db, QString *jylsh = nullptr) {
    TQuery q(db, "row");
    q.Open("select * from fy_sffsb");
    if (q.RecordCount() != 1) return {QStringLiteral("rows: %1").arg(q.RecordCount())};
    if (jylsh) *jylsh = q.AsString("jylsh");
    Row r;
    for (const char *f : {"sffs", "sfje", "xsje", "czkxhje", "xykxhje", "djjxhje", "bz"}) {
        const QVariant v = q.Field(f);
        // Strings and nulls are kept as they are, and every other value becomes a double, so an
        // integer-typed 30 in the table compares equal to the 30.0 in the data rows.
        r << (v.isNull() ? QVariant() : v.typeId() == QMetaType::QString ? v : QVariant(v.toDouble()));
    }
    return r;
}

int PaymentRows(Tdbhouse &db) {
    return db.Scalar("select count(*) from fy_sffsb").toInt();
}

// An operation that leaves a trace of the serial it was given.
void MarkSerial(Tdbhouse &db, const Payment &p) {
    // The card number, method name and amount go in alongside the serial. In
    // failureInTheOperationLeavesNothing this insert must be rolled back together with the payment
    // row.
    db.Exec("insert into fy_czb(jylsh,fykh,fkfs,ckje) values(:j,:k,:f,:a)",
            {{"j", p.jylsh}, {"k", p.fykh}, {"f", p.sffs}, {"a", p.sfje}});
}
}  // namespace

class TestSettlement : public QObject {
    Q_OBJECT
  private slots:
    // Every row pads typed to six entries. The serial prefix follows the kind: XH for consumption
    // and reversal, CZ for stored-value top-up, CS for count top-up and BK for card issue. bz is
    // 消费 for consumption and reversal and 充值 otherwise. A single method fills only its own amount
    // column and leaves the others null, while Combined fills all of them.
    void paymentRow_data() {
        QTest::addColumn<SettlementKind>("kind");
        QTest::addColumn<PayMethod>("method");
        QTest::addColumn<QStringList>("typed");  // due, cash, stored, credit, voucher parts, mobile
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<Row>("row");
        const QVariant null;
        using K = SettlementKind;
        using M = PayMethod;
        QTest::newRow("cash consumption") << K::Consumption << M::Cash << QStringList{"88.5"} << "XH"
                                          << Row{"现金", 88.5, 88.5, null, null, null, "消费"};
        QTest::newRow("stored value") << K::Consumption << M::StoredValue << QStringList{"30"} << "XH"
                                      << Row{"储值卡", 30.0, null, 30.0, null, null, "消费"};
        QTest::newRow("credit card top-up") << K::StoredValueTopUp << M::CreditCard << QStringList{"100"}
                                            << "CZ" << Row{"信用卡", 100.0, null, null, 100.0, null, "充值"};
        QTest::newRow("voucher count top-up") << K::CountTopUp << M::Voucher << QStringList{"60"} << "CS"
                                              << Row{"代金卷", 60.0, null, null, null, 60.0, "充值"};
        // The parts need not add up to the due amount: 50 + 30 is not 100, yet the row is written.
        // The empty stored and voucher parts are stored as 0, not null.
        QTest::newRow("combined, empty parts 0")
            << K::Consumption << M::Combined << QStringList{"100", "50", "", "30", ""} << "XH"
            << Row{"联合结帐", 100.0, 50.0, 0.0, 30.0, 0.0, "消费"};
        // On card issue the typed stored-value part of 60 is written as 0, while the cash part of
        // 40 is kept.
        QTest::newRow("combined issue, stored part 0")
            << K::CardIssue << M::Combined << QStringList{"100", "40", "60", "", ""} << "BK"
            << Row{"联合结帐", 100.0, 40.0, 0.0, 0.0, 0.0, "充值"};
        // A mobile payment is recorded under the chosen mobile method's name, and its amount goes
        // to xsje, as cash does.
        QTest::newRow("wechat") << K::CardIssue << M::Mobile << QStringList{"200", "", "", "", "", "微信"}
                                << "BK" << Row{"微信", 200.0, 200.0, null, null, null, "充值"};
        QTest::newRow("alipay") << K::Consumption << M::Mobile
                                << QStringList{"12.3", "", "", "", "", "支付宝"} << "XH"
                                << Row{"支付宝", 12.3, 12.3, null, null, null, "消费"};
        // A reversal negates each amount: 100 → -100, 40 → -40 and 60 → -60, while the empty parts
        // stay 0. It keeps the consumption prefix and bz.
        QTest::newRow("reversal negates")
            << K::Reversal << M::Combined << QStringList{"100", "40", "60", "", ""} << "XH"
            << Row{"联合结帐", -100.0, -40.0, -60.0, 0.0, 0.0, "消费"};
    }
    void paymentRow() {
        QFETCH(SettlementKind, kind);
        QFETCH(PayMethod, method);
        QFETCH(QStringList, typed);
        QFETCH(QString, prefix);
        QFETCH(Row, row);
        TestHome home;
        while (typed.size() < 6) typed << QString();
        const SettlementEntry entry{method, typed[0], typed[1], typed[2], typed[3], typed[4], typed[5]};
        Payment p;
        QString error;
        QVERIFY(PaymentFromEntry(kind, entry, &p, &error));
        // The card number is not part of the typed entry, so it is set here before the operation
        // writes it to fy_czb.
        p.fykh = "1001";
        RunSettlement(home.db(), kind, p, MarkSerial);
        QString jylsh;
        QCOMPARE(PaymentRow(home.db(), &jylsh), row);
        // Every kind expects the same first serial of the test day, and only the prefix differs.
        QCOMPARE(jylsh, prefix + "2603150010001");
        QCOMPARE(home.db().Scalar("select jylsh from fy_czb").toString(), jylsh);  // the operation's serial
        // The date and operator come from the test environment, not from the Payment.
        QCOMPARE(home.db().Scalar("select drq||' '||czy from fy_sffsb").toString(),
                 QStringLiteral("2026-03-15 admin"));
    }

    // Each refusal message names the field and echoes the text as typed. An empty due amount is
    // refused too. The bound is one billion in absolute value, and 999999999.99 is the largest
    // amount shown to be accepted.
    void amountsThatAreNotNumbersAreRefused() {
        Payment p;
        QString error;
        auto entry = [](PayMethod m, const QString &due, const QString &cash = {}) {
            SettlementEntry e;
            e.method = m;
            e.due = due;
            e.cashPart = cash;
            return e;
        };
        QVERIFY(!PaymentFromEntry(SettlementKind::Consumption, entry(PayMethod::Cash, "12a"), &p, &error));
        QCOMPARE(error, QStringLiteral("应收金额不是有效的金额：12a"));
        // With Combined the cash part is parsed as well, and "1.2.3" fails even though the due
        // amount is valid.
        QVERIFY(!PaymentFromEntry(SettlementKind::Consumption, entry(PayMethod::Combined, "10", "1.2.3"), &p,
                                  &error));
        QCOMPARE(error, QStringLiteral("现金付款不是有效的金额：1.2.3"));
        QVERIFY(!PaymentFromEntry(SettlementKind::Consumption, entry(PayMethod::Cash, ""), &p, &error));
        // A billion is no sale: amounts in words go wrong from ten digits.
        QVERIFY(
            !PaymentFromEntry(SettlementKind::Consumption, entry(PayMethod::Cash, "1000000000"), &p, &error));
        QCOMPARE(error, QStringLiteral("应收金额不能达到十亿元！"));
        // The limit applies to negative amounts too: -1000000000 as the cash part is refused.
        QVERIFY(!PaymentFromEntry(SettlementKind::Consumption,
                                  entry(PayMethod::Combined, "10", "-1000000000"), &p, &error));
        QCOMPARE(error, QStringLiteral("现金付款不能达到十亿元！"));
        QVERIFY(PaymentFromEntry(SettlementKind::Consumption, entry(PayMethod::Cash, "999999999.99"), &p,
                                 &error));
    }

    // Each amount carries a floating-point error. For example, 9 × 0.95 × 10 gives
    // 85.49999999999999, 0.1 + 0.2 gives 0.30000000000000004, and 100 × 1.1 − 110 leaves a tiny
    // nonzero remainder instead of 0. The stored values must still match the cent amounts exactly.
    // No operation is passed, so only the payment row is written.
    void paymentAmountsAreWrittenInCents() {
        TestHome home;
        Payment p;
        p.method = PayMethod::Combined;
        p.sffs = QStringLiteral("联合结帐");
        p.sfje = 9 * 0.95 * 10;
        p.xsje = 100.3 - 50.1;
        p.czkxhje = 0.1 + 0.2;
        p.xykxhje = 100 * 1.1 - 110;
        p.djjxhje = 100 * 1.1;
        p.bz = QStringLiteral("消费");
        RunSettlement(home.db(), SettlementKind::Consumption, p, {});
        TQuery q(home.db(), "row");
        q.Open("select * from fy_sffsb");
        QCOMPARE(Exact(q.AsFloat("sfje")), Exact(85.5));
        QCOMPARE(Exact(q.AsFloat("xsje")), Exact(50.2));
        QCOMPARE(Exact(q.AsFloat("czkxhje")), Exact(0.3));
        QCOMPARE(Exact(q.AsFloat("xykxhje")), Exact(0));
        QCOMPARE(Exact(q.AsFloat("djjxhje")), Exact(110));
    }

    // The wording depends on both kind and method: a reversal says 冲正, and the mobile wording
    // differs for each kind. The due amount appears exactly as typed.
    void questions_data() {
        QTest::addColumn<SettlementKind>("kind");
        QTest::addColumn<PayMethod>("method");
        QTest::addColumn<QString>("mobile");
        QTest::addColumn<QString>("question");
        using K = SettlementKind;
        using M = PayMethod;
        QTest::newRow("cash") << K::CardIssue << M::Cash << ""
                              << "您确定要采用现金收费方式收费：8.50元吗？";
        QTest::newRow("reversal voucher") << K::Reversal << M::Voucher << ""
                                          << "您确定要采用代金卷卡收费方式冲正：8.50元吗？";
        QTest::newRow("reversal combined") << K::Reversal << M::Combined << ""
                                           << "您确定要采用联合结帐收费方式冲正：8.50元吗？";
        QTest::newRow("issue mobile") << K::CardIssue << M::Mobile << "微信"
                                      << "您确定要采用：微信支付8.50元吗？";
        QTest::newRow("top-up mobile") << K::StoredValueTopUp << M::Mobile << "支付宝"
                                       << "您确定要采用支付宝收费方式收:8.50元吗？";
        QTest::newRow("count mobile") << K::CountTopUp << M::Mobile << "微信"
                                      << "您确定要采用：微信收费：8.50元吗？";
        QTest::newRow("consumption mobile") << K::Consumption << M::Mobile << "微信"
                                            << "您确定要采用微信收费方式收费：8.50元吗？";
    }
    void questions() {
        QFETCH(SettlementKind, kind);
        QFETCH(PayMethod, method);
        QFETCH(QString, mobile);
        QFETCH(QString, question);
        TFormjffs w(kind);
        SettlementEntry e;
        e.method = method;
        e.due = "8.50";  // as typed
        e.mobileMethod = mobile;
        QCOMPARE(w.Question(e), question);
    }

    // Tab indexes follow int(PayMethod), which is why int(PayMethod::StoredValue) picks the
    // stored-value tab and tab 5 is the mobile tab. Each variant starts on its own method and
    // captions that tab in its own way.
    void variantsOpenOnTheirTabs() {
        TFormjffsbk bk;
        TFormjffs1 count;
        TFormjffsxh xh;
        TFormjffsxhtk tk;
        QCOMPARE(bk.Method(), PayMethod::Cash);
        QVERIFY(!bk.PageControl1->isTabVisible(int(PayMethod::StoredValue)));
        QVERIFY(!bk.btnReceipt->isVisibleTo(&bk));
        QCOMPARE(count.Method(), PayMethod::Mobile);
        QVERIFY(count.btnReceipt->isVisibleTo(&count));
        QCOMPARE(xh.Method(), PayMethod::StoredValue);
        QCOMPARE(xh.PageControl1->tabText(5), QStringLiteral("微信支付宝"));
        QCOMPARE(tk.PageControl1->tabText(5), QStringLiteral("微信或支付宝"));
        QCOMPARE(tk.windowTitle(), QStringLiteral("冲正消费窗体"));
        // The stored-value tab hides its received field, so no change is worked out there.
        QVERIFY(!xh.Fields(PayMethod::StoredValue).received->isVisibleTo(&xh));
    }

    // Change is received minus due, recomputed as the user types: 100 − 88.5 = 11.5. Text that
    // does not parse keeps the last result. After the due is set to 88 and 80 is received, the
    // result is −8, shown unclamped.
    void changeDisplay() {
        TestHome home;
        TFormjffs2 w;
        w.SetDueAll("88.5");
        w.show();
        QLineEdit *received = w.Fields(PayMethod::Cash).received;
        QLineEdit *change = w.Fields(PayMethod::Cash).change;
        QTest::keyClicks(received, "100");
        QCOMPARE(change->text(), QStringLiteral("11.5"));
        QTest::keyClicks(received, "..");  // "100.." is not a number: the change stays
        QCOMPARE(change->text(), QStringLiteral("11.5"));
        received->clear();
        w.Fields(PayMethod::Cash).due->setText("88");
        QTest::keyClicks(received, "80");
        QCOMPARE(change->text(), QStringLiteral("-8"));
    }

    // Selecting a tab again refills the cash due with the amount to settle (45, replacing the
    // typed 1) and clears received. The mobile selector moved to index 1 is back on 微信.
    void tabChangeRefillsTheConsumptionTab() {
        TestHome home;
        TFormjffsxh w;
        w.SetAmountToSettle("45");
        w.show();
        w.SelectMethod(PayMethod::Cash);
        const auto &cash = w.Fields(PayMethod::Cash);
        cash.due->setText("1");
        cash.received->setText("50");
        w.SelectMethod(PayMethod::Mobile);
        w.zffs->setCurrentIndex(1);
        w.SelectMethod(PayMethod::Cash);
        QCOMPARE(cash.due->text(), QStringLiteral("45"));
        QVERIFY(cash.received->text().isEmpty());
        w.SelectMethod(PayMethod::Mobile);
        QCOMPARE(w.zffs->currentText(), QStringLiteral("微信"));
    }

    // A No answer to the question writes nothing and keeps the window open. A Yes writes the row
    // and the operation, and only then asks about printing. The printer callback runs, and the
    // window closes as confirmed. The due of 45 appears without decimals in the question.
    void confirmWritesOnceAndReportsAfterCommit() {
        TestHome home;
        TFormjffsxh w;
        w.SetMember("1001", "张三");
        w.SetAmountToSettle("45");
        bool askedToPrint = false;
        w.SetOperation(MarkSerial);
        w.SetVoucherPrinter([&](const Payment &) { askedToPrint = true; });
        w.show();
        home.messages.Answer(false);  // the question: No writes nothing and keeps the window
        Click(w.btnOk);
        // The question is built from the stored-value tab, where the window opened, and uses the
        // amount set by SetAmountToSettle.
        QCOMPARE(home.messages.Last(), QStringLiteral("您确定要采用储值卡收费方式收费：45元吗？"));
        QCOMPARE(PaymentRows(home.db()), 0);
        QVERIFY(w.isVisible());
        QVERIFY(!w.Confirmed());
        home.messages.Answer(true);
        home.messages.Answer(true);  // print the voucher
        Click(w.btnOk);
        QVERIFY(w.Confirmed());
        QVERIFY(!w.isVisible());
        QVERIFY(askedToPrint);
        QCOMPARE(home.messages.Last(), QStringLiteral("消费成功，您确定要打印消费单吗？"));
        QCOMPARE(w.LastPayment().jylsh, QStringLiteral("XH2603150010001"));
        QCOMPARE(home.db().Scalar("select fykh||fyxm from fy_sffsb").toString(), QStringLiteral("1001张三"));
        QCOMPARE(home.db().Scalar("select jylsh from fy_czb").toString(), w.LastPayment().jylsh);
    }

    // Back rejects the dialog without asking anything, writing anything or calling the operation.
    void backWritesNothing() {
        TestHome home;
        TFormjffsbk w;
        w.SetAmountToSettle("100");
        w.SetOperation(MarkSerial);
        w.show();
        Click(w.btnBack);
        QVERIFY(!w.Confirmed());
        QCOMPARE(w.result(), int(QDialog::Rejected));
        QCOMPARE(PaymentRows(home.db()), 0);
        QVERIFY(home.messages.texts.isEmpty());
    }

    // The operation fails after its own insert. The error text from the database is shown as an
    // error, and neither fy_sffsb nor fy_czb keeps a row. The payment row and the operation
    // therefore commit or roll back together, and the window stays open unconfirmed.
    void failureInTheOperationLeavesNothing() {
        TestHome home;
        TFormjffs2 w;
        w.SetDueAll("100");
        w.SetOperation([](Tdbhouse &db, const Payment &p) {
            MarkSerial(db, p);
            db.Exec("update no_such_table set x=1");
        });
        w.show();
        Click(w.btnOk);
        QCOMPARE(home.messages.kinds.last(), MessageKind::Error);
        QVERIFY(home.messages.Last().contains("no_such_table"));
        QVERIFY(w.isVisible());
        QVERIFY(!w.Confirmed());
        QCOMPARE(PaymentRows(home.db()), 0);
        QCOMPARE(home.db().Scalar("select count(*) from fy_czb").toInt(), 0);
    }

    // These checks run before the confirmation question. Only the two refusal messages appear,
    // both as plain messages, and no payment is written.
    void refusalsBeforeTheQuestion() {
        TestHome home;
        TFormjffs1 w;
        w.SetDueAll("100");
        w.show();
        // This window opens on the mobile tab (see variantsOpenOnTheirTabs), so clearing the
        // selector leaves no mobile method.
        w.zffs->setCurrentIndex(-1);
        Click(w.btnOk);
        QCOMPARE(home.messages.texts, QStringList{"支付方式不能为空！"});
        w.SelectMethod(PayMethod::Cash);
        w.Fields(PayMethod::Cash).due->setText("1-0");
        Click(w.btnOk);
        QCOMPARE(home.messages.Last(), QStringLiteral("应收金额不是有效的金额：1-0"));
        QCOMPARE(home.messages.kinds, (QList<MessageKind>{MessageKind::Plain, MessageKind::Plain}));
        QCOMPARE(PaymentRows(home.db()), 0);
        QVERIFY(w.isVisible());
    }

    // On the reversal window, the untouched credit part is shown as 0 once OK is pressed. The
    // stored part of 60 is kept and negated, unlike on card issue.
    void combinedEmptyPartsBecomeZeroOnScreen() {
        TestHome home;
        TFormjffsxhtk w;
        w.SetAmountToSettle("100");
        w.show();
        w.SelectMethod(PayMethod::Combined);
        w.cashPart->setText("40");
        w.storedPart->setText("60");
        Click(w.btnOk);
        QCOMPARE(home.messages.Last(), QStringLiteral("您确定要采用联合结帐收费方式冲正：100元吗？"));
        QCOMPARE(w.creditPart->text(), QStringLiteral("0"));
        QCOMPARE(PaymentRow(home.db()), (Row{"联合结帐", -100.0, -40.0, -60.0, 0.0, 0.0, "消费"}));
    }
};

QTEST_MAIN(TestSettlement)
#include "tst_jffs.moc"
