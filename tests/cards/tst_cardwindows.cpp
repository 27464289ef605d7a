// The card windows driven as the operator does: issue, top-up, count-card top-up, the basket
// dialog, and the vouchers they print.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include "cards/fyxf.h"
#include "cards/jcxf.h"
#include "cards/xzfwcs.h"
#include "cards/xzfyk.h"
#include "catalogue/xztc.h"
#include "consumption/jffs.h"
#include "core/passwordhash.h"
#include "support/testenv.h"
#include "ui/fonts.h"
#include "ui/printout.h"

namespace {
struct CardHome : TestHome {
    QTemporaryDir out;
    CardHome() {
        SetPrintToPdf(out.path());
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
    ~CardHome() { SetPrintToPdf({}); }
    QString Printed(int job = 0) { return PdfText(PrintJobs().value(job).file); }
};

// Acts on the settlement window that the next click opens.
void OnSettlement(std::function<void(TFormjffs *)> act) {
    OnNextModal([act](QWidget *w) {
        auto *settlement = qobject_cast<TFormjffs *>(w);
        QVERIFY(settlement);
        act(settlement);
    });
}

void FillNewCard(TFormxzfyk &w, const QString &fykh) {
    w.edCard->setText(fykh);
    w.edName->setText("李四");
    w.cbLevel->setCurrentText("无卡客户");
    w.cbScheme->setCurrentText("存款1.2");
    w.edDeposit->setText("1000");
    emit w.edDeposit->editingFinished();
}
}  // namespace

class TestCardWindows : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() { SetupChineseFonts(); }

    void issueWindowProposesAndPays() {
        CardHome home;
        TFormxzfyk w;
        FillNewCard(w, "A1");
        QCOMPARE(w.edDiscount->text(), QString("1"));
        QCOMPARE(w.lbScheme->text(), QString("所付X1.2"));
        QCOMPARE(w.edSpendable->text(), QString("1200"));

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
        w.edCard->setText("A2");

        // "返回" in the settlement window: nothing written, the staged item stays.
        OnSettlement([](TFormjffs *s) { QTest::mouseClick(s->btnBack, Qt::LeftButton); });
        QTest::mouseClick(w.btnSave, Qt::LeftButton);
        QCOMPARE(CountRows(home.db(), "select * from fy_khkhb where fykh='A2'"), 0);
        QCOMPARE(CountRows(home.db(), "select * from fy_sffsb"), 0);
        QCOMPARE(CountRows(home.db(), "select * from fy_csxhxmb"), 1);
        QCOMPARE(w.edCard->text(), QString("A2"));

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
        QCOMPARE(home.db().Scalar("select kxhje from fy_khkhb where fykh='A2'").toDouble(), 1200.0);
        QCOMPARE(home.db().Scalar("select ycs from fy_khkhb where fykh='A2'").toDouble(), 10.0);
        QVERIFY(VerifyMemberPassword(
            "ab1", home.db().Scalar("select fymm from fy_khkhb where fykh='A2'").toString()));
        QCOMPARE(CountRows(home.db(), "select * from fy_csxhxmb_bak where fykh='A2' and fwmc='洗车'"), 1);
        QCOMPARE(home.db().Scalar("select bzsm from fy_czb").toString(),
                 QString("办卡充值1200元包括次数充值200元"));
        // Reset for the next card.
        QCOMPARE(w.edCard->text(), QString());
        QCOMPARE(w.edJoined->text(), QString("2026-03-15"));
    }

    void issueWindowRefusals_data() {
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<QString>("deposit");
        QTest::addColumn<QString>("message");
        QTest::newRow("existing card") << "1001"
                                       << ""
                                       << "10"
                                       << "存在相同会员卡号不能保存！";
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
        QCOMPARE(home.messages.texts, QStringList{message});
        QCOMPARE(CountRows(home.db(), "select * from fy_czb"), 0);
    }

    void birthdayMustBeFiveCharacters() {
        CardHome home;
        TFormxzfyk w;
        w.edBirthday->setText("3-9");
        emit w.edBirthday->editingFinished();
        QCOMPARE(w.edBirthday->text(), QString());
        w.edBirthday->setText("03-09");
        emit w.edBirthday->editingFinished();
        QCOMPARE(w.edBirthday->text(), QString("03-09"));
        QCOMPARE(home.messages.texts, QStringList{"生日格式不对，格式如下：月-日 03-20"});
    }

    void issueVoucher() {
        CardHome home;
        AddServiceToBasket(home.db(), BasketKind::Issue, {"A1", "李四", "洗车", "10", "200", "服务类"});
        TFormxzfyk w;  // opening empties the basket
        AddServiceToBasket(home.db(), BasketKind::Issue, {"A1", "李四", "洗车", "10", "200", "服务类"});
        FillNewCard(w, "A1");
        QTest::mouseClick(w.btnPrint, Qt::LeftButton);
        QCOMPARE(PrintJobs().size(), 1);
        const QString text = home.Printed();
        for (const char *piece : {"洁亮洗车行", "A1", "李四", "26-03-15", "1000.00", "壹仟元整", "1200.00",
                                  "壹仟贰佰元整", "计次收费：200.00可用次数：10"})
            QVERIFY2(text.contains(QString::fromUtf8(piece)), piece);
        QCOMPARE(CountRows(home.db(), "select * from fy_khkhb where fykh='A1'"), 0);
    }

    void topUpVoucherBeforeSavingAndBack() {
        CardHome home;
        TFormfyxf w(ReadMember(home.db(), "1001", "test"));
        w.edCharged->setText("100");
        emit w.edCharged->editingFinished();
        QCOMPARE(w.edCredited->text(), QString("110"));
        QTest::mouseClick(w.btnPrint, Qt::LeftButton);
        const QString text = home.Printed();
        QVERIFY(text.contains("充值凭证表"));
        QVERIFY(text.contains(QRegularExpression("NO!\\s*\\n")));  // no serial before saving
        for (const char *piece : {"充值金额", "110", "160", "壹佰陆拾元整", "2026-03-15"})
            QVERIFY2(text.contains(QString::fromUtf8(piece)), piece);

        OnSettlement([](TFormjffs *s) { QTest::mouseClick(s->btnBack, Qt::LeftButton); });
        QTest::mouseClick(w.btnSave, Qt::LeftButton);
        QVERIFY(!w.isVisible());
        QCOMPARE(CountRows(home.db(), "select * from fy_czb"), 0);
        QCOMPARE(home.db().Scalar("select kxhje from fy_khkhb where fykh='1001'").toDouble(), 50.0);
    }

    void failedTopUpKeepsTheSettlementOpen() {
        CardHome home;
        home.db().Exec(
            "create trigger injected before insert on fy_czb begin select raise(abort,'disk full'); end");
        TFormfyxf w(ReadMember(home.db(), "1001", "test"));
        w.edCharged->setText("100");
        w.edCredited->setText("110");
        bool stayedOpen = false;
        OnSettlement([&stayedOpen](TFormjffs *s) {
            QTest::mouseClick(s->btnOk, Qt::LeftButton);
            stayedOpen = s->isVisible() && !s->Confirmed();
            QTest::mouseClick(s->btnBack, Qt::LeftButton);
        });
        QTest::mouseClick(w.btnSave, Qt::LeftButton);
        QVERIFY(stayedOpen);
        QVERIFY2(home.messages.Last().contains("disk full"), qPrintable(home.messages.Last()));
        QCOMPARE(home.db().Scalar("select kxhje from fy_khkhb where fykh='1001'").toDouble(), 50.0);
        QCOMPARE(CountRows(home.db(), "select * from fy_sffsb"), 0);
    }

    void countTopUpReceiptShowsTheCounts() {
        CardHome home;
        EmptyBasket(home.db());
        TFormjcxf w("1001", "张三", "存款1.1");
        AddServiceToBasket(home.db(), BasketKind::TopUp, {"1001", "张三", "洗车", "10", "200", ""});
        w.show();
        w.PageControl1->setCurrentIndex(1);
        OnSettlement([](TFormjffs *s) {
            QCOMPARE(s->Fields(PayMethod::Mobile).due->text(), QString("200"));
            QTest::mouseClick(s->btnReceipt, Qt::LeftButton);
            QTest::mouseClick(s->btnOk, Qt::LeftButton);
        });
        QTest::mouseClick(w.btnSave, Qt::LeftButton);
        QCOMPARE(PrintJobs().size(), 1);
        const QString text = home.Printed();
        QVERIFY2(text.contains("本次充可用次数：10"), qPrintable(home.messages.texts.join('|')));
        QVERIFY(text.contains("现总可用次数：13"));
        QCOMPARE(home.messages.Last(), QString("您确定要采用：微信收费：200元吗？"));
        QCOMPARE(home.db().Scalar("select ycs from fy_khkhb where fykh='1001'").toDouble(), 13.0);
        QCOMPARE(home.db().Scalar("select jylsh from fy_czb").toString(),
                 home.db().Scalar("select jylsh from fy_sffsb").toString());
    }

    void countDialogTakesAChosenPackage() {
        CardHome home;
        home.db().Exec(
            "insert into fy_tcb(tcmc,fwxm,kycs,jfje) "
            "values('洗护套餐','洗车',5,100),('洗护套餐','打蜡',2,120)");
        TFormxzfwcs dialog(BasketKind::TopUp, "1001", "张三");
        OnNextModal([](QWidget *w) {
            auto *chooser = qobject_cast<TFormxztc *>(w);
            QVERIFY(chooser);
            QTest::mouseClick(chooser->btnChoose, Qt::LeftButton);
        });
        QTest::mouseClick(dialog.btnPickPackage, Qt::LeftButton);
        QCOMPARE(dialog.edPackage->text(), QString("洗护套餐"));
        QTest::mouseClick(dialog.btnPackageOk, Qt::LeftButton);
        QCOMPARE(CountRows(home.db(), "select * from fy_csxhxmb where fykh='1001'"), 2);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    void basketReplacesAServiceAndAddsPackages() {
        CardHome home;
        Tdbhouse &db = home.db();
        db.Exec(
            "insert into fy_tcb(tcmc,fwxm,kycs,jfje) "
            "values('洗护套餐','洗车',5,100),('洗护套餐','打蜡',2,120)");
        const ServiceEntry wash{"1001", "张三", "洗车", "10", "200", ""};
        QCOMPARE(AddServiceToBasket(db, BasketKind::TopUp, wash), BasketChange::Added);
        QCOMPARE(AddServiceToBasket(db, BasketKind::TopUp, {"1001", "张三", "洗车", "4", "90", ""}),
                 BasketChange::Replaced);
        QVERIFY(AddPackageToBasket(db, BasketKind::TopUp, "1001", "张三", "洗护套餐"));
        QVERIFY(!AddPackageToBasket(db, BasketKind::TopUp, "1001", "张三", "没有"));
        QCOMPARE(db.Scalar("select kycs from fy_csxhxmb where fwmc='洗车'").toDouble(), 9.0);
        QCOMPARE(db.Scalar("select bcjf from fy_csxhxmb where fwmc='洗车'").toDouble(), 190.0);
        QCOMPARE(CountRows(db, "select * from fy_csxhxmb where fwmc='打蜡' and jylsh like 'CS%'"), 1);
        const BasketTotals totals = SumBasket(db, "1001");
        QCOMPARE(totals.counts, 11.0);
        QCOMPARE(totals.fee, 310.0);
        QCOMPARE(CheckServiceEntry({"1001", "张三", "洗车", "", "1", ""}), QString("可用次数不能为空！"));
        QCOMPARE(CheckServiceEntry({"1001", "张三", "洗车", "1", "abc", ""}),
                 QString("本次交费必须是数字！"));
        QCOMPARE(CheckServiceEntry({"", "张三", "洗车", "1", "1", ""}), QString("会员卡号不能为空！"));
    }
};

QTEST_MAIN(TestCardWindows)
#include "tst_cardwindows.moc"
