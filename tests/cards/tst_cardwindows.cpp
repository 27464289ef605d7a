// The card windows driven as the operator does: issue, top-up, count-card top-up, the basket
// dialog, and the vouchers they print.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include "cards/fyxf.h"
#include "cards/jcxf.h"
#include "cards/xgfyk.h"
#include "cards/xzfwcs.h"
#include "cards/xzfyk.h"
#include "cards/zdjf.h"
#include "catalogue/csxm.h"
#include "catalogue/xztc.h"
#include "core/passwordhash.h"
#include "settlement/jffs.h"
#include "support/testenv.h"
#include "ui/fonts.h"
#include "ui/printout.h"

namespace {
// A TestHome that prints to PDF files in a temporary directory. It puts the schemes, the shop name
// and member 1001 on file: balance 50, 3 counts, scheme 存款1.1.
struct CardHome : TestHome {
    QTemporaryDir out;
    CardHome() {
        // Set before any window opens, so every print job lands as a PDF under out.
        SetPrintToPdf(out.path());
        // ShopParams is shared by all tests. It is reset before the fields each test relies on are
        // set.
        ShopParams = {};
        ShopParams.strgsmc = "洁亮洗车行";
        ShopParams.dyfs = 1;
        db().Exec(
            "insert into fy_yhfsszb(yhmc,yhzl,ckyhl,ljxhje,zhje,yhsm) values"
            "('存款1.1','存款优惠',1.1,0,0,'所付X1.1'),('存款1.2','存款优惠',1.2,0,0,'所付X1.2')");
        db().Exec(
            "insert into fy_khkhb(fykh,fyxm,fydj,yhfs,yhfssm,ckje,kxhje,fyjf,ycs) "
            "values('1001','张三','无卡客户','存款1.1','所付X1.1',0,50,0,3)");
        db().Exec("insert into fy_gsb(fykh,fyxm,gsbz,gsrq) values('1001','张三','否','')");
    }
    // Cleared in the destructor body, which runs before out deletes its directory.
    ~CardHome() { SetPrintToPdf({}); }
    // value() yields an empty job for an index past the end, so a missing print gives empty text
    // rather than a crash.
    QString Printed(int job = 0) { return PdfText(PrintJobs().value(job).file); }
};

// Acts on the settlement window that the next click opens.
void OnSettlement(std::function<void(TFormjffs *)> act) {
    OnNextModal([act](QWidget *w) {
        auto *settlement = qobject_cast<TFormjffs *>(w);
        // A failing check leaves only the lambda. The window is then not acted on and the test
        // still records the failure.
        QVERIFY(settlement);
        act(settlement);
    });
}

// setText does not emit editingFinished, so it is emitted by hand. That signal recomputes the
// spendable amount, 1000 × 1.2 = 1200.
void FillNewCard(TFormxzfyk &w, const QString &fykh) {
    w.edCard->setText(fykh);
    w.edName->setText("李四");
    w.cbLevel->setCurrentText("无卡客户");
    w.cbScheme->setCurrentText("存款1.2");
    w.edDeposit->setText("1000");
    emit w.edDeposit->editingFinished();
}

// A card window whose boxes hold what its save takes, one of its number boxes, its save button
// and the table the save writes.
struct FilledForm {
    std::unique_ptr<QWidget> window;
    QLineEdit *box = nullptr;
    QPushButton *save = nullptr;
    // Left empty for the points filter, which has no table to compare.
    QString table;
};

// Any form name other than issue, count item and points filter opens the top-up window on card
// 1001.
FilledForm OpenFilled(Tdbhouse &db, const QString &form, const QString &box) {
    if (form == QLatin1String("issue")) {
        auto *w = new TFormxzfyk;
        FillNewCard(*w, "A1");
        const QHash<QString, QLineEdit *> boxes = {
            {"deposit", w->edDeposit}, {"spendable", w->edSpendable}, {"points", w->edPoints}};
        // An unknown box name yields nullptr, which the test's QVERIFY(f.box) catches.
        return {std::unique_ptr<QWidget>(w), boxes.value(box), w->btnSave, "fy_khkhb"};
    }
    if (form == QLatin1String("count item")) {
        auto *d = new TFormxzfwcs(BasketKind::TopUp, "1001", "张三");
        d->edService->setText("洗车");
        d->edCounts->setText("10");
        d->edFee->setText("200");
        // Any box name other than counts selects the fee box.
        return {std::unique_ptr<QWidget>(d), box == QLatin1String("counts") ? d->edCounts : d->edFee,
                d->btnServiceOk, "fy_csxhxmb"};
    }
    if (form == QLatin1String("points filter")) {
        auto *d = new TFormzdjf;
        return {std::unique_ptr<QWidget>(d), d->edPoints, d->btnOk, {}};
    }
    // Charged 100 and credited 110 match the 1.1 scheme, so only the pasted box can make the save
    // refuse.
    auto *w = new TFormfyxf(ReadMember(db, "1001", "test"));
    w->edCharged->setText("100");
    w->edCredited->setText("110");
    return {std::unique_ptr<QWidget>(w), box == QLatin1String("charged") ? w->edCharged : w->edCredited,
            w->btnSave, "fy_czb"};
}
}  // namespace

class TestCardWindows : public QObject {
    Q_OBJECT
  private slots:
    // Runs once before all tests.
    void initTestCase() { SetupChineseFonts(); }

    void issueWindowProposesAndPays() {
        CardHome home;
        TFormxzfyk w;
        FillNewCard(w, "A1");
        // A fresh issue form shows 1 in edDiscount.
        QCOMPARE(w.edDiscount->text(), QString("1"));
        QCOMPARE(w.lbScheme->text(), QString("所付X1.2"));
        QCOMPARE(w.edSpendable->text(), QString("1200"));
        w.edDeposit->setText("33.33");
        emit w.edDeposit->editingFinished();
        // 33.33 × 1.2 = 39.996 is shown rounded to 40.
        QCOMPARE(w.edSpendable->text(), QString("40"));  // 39.996 in cents
        w.edDeposit->setText("1000");
        emit w.edDeposit->editingFinished();

        // A service staged under the number typed first.
        OnNextModal([](QWidget *d) {
            auto *item = qobject_cast<TFormxzfwcs *>(d);
            QVERIFY(item);
            item->edService->setText("洗车");
            item->edCounts->setText("10");
            item->edFee->setText("200");
            QTest::mouseClick(item->btnServiceOk, Qt::LeftButton);
        });
        QTest::mouseClick(w.btnCountAdd, Qt::LeftButton);
        // The card number is changed after staging. The save must still carry the staged item over
        // to A2.
        w.edCard->setText("A2");

        // "返回" in the settlement window: nothing written, the staged item stays.
        OnSettlement([](TFormjffs *s) { QTest::mouseClick(s->btnBack, Qt::LeftButton); });
        QTest::mouseClick(w.btnSave, Qt::LeftButton);
        QCOMPARE(CountRows(home.db(), "select * from fy_khkhb where fykh='A2'"), 0);
        QCOMPARE(CountRows(home.db(), "select * from fy_sffsb"), 0);
        // Backing out of the settlement leaves the staged 洗车 row in the basket.
        QCOMPARE(CountRows(home.db(), "select * from fy_csxhxmb"), 1);
        // The form keeps what was typed, so the operator can save again.
        QCOMPARE(w.edCard->text(), QString("A2"));

        // The first save reached the settlement without these passwords being filled in.
        w.edPassword->setText("Ab1");
        w.edConfirm->setText("Ab1");
        QString due;
        OnSettlement([&due](TFormjffs *s) {
            due = s->Fields(PayMethod::Cash).due->text();
            QTest::mouseClick(s->btnOk, Qt::LeftButton);
        });
        QTest::mouseClick(w.btnSave, Qt::LeftButton);
        QCOMPARE(due, QString("1200"));  // deposit 1000 + counts 200
        QCOMPARE(home.messages.Last(), QString("您确定要采用现金收费方式收费：1200元吗？"));
        // The spendable amount stored is 1200, 1000 × 1.2, and the counts are the 10 staged.
        QCOMPARE(home.db().Scalar("select kxhje from fy_khkhb where fykh='A2'").toDouble(), 1200.0);
        QCOMPARE(home.db().Scalar("select ycs from fy_khkhb where fykh='A2'").toDouble(), 10.0);
        // The lower-case "ab1" matches the password typed as "Ab1".
        QVERIFY(VerifyMemberPassword(
            "ab1", home.db().Scalar("select fymm from fy_khkhb where fykh='A2'").toString()));
        // The staged item is stored under the saved number A2, not under A1.
        QCOMPARE(CountRows(home.db(), "select * from fy_csxhxmb_bak where fykh='A2' and fwmc='洗车'"), 1);
        QCOMPARE(home.db().Scalar("select bzsm from fy_czb").toString(),
                 QString("办卡充值1200元包括次数充值200元"));
        // Reset for the next card.
        QCOMPARE(w.edCard->text(), QString());
        // After a save the form clears the card number and sets the join date to the day's date.
        QCOMPARE(w.edJoined->text(), QString("2026-03-15"));
    }

    void issueWindowRefusals_data() {
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<QString>("deposit");
        QTest::addColumn<QString>("message");
        // Each row must stop at the named message before any settlement opens.
        QTest::newRow("existing card") << "1001"
                                       << ""
                                       << "10"
                                       << "存在相同会员卡号不能保存！";
        // Only the confirm box gets text. FillNewCard leaves the password box empty.
        QTest::newRow("passwords differ") << "A1"
                                          << "x"
                                          << "10"
                                          << "会员密码和确认密码不能为空！";
        QTest::newRow("deposit not a number") << "A1"
                                              << ""
                                              << "1.2.3"
                                              << "储值金额必须是数字！";
        QTest::newRow("no card number") << ""
                                        << ""
                                        << "10"
                                        << "会员卡号不能为空！";
        QTest::newRow("deposit of a billion") << "A1"
                                              << ""
                                              << "1000000000"
                                              << "储值金额不能达到十亿元！";
    }

    void issueWindowRefusals() {
        QFETCH(QString, card);
        QFETCH(QString, confirm);
        QFETCH(QString, deposit);
        QFETCH(QString, message);
        CardHome home;
        TFormxzfyk w;
        FillNewCard(w, card);
        w.edConfirm->setText(confirm);
        w.edDeposit->setText(deposit);
        QTest::mouseClick(w.btnSave, Qt::LeftButton);  // a settlement window would hang the test
        // Exactly one message, the one for this row, and no money-in row.
        QCOMPARE(home.messages.texts, QStringList{message});
        QCOMPARE(CountRows(home.db(), "select * from fy_czb"), 0);
    }

    void numberBoxesRefusePastedTextAndItsSave_data() {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        // A negative or blank value in each number box, paired with the message its save must
        // show.
        QTest::newRow("issue, points") << "issue"
                                       << "points"
                                       << "-100"
                                       << "会员积分不能为负数";
        QTest::newRow("issue, spendable") << "issue"
                                          << "spendable"
                                          << "-50"
                                          << "可消费金额不能为负数";
        QTest::newRow("issue, deposit of spaces") << "issue"
                                                  << "deposit"
                                                  << "   "
                                                  << "储值金额不能为空！";
        QTest::newRow("count item, counts") << "count item"
                                            << "counts"
                                            << "-3"
                                            << "可用次数不能为负数";
        QTest::newRow("count item, fee") << "count item"
                                         << "fee"
                                         << "-200"
                                         << "本次交费不能为负数";
        QTest::newRow("count item, fee of spaces") << "count item"
                                                   << "fee"
                                                   << " "
                                                   << "本次交费不能为空！";
        QTest::newRow("points filter") << "points filter"
                                       << "points"
                                       << "-1"
                                       << "指定积分不能为负数";
        QTest::newRow("top-up, letters") << "top-up"
                                         << "charged"
                                         << "abc"
                                         << "续费金额必须是数字！";
        QTest::newRow("top-up, spaces") << "top-up"
                                        << "credited"
                                        << "  "
                                        << "实际续费金额不能为空！";
    }

    void numberBoxesRefusePastedTextAndItsSave() {
        QFETCH(QString, form);
        QFETCH(QString, box);
        QFETCH(QString, text);
        QFETCH(QString, message);
        CardHome home;
        const FilledForm f = OpenFilled(home.db(), form, box);
        // Shown so the box can take a paste the way an operator makes one.
        f.window->show();
        QVERIFY(f.box);
        f.box->clear();
        Paste(f.box, text);
        // The box's key filter refuses the pasted text and leaves it empty.
        QCOMPARE(f.box->text(), QString());

        // Text the key filter never saw is refused at save; a settlement window must not open.
        const QString before = f.table.isEmpty() ? QString() : TableText(home.db(), f.table);
        // setText goes around the key filter, so the save itself must refuse the text.
        f.box->setText(text);
        bool settled = false;
        // Polls every 10 ms for a modal window. A settlement opened by mistake is closed and
        // recorded instead of blocking the click forever.
        QTimer guard;  // lives only as long as this check
        connect(&guard, &QTimer::timeout, [&settled] {
            if (QWidget *settlement = QApplication::activeModalWidget()) {
                settled = true;
                settlement->close();
            }
        });
        guard.start(10);
        QTest::mouseClick(f.save, Qt::LeftButton);
        QCOMPARE(home.messages.texts, QStringList{message});
        // The refusal must come before any settlement window.
        QVERIFY(!settled);
        // A refused save leaves the form open for correction.
        QVERIFY(f.window->isVisible());
        if (!f.table.isEmpty()) QCOMPARE(TableText(home.db(), f.table), before);
    }

    void issueStoresTheDescriptionOfTheSchemeNamed_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("description");
        // A scheme on file shows its description. A name typed that matches no scheme shows and
        // stores an empty one.
        QTest::newRow("another scheme typed over") << "存款1.1"
                                                   << "所付X1.1";
        QTest::newRow("no scheme typed over") << "存款9"
                                              << "";
    }

    void issueStoresTheDescriptionOfTheSchemeNamed() {
        QFETCH(QString, typed);
        QFETCH(QString, description);
        CardHome home;
        TFormxzfyk w;
        FillNewCard(w, "A1");
        QCOMPARE(w.lbScheme->text(), QString("所付X1.2"));
        // Typing over the combo box must update the description label at once.
        w.cbScheme->setEditText(typed);
        QCOMPARE(w.lbScheme->text(), description);
        OnSettlement([](TFormjffs *s) { QTest::mouseClick(s->btnOk, Qt::LeftButton); });
        QTest::mouseClick(w.btnSave, Qt::LeftButton);
        // Both the member row and the money-in row store the typed scheme name with its
        // description.
        QCOMPARE(home.db().Scalar("select yhfs||'/'||yhfssm from fy_khkhb where fykh='A1'").toString(),
                 typed + "/" + description);
        QCOMPARE(home.db().Scalar("select yhfs||'/'||yhfssm from fy_czb where fykh='A1'").toString(),
                 typed + "/" + description);
    }

    void birthdayMustBeFiveCharacters() {
        CardHome home;
        TFormxzfyk w;
        // Three characters fail the five-character month-day form and are cleared.
        w.edBirthday->setText("3-9");
        emit w.edBirthday->editingFinished();
        QCOMPARE(w.edBirthday->text(), QString());
        w.edBirthday->setText("03-09");
        emit w.edBirthday->editingFinished();
        QCOMPARE(w.edBirthday->text(), QString("03-09"));
        // Only the short entry produced a message. The valid "03-09" raised none.
        QCOMPARE(home.messages.texts, QStringList{"生日格式不对，格式如下：月-日 03-20"});
    }

    void issueVoucher() {
        CardHome home;
        AddServiceToBasket(home.db(), BasketKind::Issue, {"A1", "李四", "洗车", "10", "200", "服务类"});
        // Opening the window empties the issue basket. The row staged before it is gone, so the
        // service is staged again afterwards.
        TFormxzfyk w;  // opening empties the basket
        AddServiceToBasket(home.db(), BasketKind::Issue, {"A1", "李四", "洗车", "10", "200", "服务类"});
        FillNewCard(w, "A1");
        // Printing does not save, so the card is still absent afterwards.
        QTest::mouseClick(w.btnPrint, Qt::LeftButton);
        QCOMPARE(PrintJobs().size(), 1);
        const QString text = home.Printed();
        // The voucher carries deposit 1000 and spendable 1000 × 1.2 = 1200, both in figures and in
        // words, and the staged 10 counts for 200.
        for (const char *piece : {"洁亮洗车行", "A1", "李四", "26-03-15", "1000.00", "壹仟元整", "1200.00",
                                  "壹仟贰佰元整", "计次收费：200.00可用次数：10"})
            QVERIFY2(text.contains(QString::fromUtf8(piece)), piece);
        QCOMPARE(CountRows(home.db(), "select * from fy_khkhb where fykh='A1'"), 0);
    }

    // 修改会员 prints the member's deposit and balance as stored, as at issuance (not 0.00).
    void memberPrintShowsDepositAndBalance() {
        CardHome home;
        // Deposit and balance are set apart from the fixture's 0 and 50, so both are seen printed
        // as stored.
        home.db().Exec("update fy_khkhb set ckje=1000,kxhje=1054.5 where fykh='1001'");
        TFormxgfyk w("1001");
        QTest::mouseClick(w.btnPrint, Qt::LeftButton);
        const QString text = home.Printed();
        for (const char *piece : {"1000.00", "壹仟元整", "1054.50", "壹仟零伍拾肆元伍角整"})
            QVERIFY2(text.contains(QString::fromUtf8(piece)), piece);
    }

    void topUpVoucherBeforeSavingAndBack() {
        CardHome home;
        TFormfyxf w(ReadMember(home.db(), "1001", "test"));
        w.edCharged->setText("100");
        emit w.edCharged->editingFinished();
        // 100 × 1.1 = 110 proposed under member 1001's scheme.
        QCOMPARE(w.edCredited->text(), QString("110"));
        QTest::mouseClick(w.btnPrint, Qt::LeftButton);
        const QString text = home.Printed();
        QVERIFY(text.contains("充值凭证表"));
        QVERIFY(text.contains(QRegularExpression("NO!\\s*\\n")));  // no serial before saving
        // The voucher shows the balance after the top-up: 50 + 110 = 160.
        for (const char *piece : {"充值金额", "110", "160", "壹佰陆拾元整", "2026-03-15"})
            QVERIFY2(text.contains(QString::fromUtf8(piece)), piece);

        OnSettlement([](TFormjffs *s) { QTest::mouseClick(s->btnBack, Qt::LeftButton); });
        QTest::mouseClick(w.btnSave, Qt::LeftButton);
        // Backing out of the settlement also closes the top-up window, with nothing written.
        QVERIFY(!w.isVisible());
        QCOMPARE(CountRows(home.db(), "select * from fy_czb"), 0);
        QCOMPARE(home.db().Scalar("select kxhje from fy_khkhb where fykh='1001'").toDouble(), 50.0);
    }

    // The voucher is printed before the confirmation and says what the card then holds.
    void topUpReceiptShowsTheBalanceAfterTheTopUp() {
        CardHome home;
        TFormfyxf w(ReadMember(home.db(), "1001", "test"));
        w.edCharged->setText("100");
        emit w.edCharged->editingFinished();
        OnSettlement([](TFormjffs *s) {
            // 200 is received in cash against the 100 due before the receipt is printed.
            s->Fields(PayMethod::Cash).received->setText("200");
            QTest::mouseClick(s->btnReceipt, Qt::LeftButton);
            QTest::mouseClick(s->btnOk, Qt::LeftButton);
        });
        QTest::mouseClick(w.btnSave, Qt::LeftButton);
        const QString text = home.Printed();
        // The voucher shows 160 (50 + 110) and the earlier 50.
        QCOMPARE(VoucherBalances(text), QStringList({"160", "50"}));
        QVERIFY(text.contains("壹佰陆拾元整"));
        // The confirmed top-up stores 160.
        QCOMPARE(home.db().Scalar("select kxhje from fy_khkhb where fykh='1001'").toDouble(), 160.0);
    }

    void topUpRefusesABillionAndShowsABalanceInCents() {
        CardHome home;
        // A balance left a little off zero by binary arithmetic. The window must show it in cents
        // as 0.
        home.db().Exec("update fy_khkhb set kxhje=:b where fykh='1001'", {{"b", 100.3 - 50.1 - 50.2}});
        TFormfyxf w(ReadMember(home.db(), "1001", "test"));
        QCOMPARE(w.edBalance->text(), QString("0"));
        w.edCharged->setText("1000000000");
        w.edCredited->setText("1100000000");
        QTest::mouseClick(w.btnSave, Qt::LeftButton);  // a settlement window would hang the test
        // The charged amount is checked first. The save stops there with this single message.
        QCOMPARE(home.messages.texts, QStringList{"续费金额不能达到十亿元！"});
        w.edCharged->setText("100");
        // With the charge back at 100, the credited 1100000000 is what is refused.
        QTest::mouseClick(w.btnSave, Qt::LeftButton);
        QCOMPARE(home.messages.Last(), QString("实际续费金额不能达到十亿元！"));
        QCOMPARE(CountRows(home.db(), "select * from fy_czb"), 0);
    }

    void failedTopUpKeepsTheSettlementOpen() {
        CardHome home;
        // The money-in insert fails with "disk full" for as long as this object lives.
        const InjectFailure failure(home.db(), "before insert on fy_czb", "disk full");
        TFormfyxf w(ReadMember(home.db(), "1001", "test"));
        w.edCharged->setText("100");
        w.edCredited->setText("110");
        bool stayedOpen = false;
        OnSettlement([&stayedOpen](TFormjffs *s) {
            QTest::mouseClick(s->btnOk, Qt::LeftButton);
            // After the failed OK, the settlement window must still be open and unconfirmed so the
            // operator can retry or back out.
            stayedOpen = s->isVisible() && !s->Confirmed();
            QTest::mouseClick(s->btnBack, Qt::LeftButton);
        });
        QTest::mouseClick(w.btnSave, Qt::LeftButton);
        QVERIFY(stayedOpen);
        // The database's reason reaches the operator.
        QVERIFY2(home.messages.Last().contains("disk full"), qPrintable(home.messages.Last()));
        // Nothing of the failed attempt remains: balance 50, no payment row.
        QCOMPARE(home.db().Scalar("select kxhje from fy_khkhb where fykh='1001'").toDouble(), 50.0);
        QCOMPARE(CountRows(home.db(), "select * from fy_sffsb"), 0);
    }

    void countTopUpReceiptShowsTheCounts() {
        CardHome home;
        // Starts from an empty basket, so only the row staged below is settled.
        EmptyBasket(home.db());
        TFormjcxf w("1001", "张三", "存款1.1");
        // Staged after the window opens, as the item dialog would stage it.
        AddServiceToBasket(home.db(), BasketKind::TopUp, {"1001", "张三", "洗车", "10", "200", ""});
        w.show();
        w.PageControl1->setCurrentIndex(1);
        OnSettlement([](TFormjffs *s) {
            // The settlement shows the 200 of staged fees as due.
            QCOMPARE(s->Fields(PayMethod::Mobile).due->text(), QString("200"));
            QTest::mouseClick(s->btnReceipt, Qt::LeftButton);
            QTest::mouseClick(s->btnOk, Qt::LeftButton);
        });
        QTest::mouseClick(w.btnSave, Qt::LeftButton);
        QCOMPARE(PrintJobs().size(), 1);
        const QString text = home.Printed();
        QVERIFY2(text.contains("本次充可用次数：10"), qPrintable(home.messages.texts.join('|')));
        // 3 counts on file + 10 bought = 13.
        QVERIFY(text.contains("现总可用次数：13"));
        QCOMPARE(VoucherBalances(text), QStringList({"50", "50"}));  // counts leave the stored value
        QCOMPARE(home.messages.Last(), QString("您确定要采用：微信收费：200元吗？"));
        QCOMPARE(home.db().Scalar("select ycs from fy_khkhb where fykh='1001'").toDouble(), 13.0);
        // Both rows of one settlement share a transaction number.
        QCOMPARE(home.db().Scalar("select jylsh from fy_czb").toString(),
                 home.db().Scalar("select jylsh from fy_sffsb").toString());
    }

    void countDialogTakesAChosenPackage() {
        CardHome home;
        // One package of two items, 5 washes for 100 and 2 waxes for 120.
        home.db().Exec(
            "insert into fy_tcb(tcmc,fwxm,kycs,jfje) "
            "values('洗护套餐','洗车',5,100),('洗护套餐','打蜡',2,120)");
        TFormxzfwcs dialog(BasketKind::TopUp, "1001", "张三");
        OnNextModal([](QWidget *w) {
            auto *chooser = qobject_cast<TFormxztc *>(w);
            QVERIFY(chooser);
            // Choosing without moving takes the package the chooser opens on, here the only one.
            QTest::mouseClick(chooser->btnChoose, Qt::LeftButton);
        });
        QTest::mouseClick(dialog.btnPickPackage, Qt::LeftButton);
        QCOMPARE(dialog.edPackage->text(), QString("洗护套餐"));
        QTest::mouseClick(dialog.btnPackageOk, Qt::LeftButton);
        // One basket row per item of the package.
        QCOMPARE(CountRows(home.db(), "select * from fy_csxhxmb where fykh='1001'"), 2);
        // Confirming the package also accepts the dialog.
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    // The service and package pickers by keys alone: ↓ opens, ↓ moves (the package's contents
    // follow), Enter chooses.
    void pickersTakeTheKeyboard() {
        CardHome home;
        // Two services to move between. Down must leave the first and land on 打蜡.
        home.db().Exec(
            "insert into fy_spmcszb(sslb,spmc,pyzjh,xsdj) "
            "values('服务类','洗车','XC',30),('服务类','打蜡','DL',150)");
        // 洗护套餐 holds one item and 美容套餐 holds two, so the item grid shows which package is current.
        home.db().Exec(
            "insert into fy_tcb(tcmc,fwxm,kycs,jfje) "
            "values('洗护套餐','洗车',5,100),('美容套餐','打蜡',2,120),"
            "('美容套餐','洗车',3,60)");
        TFormxzfwcs dialog(BasketKind::TopUp, "1001", "张三");
        dialog.show();
        OnNextModal([](QWidget *w) {
            auto *picker = qobject_cast<TFormcsxm *>(w);
            QVERIFY(picker);
            QTest::keyClick(picker->DBGrid1, Qt::Key_Down);
            QTest::keyClick(picker->DBGrid1, Qt::Key_Return);
        });
        dialog.edService->setFocus();
        // Down in the service box opens the picker, which the handler above drives by keys alone.
        QTest::keyClick(dialog.edService, Qt::Key_Down);
        QCOMPARE(dialog.edService->text(), QStringLiteral("打蜡"));
        int contents = 0;
        OnNextModal([&](QWidget *w) {
            auto *chooser = qobject_cast<TFormxztc *>(w);
            QVERIFY(chooser);
            // The chooser opens on 洗护套餐 with its single item listed.
            QCOMPARE(chooser->gridItems->model()->rowCount(), 1);  // 洗护套餐
            QTest::keyClick(chooser->gridNames, Qt::Key_Down);
            // Read after Down and before Return, so it counts the contents of the package just
            // moved to.
            contents = chooser->gridItems->model()->rowCount();
            QTest::keyClick(chooser->gridNames, Qt::Key_Return);
        });
        QTest::keyClick(dialog.edPackage, Qt::Key_Down);
        QCOMPARE(contents, 2);
        QCOMPARE(dialog.edPackage->text(), QStringLiteral("美容套餐"));
    }

    void basketReplacesAServiceAndAddsPackages() {
        CardHome home;
        Tdbhouse &db = home.db();
        db.Exec(
            "insert into fy_tcb(tcmc,fwxm,kycs,jfje) "
            "values('洗护套餐','洗车',5,100),('洗护套餐','打蜡',2,120)");
        const ServiceEntry wash{"1001", "张三", "洗车", "10", "200", ""};
        // A first entry for a service adds a row.
        QCOMPARE(AddServiceToBasket(db, BasketKind::TopUp, wash), BasketChange::Added);
        // A second entry for the same service replaces the first: 4 counts for 90.
        QCOMPARE(AddServiceToBasket(db, BasketKind::TopUp, {"1001", "张三", "洗车", "4", "90", ""}),
                 BasketChange::Replaced);
        // The package adds onto the existing 洗车 row rather than replacing it: 4 + 5 = 9 counts and
        // 90 + 100 = 190 fee.
        QVERIFY(AddPackageToBasket(db, BasketKind::TopUp, "1001", "张三", "洗护套餐"));
        // An unknown package is refused with false.
        QVERIFY(!AddPackageToBasket(db, BasketKind::TopUp, "1001", "张三", "没有"));
        QCOMPARE(db.Scalar("select kycs from fy_csxhxmb where fwmc='洗车'").toDouble(), 9.0);
        QCOMPARE(db.Scalar("select bcjf from fy_csxhxmb where fwmc='洗车'").toDouble(), 190.0);
        // The 打蜡 row the package added carries a CS-prefixed transaction number, like a count
        // top-up.
        QCOMPARE(CountRows(db, "select * from fy_csxhxmb where fwmc='打蜡' and jylsh like 'CS%'"), 1);
        const BasketTotals totals = SumBasket(db, "1001");
        // 9 washes + 2 waxes = 11 counts, and 190 + 120 = 310 fee.
        QCOMPARE(totals.counts, 11.0);
        QCOMPARE(totals.fee, 310.0);
        // Fees that drift in binary stay in cents: 0.1 + 0.2.
        db.Exec("insert into fy_tcb(tcmc,fwxm,kycs,jfje) values('抛光套餐','抛光',1,0.2)");
        AddServiceToBasket(db, BasketKind::TopUp, {"1001", "张三", "抛光", "1", "0.1", ""});
        QVERIFY(AddPackageToBasket(db, BasketKind::TopUp, "1001", "张三", "抛光套餐"));
        // 0.1 typed plus 0.2 from the package is stored as 0.3 exactly.
        QCOMPARE(Exact(db.Scalar("select bcjf from fy_csxhxmb where fwmc='抛光'").toDouble()), Exact(0.3));
        // 310 + 0.3 = 310.3 across the whole basket.
        QCOMPARE(Exact(SumBasket(db, "1001").fee), Exact(310.3));
        // CheckServiceEntry refuses an empty count, a non-numeric fee, a missing card number and a
        // fee of a billion, each with its own message.
        QCOMPARE(CheckServiceEntry({"1001", "张三", "洗车", "", "1", ""}), QString("可用次数不能为空！"));
        QCOMPARE(CheckServiceEntry({"1001", "张三", "洗车", "1", "abc", ""}),
                 QString("本次交费必须是数字！"));
        QCOMPARE(CheckServiceEntry({"", "张三", "洗车", "1", "1", ""}), QString("会员卡号不能为空！"));
        QCOMPARE(CheckServiceEntry({"1001", "张三", "洗车", "1", "1000000000", ""}),
                 QString("本次交费不能达到十亿元！"));
    }
};

// The windows need a full application object, unlike the GUI-less money tests.
QTEST_MAIN(TestCardWindows)
#include "tst_cardwindows.moc"
