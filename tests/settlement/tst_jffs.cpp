/*
 * Tests how typed settlement entries become payments through PaymentFromEntry and are written by
 * RunSettlement, and how the settlement windows built on TFormjffs behave. PaymentFromEntry
 * refuses bad or disallowed amounts with a message. RunSettlement checks again, gives the payment
 * a serial, runs the operation passed in with that payment, and writes the fy_sffsb row. The
 * window tests drive the same path through btnOk, with TestHome's queued answers and recorded
 * messages. MarkSerial serves as the operation: its fy_czb row shows which serial the operation
 * got and whether its write survived a failure.
 */
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QSet>
#include <QTabBar>
#include <QTabWidget>
#include <QtTest>

#include "settlement/jffs.h"
#include "settlement/jffs1.h"
#include "settlement/jffs2.h"
#include "settlement/jffsbk.h"
#include "settlement/jffsxh.h"
#include "settlement/jffsxhtk.h"
#include "support/counter.h"
#include "support/testenv.h"
#include "ui/entry.h"

// Registered so that these types can be columns of the data tables.
Q_DECLARE_METATYPE(SettlementKind)
Q_DECLARE_METATYPE(PayMethod)
Q_DECLARE_METATYPE(SettlementEntry)

namespace {
using Row = QVariantList;  // sffs, sfje, xsje, czkxhje, xykxhje, djjxhje, bz

// Reads the single fy_sffsb row. With any other count it returns a one-entry "rows: N" row, so a
// failed comparison shows the count. When asked, it also hands out the row's serial.
Row PaymentRow(Tdbhouse &db, QString *jylsh = nullptr) {
    TQuery q(db, "row");
    q.Open("select * from fy_sffsb");
    if (q.RecordCount() != 1) return {QStringLiteral("rows: %1").arg(q.RecordCount())};
    if (jylsh) *jylsh = q.AsString("jylsh");
    Row r;
    for (const char *f : {"sffs", "sfje", "xsje", "czkxhje", "xykxhje", "djjxhje", "bz"}) {
        const QVariant v = q.Field(f);
        // Strings are kept and nulls stay null, so an unset part differs from 0. Every other value
        // becomes a double, so a stored 30 compares equal to the 30.0 of the expected rows.
        r << (v.isNull() ? QVariant() : v.typeId() == QMetaType::QString ? v : QVariant(v.toDouble()));
    }
    return r;
}

int PaymentRows(Tdbhouse &db) {
    return db.Scalar("select count(*) from fy_sffsb").toInt();
}

// An operation that leaves a trace of the serial it was given.
void MarkSerial(Tdbhouse &db, const Payment &p) {
    // Writes the payment's serial, card, method and amount.
    db.Exec("insert into fy_czb(jylsh,fykh,fkfs,ckje) values(:j,:k,:f,:a)",
            {{"j", p.jylsh}, {"k", p.fykh}, {"f", p.sffs}, {"a", p.sfje}});
}
}  // namespace

class TestSettlement : public QObject {
    Q_OBJECT
  private slots:
    void paymentRow_data() {
        QTest::addColumn<SettlementKind>("kind");
        QTest::addColumn<PayMethod>("method");
        QTest::addColumn<QStringList>("typed");  // due, cash, stored, credit, voucher parts, mobile
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<Row>("row");
        // null marks a column the payment leaves unset.
        const QVariant null;
        using K = SettlementKind;
        using M = PayMethod;
        // A single-method payment sets sfje and the one column of its method; the others stay
        // null.
        QTest::newRow("cash consumption") << K::Consumption << M::Cash << QStringList{"88.5"} << "XH"
                                          << Row{"现金", 88.5, 88.5, null, null, null, "消费"};
        QTest::newRow("stored value") << K::Consumption << M::StoredValue << QStringList{"30"} << "XH"
                                      << Row{"储值卡", 30.0, null, 30.0, null, null, "消费"};
        QTest::newRow("credit card top-up") << K::StoredValueTopUp << M::CreditCard << QStringList{"100"}
                                            << "CZ" << Row{"信用卡", 100.0, null, null, 100.0, null, "充值"};
        QTest::newRow("voucher count top-up") << K::CountTopUp << M::Voucher << QStringList{"60"} << "CS"
                                              << Row{"代金卷", 60.0, null, null, null, 60.0, "充值"};
        // With Combined every part is set, and an empty part becomes 0.0.
        QTest::newRow("combined, empty parts 0")
            << K::Consumption << M::Combined << QStringList{"80", "50", "", "30", ""} << "XH"
            << Row{"联合结帐", 80.0, 50.0, 0.0, 30.0, 0.0, "消费"};
        // The prefix is XH for consumption and reversal, CZ for a stored-value top-up, CS for a
        // count top-up and BK for a card issue. bz reads 消费 for consumption and reversal and 充值
        // otherwise.
        QTest::newRow("combined issue, stored part 0")
            << K::CardIssue << M::Combined << QStringList{"100", "40", "", "60", ""} << "BK"
            << Row{"联合结帐", 100.0, 40.0, 0.0, 60.0, 0.0, "充值"};
        // A mobile payment takes the chosen mobile name as its method and books its amount in
        // xsje, the same column cash uses.
        QTest::newRow("wechat") << K::CardIssue << M::Mobile << QStringList{"200", "", "", "", "", "微信"}
                                << "BK" << Row{"微信", 200.0, 200.0, null, null, null, "充值"};
        QTest::newRow("alipay") << K::Consumption << M::Mobile
                                << QStringList{"12.3", "", "", "", "", "支付宝"} << "XH"
                                << Row{"支付宝", 12.3, 12.3, null, null, null, "消费"};
        // A reversal negates the due and every part; a part of 0 stays 0.0.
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
        // The card is set after the entry, since the entry has none.
        p.fykh = "1001";
        RunSettlement(home.db(), kind, p, MarkSerial);
        QString jylsh;
        QCOMPARE(PaymentRow(home.db(), &jylsh), row);
        // After the prefix, the serial begins 260315, the date written to drq below. MarkSerial's
        // row shows the operation was given this same serial.
        QCOMPARE(jylsh, prefix + "2603150010001");
        QCOMPARE(home.db().Scalar("select jylsh from fy_czb").toString(), jylsh);  // the operation's serial
        QCOMPARE(home.db().Scalar("select drq||' '||czy from fy_sffsb").toString(),
                 QStringLiteral("2026-03-15 admin"));
    }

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
        // A refusal names the field and quotes the text as typed.
        QVERIFY(!PaymentFromEntry(SettlementKind::Consumption, entry(PayMethod::Cash, "12a"), &p, &error));
        QCOMPARE(error, QStringLiteral("应收金额不是有效的金额：12a"));
        QVERIFY(!PaymentFromEntry(SettlementKind::Consumption, entry(PayMethod::Combined, "10", "1.2.3"), &p,
                                  &error));
        QCOMPARE(error, QStringLiteral("现金付款不是有效的金额：1.2.3"));
        // An empty due is refused too.
        QVERIFY(!PaymentFromEntry(SettlementKind::Consumption, entry(PayMethod::Cash, ""), &p, &error));
        // A billion is no sale: amounts in words go wrong from ten digits.
        QVERIFY(
            !PaymentFromEntry(SettlementKind::Consumption, entry(PayMethod::Cash, "1000000000"), &p, &error));
        QCOMPARE(error, QStringLiteral("应收金额不能达到十亿元！"));
        // The check is on size, so minus a billion in a part is refused as well.
        QVERIFY(!PaymentFromEntry(SettlementKind::Consumption,
                                  entry(PayMethod::Combined, "10", "-1000000000"), &p, &error));
        QCOMPARE(error, QStringLiteral("现金付款不能达到十亿元！"));
        // The largest amount accepted.
        QVERIFY(PaymentFromEntry(SettlementKind::Consumption, entry(PayMethod::Cash, "999999999.99"), &p,
                                 &error));
    }

    // What a window of the kind does not offer is refused at entry and again by the settlement
    // itself, before anything is written.
    void paymentsTheKindDoesNotTake_data() {
        QTest::addColumn<SettlementKind>("kind");
        QTest::addColumn<SettlementEntry>("entry");
        QTest::addColumn<QString>("refusal");
        using K = SettlementKind;
        using M = PayMethod;
        // Refused whenever a card-side kind sees a stored-value amount, whether alone or as a part
        // of Combined.
        const QString cardSide = "办卡和充值不能用储值卡付款！";
        // Entry's arguments follow the typed column: method, due, then the cash, stored and credit
        // parts.
        QTest::newRow("issue by stored value") << K::CardIssue << Entry(M::StoredValue, "1250") << cardSide;
        QTest::newRow("top-up by stored value")
            << K::StoredValueTopUp << Entry(M::StoredValue, "100") << cardSide;
        QTest::newRow("count top-up, stored part")
            << K::CountTopUp << Entry(M::Combined, "100", "60", "40") << cardSide;
        QTest::newRow("issue, stored part")
            << K::CardIssue << Entry(M::Combined, "100", "40", "60") << cardSide;
        QTest::newRow("negative sale") << K::Consumption << Entry(M::Cash, "-50") << "应收金额不能为负数！";
        QTest::newRow("negative reversal") << K::Reversal << Entry(M::Cash, "-100") << "冲正金额不能为负数！";
        // 150 + -50 matches the due of 100, yet the negative stored part is refused.
        QTest::newRow("reversal taking from the card")
            << K::Reversal << Entry(M::Combined, "100", "150", "-50") << "储值卡付款不能为负数！";
        QTest::newRow("sale, negative credit part")
            << K::Consumption << Entry(M::Combined, "10", "20", "", "-10") << "信用卡付款不能为负数！";
        // 10 + 20 = 30 against a due of 142.5.
        QTest::newRow("parts short of the due") << K::Consumption << Entry(M::Combined, "142.5", "10", "20")
                                                << "联合结帐各项付款合计30元，不等于应收金额142.5元！";
        // 50 + 50.01 = 100.01 against 100, so one cent off is enough to refuse.
        QTest::newRow("parts above the due")
            << K::StoredValueTopUp << Entry(M::Combined, "100", "50", "", "50.01")
            << "联合结帐各项付款合计100.01元，不等于应收金额100元！";
        // 999999999.995 rounds to a billion in cents and is refused, while .994 below rounds down
        // and passes.
        QTest::newRow("stored as a billion")
            << K::Consumption << Entry(M::Cash, "999999999.995") << "应收金额不能达到十亿元！";
        QTest::newRow("part stored as a billion")
            << K::Reversal << Entry(M::Combined, "10", "999999999.995") << "现金付款不能达到十亿元！";
        QTest::newRow("sale, negative stored part")
            << K::Consumption << Entry(M::Combined, "100", "110", "-10") << "储值卡付款不能为负数！";
        // Accepted: a correcting top-up, parts that drift in binary, the largest amount.
        QTest::newRow("negative top-up") << K::StoredValueTopUp << Entry(M::Cash, "-50") << "";
        // 0.1 + 0.2 is not exactly 0.3 in doubles. Accepting it shows the parts are compared with
        // the due after rounding.
        QTest::newRow("0.1 + 0.2") << K::Consumption << Entry(M::Combined, "0.3", "0.1", "0.2") << "";
        QTest::newRow("below a billion") << K::Consumption << Entry(M::Cash, "999999999.994") << "";
    }
    void paymentsTheKindDoesNotTake() {
        QFETCH(SettlementKind, kind);
        QFETCH(SettlementEntry, entry);
        QFETCH(QString, refusal);
        TestHome home;
        Payment p;
        QString error;
        // The entry is accepted exactly when no refusal is expected, and error then holds the
        // refusal text, or stays empty on success.
        QCOMPARE(PaymentFromEntry(kind, entry, &p, &error), refusal.isEmpty());
        QCOMPARE(error, refusal);
        if (refusal.isEmpty()) return;
        // The same payment handed to the settlement directly, as the entry would have made it.
        p.method = entry.method;
        p.sffs = "x";
        auto amount = [](const QString &t) { return t.isEmpty() ? std::optional<double>(0) : t.toDouble(); };
        p.sfje = entry.due.toDouble();
        if (entry.method == PayMethod::Combined) {
            p.xsje = amount(entry.cashPart);
            p.czkxhje = amount(entry.storedPart);
            p.xykxhje = amount(entry.creditPart);
            p.djjxhje = amount(entry.voucherPart);
        } else if (entry.method == PayMethod::StoredValue) {
            p.czkxhje = p.sfje;
        } else {
            p.xsje = p.sfje;
        }
        // A reversal negates the due and every part that is set, as in the reversal row of
        // paymentRow_data.
        if (kind == SettlementKind::Reversal) {
            p.sfje = -p.sfje;
            for (auto *v : {&p.xsje, &p.czkxhje, &p.xykxhje, &p.djjxhje})
                if (*v) *v = -**v;
        }
        // RunSettlement must throw EntryError with the same text. Both tables stay empty, so
        // neither the operation's row nor the payment's row is written.
        try {
            RunSettlement(home.db(), kind, p, MarkSerial);
            QFAIL("the settlement went through");
        } catch (const EntryError &e) {
            QCOMPARE(e.text, refusal);
        }
        QCOMPARE(PaymentRows(home.db()), 0);
        QCOMPARE(home.db().Scalar("select count(*) from fy_czb").toInt(), 0);
    }

    // Hidden alone, the stored-value tab of the card-side windows was reached with the arrow keys.
    void hiddenTabIsUnreachableByKeys() {
        TestHome home;
        // For each card-side kind, no key may land on the tab at index
        // int(PayMethod::StoredValue). That covers the arrow keys on the tab bar and Ctrl+Tab and
        // Ctrl+Shift+Tab on the page control. The credit card tab must still be reachable; tab
        // indexes follow PayMethod values.
        for (SettlementKind kind :
             {SettlementKind::CardIssue, SettlementKind::StoredValueTopUp, SettlementKind::CountTopUp}) {
            TFormjffs w(kind);
            w.SetDueAll(100);
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            QTabBar *bar = w.PageControl1->tabBar();
            QSet<int> seen;
            // Keys start from the Cash tab.
            w.SelectMethod(PayMethod::Cash);
            for (Qt::Key key : {Qt::Key_Right, Qt::Key_Right, Qt::Key_Left, Qt::Key_Left, Qt::Key_Left}) {
                bar->setFocus();
                QTest::keyClick(bar, key);
                seen << w.PageControl1->currentIndex();
            }
            for (int i = 0; i < 8; ++i) {
                QTest::keyClick(w.PageControl1, Qt::Key_Tab, Qt::ControlModifier);
                seen << w.PageControl1->currentIndex();
                QTest::keyClick(w.PageControl1, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
                seen << w.PageControl1->currentIndex();
            }
            QVERIFY2(!seen.contains(int(PayMethod::StoredValue)), qPrintable(QString::number(int(kind))));
            QVERIFY(seen.contains(int(PayMethod::CreditCard)));
            // The stored part of Combined is disabled as well.
            QVERIFY(!w.storedPart->isEnabled());
        }
    }

    // Opened from a screen inside the main window's frame, whose area takes Ctrl+Tab for its own
    // windows: the settlement window still turns its tabs by Ctrl+Tab.
    void ctrlTabTurnsTabsInsideTheFrame() {
        TestHome home;
        QMdiArea area;
        auto *screen = new QWidget;
        area.addSubWindow(screen);
        area.show();
        TFormjffsxh w(screen);
        w.SetAmountToSettle(10);
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // TFormjffsxh opens on the stored-value tab. Ctrl+Tab must move to the credit card tab
        // with focus in its received field, and Ctrl+Shift+Tab must go back.
        QCOMPARE(w.Method(), PayMethod::StoredValue);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(w.Method(), PayMethod::CreditCard);
        QCOMPARE(QApplication::focusWidget(), w.Fields(PayMethod::CreditCard).received);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab,
                        Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(w.Method(), PayMethod::StoredValue);
    }

    // The sale is stored: a voucher that cannot be read or printed closes the window all the same.
    void failedVoucherStillClosesTheSettledWindow() {
        TestHome home;
        TFormjffsxh w;
        w.SetMember("1001", "张三");
        w.SetAmountToSettle(45);
        w.SetOperation(MarkSerial);
        // The printer throws DbError after the payment has been written.
        w.SetVoucherPrinter([](const Payment &) { throw DbError("打印", "select", "no such table"); });
        w.show();
        // Two yes answers are queued: one for the question beginning 您确定要采用 and one for the print
        // question.
        home.messages.Answer("您确定要采用", true);
        home.messages.Answer("打印消费单", true);
        Click(w.btnOk);
        QVERIFY(w.Confirmed());
        QVERIFY(!w.isVisible());
        QCOMPARE(PaymentRows(home.db()), 1);
        // The closing message says the charge was saved.
        QVERIFY2(home.messages.Last().startsWith("收费已保存"), qPrintable(home.messages.Last()));
    }

    void paymentAmountsAreWrittenInCents() {
        TestHome home;
        Payment p;
        p.method = PayMethod::Combined;
        p.sffs = QStringLiteral("联合结帐");
        // Each amount is worked in doubles and need not come out exact. For example, 0.1 + 0.2 is
        // 0.30000000000000004 and 100 * 1.1 - 110 is about 1.4e-14 instead of 0. Read back, each
        // equals its amount in whole cents, so the written values are rounded to cents.
        p.sfje = 9 * 0.95 * 10 + 75;
        p.xsje = 100.3 - 50.1;
        p.czkxhje = 0.1 + 0.2;
        p.xykxhje = 100 * 1.1 - 110;
        p.djjxhje = 100 * 1.1;
        p.bz = QStringLiteral("消费");
        // An empty operation is accepted, and only the payment row is written.
        RunSettlement(home.db(), SettlementKind::Consumption, p, {});
        TQuery q(home.db(), "row");
        q.Open("select * from fy_sffsb");
        QCOMPARE(Exact(q.AsFloat("sfje")), Exact(160.5));
        QCOMPARE(Exact(q.AsFloat("xsje")), Exact(50.2));
        QCOMPARE(Exact(q.AsFloat("czkxhje")), Exact(0.3));
        QCOMPARE(Exact(q.AsFloat("xykxhje")), Exact(0));
        QCOMPARE(Exact(q.AsFloat("djjxhje")), Exact(110));
    }

    void questions_data() {
        QTest::addColumn<SettlementKind>("kind");
        QTest::addColumn<PayMethod>("method");
        QTest::addColumn<QString>("mobile");
        QTest::addColumn<QString>("question");
        using K = SettlementKind;
        using M = PayMethod;
        // The wording changes with kind and method. A reversal says 冲正 where others say 收费, the
        // voucher method is called 代金卷卡, and each kind phrases a mobile payment its own way. The
        // due appears as typed, 8.50, not reformatted.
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

    void variantsOpenOnTheirTabs() {
        TFormjffsbk bk;
        TFormjffs1 count;
        TFormjffsxh xh;
        TFormjffsxhtk tk;
        // isVisibleTo is used because these windows are never shown. bk opens on Cash with the
        // stored-value tab and the receipt button hidden, while count opens on Mobile with a
        // receipt button.
        QCOMPARE(bk.Method(), PayMethod::Cash);
        QVERIFY(!bk.PageControl1->isTabVisible(int(PayMethod::StoredValue)));
        QVERIFY(!bk.btnReceipt->isVisibleTo(&bk));
        QCOMPARE(count.Method(), PayMethod::Mobile);
        QVERIFY(count.btnReceipt->isVisibleTo(&count));
        // xh opens on stored value, where no received amount is shown. xh and tk label the mobile
        // tab differently.
        QCOMPARE(xh.Method(), PayMethod::StoredValue);
        QCOMPARE(xh.PageControl1->tabText(5), QStringLiteral("&6 微信支付宝"));
        QCOMPARE(tk.PageControl1->tabText(5), QStringLiteral("&6 微信或支付宝"));
        QCOMPARE(tk.windowTitle(), QStringLiteral("冲正消费窗体"));
        QVERIFY(!xh.Fields(PayMethod::StoredValue).received->isVisibleTo(&xh));
    }

    void changeDisplay() {
        TestHome home;
        TFormjffs2 w;
        w.SetDueAll(88.5);
        w.show();
        QLineEdit *received = w.Fields(PayMethod::Cash).received;
        QLineEdit *change = w.Fields(PayMethod::Cash).change;
        QTest::keyClicks(received, "100");
        // The change is received minus due: 100 - 88.5 = 11.5.
        QCOMPARE(change->text(), QStringLiteral("11.5"));
        QTest::keyClicks(received, "..");  // "100.." is not a number: the change stays
        QCOMPARE(change->text(), QStringLiteral("11.5"));
        received->clear();
        w.Fields(PayMethod::Cash).due->setText("88");
        QTest::keyClicks(received, "80");
        // 80 - 88 = -8, so a short payment shows as negative change.
        QCOMPARE(change->text(), QStringLiteral("-8"));
    }

    void tabChangeRefillsTheConsumptionTab() {
        TestHome home;
        TFormjffsxh w;
        w.SetAmountToSettle(45);
        w.show();
        w.SelectMethod(PayMethod::Cash);
        const auto &cash = w.Fields(PayMethod::Cash);
        cash.due->setText("1");
        cash.received->setText("50");
        w.SelectMethod(PayMethod::Mobile);
        w.zffs->setCurrentIndex(1);
        // Leaving Cash for Mobile and coming back refills the due with the amount to settle, 45,
        // and clears the received amount typed before.
        w.SelectMethod(PayMethod::Cash);
        QCOMPARE(cash.due->text(), QStringLiteral("45"));
        QVERIFY(cash.received->text().isEmpty());
        w.SelectMethod(PayMethod::Mobile);
        // After the round trip the mobile tab must show 微信.
        QCOMPARE(w.zffs->currentText(), QStringLiteral("微信"));
    }

    void confirmWritesOnceAndReportsAfterCommit() {
        TestHome home;
        TFormjffsxh w;
        w.SetMember("1001", "张三");
        w.SetAmountToSettle(45);
        bool askedToPrint = false;
        w.SetOperation(MarkSerial);
        w.SetVoucherPrinter([&](const Payment &) { askedToPrint = true; });
        w.show();
        home.messages.Answer("您确定要采用", false);  // No writes nothing and keeps the window
        Click(w.btnOk);
        // The question shows 45 with no decimals.
        QCOMPARE(home.messages.Last(), QStringLiteral("您确定要采用储值卡收费方式收费：45元吗？"));
        QCOMPARE(PaymentRows(home.db()), 0);
        QVERIFY(w.isVisible());
        QVERIFY(!w.Confirmed());
        home.messages.Answer("您确定要采用", true);
        home.messages.Answer("打印消费单", true);
        Click(w.btnOk);
        QVERIFY(w.Confirmed());
        QVERIFY(!w.isVisible());
        // The printer ran after the yes to the print question.
        QVERIFY(askedToPrint);
        QCOMPARE(home.messages.Last(), QStringLiteral("消费成功，您确定要打印消费单吗？"));
        QCOMPARE(w.LastPayment().jylsh, QStringLiteral("XH2603150010001"));
        // The member set on the window is written with the payment, and the operation's row
        // carries the window's serial.
        QCOMPARE(home.db().Scalar("select fykh||fyxm from fy_sffsb").toString(), QStringLiteral("1001张三"));
        QCOMPARE(home.db().Scalar("select jylsh from fy_czb").toString(), w.LastPayment().jylsh);
    }

    void backWritesNothing() {
        TestHome home;
        TFormjffsbk w;
        w.SetAmountToSettle(100);
        w.SetOperation(MarkSerial);
        w.show();
        // Back closes as rejected, writes nothing and asks nothing.
        Click(w.btnBack);
        QVERIFY(!w.Confirmed());
        QCOMPARE(w.result(), int(QDialog::Rejected));
        QCOMPARE(PaymentRows(home.db()), 0);
        QVERIFY(home.messages.texts.isEmpty());
    }

    void failureInTheOperationLeavesNothing() {
        TestHome home;
        TFormjffs2 w;
        w.SetDueAll(100);
        // The operation writes its fy_czb row and then fails.
        w.SetOperation([](Tdbhouse &db, const Payment &p) {
            MarkSerial(db, p);
            db.Exec("update no_such_table set x=1");
        });
        w.show();
        Click(w.btnOk);
        // The failure shows as an error carrying the database's message and the window stays open.
        // The fy_czb row is gone along with the payment, so the operation's writes and the payment
        // row stand or fall together.
        QCOMPARE(home.messages.kinds.last(), MessageKind::Error);
        QVERIFY(home.messages.Last().contains("no_such_table"));
        QVERIFY(w.isVisible());
        QVERIFY(!w.Confirmed());
        QCOMPARE(PaymentRows(home.db()), 0);
        QCOMPARE(home.db().Scalar("select count(*) from fy_czb").toInt(), 0);
    }

    void refusalsBeforeTheQuestion() {
        TestHome home;
        TFormjffs1 w;
        w.SetDueAll(100);
        w.show();
        // With no mobile method chosen, the refusal is the only text shown, so no question was
        // asked.
        w.zffs->setCurrentIndex(-1);
        Click(w.btnOk);
        QCOMPARE(home.messages.texts, QStringList{"支付方式不能为空！"});
        w.SelectMethod(PayMethod::Cash);
        w.Fields(PayMethod::Cash).due->setText("1-0");
        Click(w.btnOk);
        QCOMPARE(home.messages.Last(), QStringLiteral("应收金额不是有效的金额：1-0"));
        // Only two plain messages, so neither refusal reached the confirmation question.
        QCOMPARE(home.messages.kinds, (QList<MessageKind>{MessageKind::Plain, MessageKind::Plain}));
        QCOMPARE(PaymentRows(home.db()), 0);
        QVERIFY(w.isVisible());
    }

    void combinedEmptyPartsBecomeZeroOnScreen() {
        TestHome home;
        TFormjffsxhtk w;
        w.SetAmountToSettle(100);
        w.show();
        w.SelectMethod(PayMethod::Combined);
        // 40 + 60 = 100, with the credit and voucher parts left empty.
        w.cashPart->setText("40");
        w.storedPart->setText("60");
        Click(w.btnOk);
        QCOMPARE(home.messages.Last(), QStringLiteral("您确定要采用联合结帐收费方式冲正：100元吗？"));
        // After OK, the empty credit field shows 0.
        QCOMPARE(w.creditPart->text(), QStringLiteral("0"));
        // The question shows 100 unsigned, while the row written by this reversal window is
        // negated.
        QCOMPARE(PaymentRow(home.db()), (Row{"联合结帐", -100.0, -40.0, -60.0, 0.0, 0.0, "消费"}));
    }
};

QTEST_MAIN(TestSettlement)
#include "tst_jffs.moc"
