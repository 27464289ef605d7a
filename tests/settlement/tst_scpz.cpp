#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>

#include "core/convert.h"
#include "settlement/jffs1.h"
#include "settlement/jffs2.h"
#include "settlement/scpz.h"
#include "support/testenv.h"
#include "ui/fonts.h"
#include "ui/printout.h"

namespace {
// Left edge, in points, of the first word `word` on the page.
double LeftOf(const QString &file, const QString &word) {
    const QString html = PdfText(file, {"-bbox"});
    const QRegularExpression re("<word xMin=\"([0-9.]+)\"[^>]*>" + QRegularExpression::escape(word) +
                                "</word>");
    const auto m = re.match(html);
    return m.hasMatch() ? m.captured(1).toDouble() : -1;
}

struct PrintedHome : TestHome {
    QTemporaryDir out;
    PrintedHome() {
        SetPrintToPdf(out.path());
        ShopParams = {};
        ShopParams.strgsmc = "洁亮洗车行";
        ShopParams.strgsdh = "电话 88886666";
        ShopParams.strgsdz = "长安路 8 号";
        ShopParams.strqtxx = "欢迎再次光临";
        ShopParams.dyfs = 1;
    }
    ~PrintedHome() { SetPrintToPdf({}); }
    QString Text(int job = 0) { return PdfText(PrintJobs().value(job).file); }
};
}  // namespace

class TestVouchers : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() { SetupChineseFonts(); }

    void productNamesWrapAndAmountsAreMasked() {
        QCOMPARE(WrapProductName("精洗打蜡内饰清洁"), QStringLiteral("精洗打蜡内\r饰清洁"));
        QCOMPARE(WrapProductName("AB精洗打蜡"), QStringLiteral("AB精洗打蜡"));  // 2 + 8 bytes
        QCOMPARE(WrapProductName("ABCD精洗打蜡"), QStringLiteral("ABCD精洗打\r蜡"));
        QCOMPARE(MaskAmount(5.5), QStringLiteral("05.50"));
        QCOMPARE(MaskAmount(123.456), QStringLiteral("123.46"));
        QCOMPARE(MaskAmount(-5.5), QStringLiteral("-05.50"));
    }

    void consumptionVoucherPrintsEveryCopy() {
        PrintedHome home;
        ShopParams.dyfs = 2;
        ConsumptionVoucher v;
        v.withBalance = true;
        v.czpzh = "XH2603150010001";
        v.khkh = "1001";
        v.khmc = "张三";
        v.czrq = "26-03-15";
        v.bccz = "88.5";
        v.yye = "100";
        v.xye = "11.5";
        v.dx = "壹拾壹元伍角整";
        v.lines = {{"精洗打蜡内饰清洁", 5.5, 1, 5.5}};
        v.qsum = "88.5";
        v.qrss = "收款金额:88.5";
        PrintVoucher(ConsumptionVoucherLayout(v));
        QCOMPARE(PrintJobs().size(), 1);
        const QString text = home.Text();
        QCOMPARE(text.count("消费凭证表"), 2);
        QCOMPARE(text.count("壹拾壹元伍角整"), 2);
        for (const char *s : {"洁亮洗车行", "XH2603150010001", "现余额", "11.5", "05.50", "精洗打蜡内",
                              "饰清洁", "收款金额:88.5", "记帐:admin", "电话 88886666"})
            QVERIFY2(text.contains(QString::fromUtf8(s)), s);
        QVERIFY(!text.contains("精洗打蜡内饰"));  // wrapped

        ShopParams.dyfs = 0;
        PrintVoucher(ConsumptionVoucherLayout(v));
        QCOMPARE(PrintJobs().size(), 1);  // nothing printed, nothing said
        QVERIFY(home.messages.texts.isEmpty());
    }

    // A left margin of 0 still keeps the text off the paper's edge (3 mm = 8.5 pt).
    void leftMarginIsTheShopSetting() {
        PrintedHome home;
        TopUpVoucher v;
        v.khkh = "1001";
        PrintVoucher(TopUpVoucherLayout(v));
        ShopParams.dleft = 96;  // one inch
        PrintVoucher(TopUpVoucherLayout(v));
        PrintVoucher(CountVoucherLayout({}));  // keeps its own margin
        const double floorPt = 3 / 25.4 * 72;
        const double before = LeftOf(PrintJobs()[0].file, "卡号");
        QVERIFY2(before >= floorPt && before < floorPt + 3, qPrintable(QString::number(before)));
        QVERIFY(qAbs(LeftOf(PrintJobs()[1].file, "卡号") - (before - floorPt + 72)) < 2);
        QVERIFY(LeftOf(PrintJobs()[2].file, "卡号") < floorPt + 3);
    }

    // Long shop lines wrap; every line of them reaches the paper, the last one too.
    void longLinesPrintWhole() {
        PrintedHome home;
        ShopParams.strgsdz = "长安路八号汽车美容城东区二楼二零八室旁边的大院子里面靠近停车场入口处";
        ShopParams.strqtxx = "欢迎再次光临本店，会员卡请妥善保管，遗失请及时到店挂失补办，谢谢合作";
        PrintVoucher(TopUpVoucherLayout({}));
        PrintVoucher(ConsumptionVoucherLayout({}));
        for (int job : {0, 1}) {
            const QString text = home.Text(job).remove(QRegularExpression("\\s"));
            QVERIFY2(text.contains(QString(ShopParams.strgsdz)), qPrintable(text));
            QVERIFY2(text.endsWith(QString(ShopParams.strqtxx)), qPrintable(text));
        }
    }

    void topUpVoucherBeforeSavingHasNoNumber() {
        PrintedHome home;
        TopUpVoucher v;
        v.khkh = "1001";
        v.khmc = "张三";
        v.czrq = "2026-03-15";
        v.bcczje = "充值金额";
        v.bccz = "110";
        v.yye = "50";
        v.xye = "160";
        v.dx = "壹佰陆拾元整";
        PreviewVoucher(TopUpVoucherLayout(v));
        QVERIFY(PrintJobs().value(0).preview);
        const QString text = home.Text();
        QVERIFY(text.contains(QRegularExpression("NO!\\s*\\n")));
        for (const char *s : {"充值凭证表", "充值金额", "110", "原余额", "壹佰陆拾元整", "持卡人签名:"})
            QVERIFY2(text.contains(QString::fromUtf8(s)), s);
    }

    void settlementReceiptPreviewsTheTopUp() {
        PrintedHome home;
        home.db().Exec("insert into fy_khkhb(fykh,fyxm,kxhje,ycs) values('1001','张三',0,3)");
        TFormjffs1 w;
        w.SetMember("1001", "张三");
        w.SetDueAll(160);
        w.SetReceiptSource({0, "", 10, 3});
        w.SelectMethod(PayMethod::Cash);
        QTest::mouseClick(w.btnReceipt, Qt::LeftButton);
        QCOMPARE(w.Fields(PayMethod::Cash).received->text(), QStringLiteral("160"));
        const QString text = home.Text();
        for (const char *s :
             {"CS2603150010001", "本次充值", "160", "本次充可用次数：10", "现总可用次数：13", "2026-03-15"})
            QVERIFY2(text.contains(QString::fromUtf8(s)), s);
        // A count sale leaves the stored value as it is: the cash received is no balance.
        QCOMPARE(VoucherBalances(text), QStringList({"0", "0"}));
        QCOMPARE(home.db().Scalar("select count(*) from fy_sffsb").toInt(), 0);  // nothing saved
    }

    // pdftotext reads clipped glyphs whole, so every text is measured against its box with the
    // font's metrics: amounts of four digits and more once lost their last digits.
    void everyTextFitsItsBox() {
        PrintedHome home;
        ConsumptionVoucher v;
        v.czpzh = "XH2603150010001";
        v.khkh = "100001";
        v.khmc = "欧阳晓明";
        v.czrq = "26-03-15";
        v.bccz = "12345.67";
        v.yye = "98765.43";
        v.xye = "86419.76";
        v.dx = AmountInWords(v.xye);
        v.lines = {{"洗车", 57, 1, 57},
                   {"精洗打蜡内饰清洁", 1054.5, 1, 1054.5},
                   {"ABCDEFGHIJ", 99.99, 12.5, 1249.88},
                   {"镀晶", 3333.33, 3, 9999.99}};
        v.qsum = "12345.67";
        v.qrss = "收款金额:12345.67";
        v.qsj = "2026-03-15 10:30:00";
        QList<VoucherLayout> layouts;
        for (bool balance : {true, false}) {
            v.withBalance = balance;
            layouts << ConsumptionVoucherLayout(v);
        }
        TopUpVoucher t{"CZ2603150010001",
                       "100001",
                       "2026-03-15",
                       "欧阳晓明",
                       "本次充值",
                       "50000",
                       "98765.43",
                       "48765.43",
                       "玖万捌仟柒佰陆拾伍元肆角叁分",
                       "本次充可用次数：100",
                       "现总可用次数：113"};
        layouts << TopUpVoucherLayout(t)
                << CountVoucherLayout(
                       {"XH2603150010001", "100001", "26-03-15", "欧阳晓明", "消费次数", "12", "101"});
        layouts << IssueVoucherLayout({"100001", "26-03-15", "欧阳晓明", "admin", "50000.00", "伍万元整",
                                       "60000.00", "陆万元整", "计次收费：1500.00可用次数：100"});
        for (const VoucherLayout &layout : layouts) {
            for (const VoucherItem &item : layout.items) {
                QFont font("宋体");
                font.setPixelSize(item.pixelSize);
                font.setBold(item.bold);
                const QRect inner = item.box.adjusted(2, 0, -2, 0);
                const QRect need = QFontMetrics(font).boundingRect(inner, int(item.align) | Qt::TextWordWrap,
                                                                   QString(item.text).replace('\r', '\n'));
                QVERIFY2(need.width() <= inner.width() && need.height() <= inner.height(),
                         qPrintable(QString("%1: \"%2\" needs %3x%4 in %5x%6")
                                        .arg(layout.name, item.text)
                                        .arg(need.width())
                                        .arg(need.height())
                                        .arg(inner.width())
                                        .arg(inner.height())));
            }
        }
        v.withBalance = false;
        PrintVoucher(ConsumptionVoucherLayout(v));
        const QString text = home.Text();
        for (const char *s : {"57.00", "1054.50", "1249.88", "9999.99", "3333.33", "12.5"})
            QVERIFY2(text.contains(QString::fromUtf8(s)), s);
    }

    void issueVoucher() {
        PrintedHome home;
        IssueVoucher v{"1001",    "26-03-15",     "张三",
                       "admin",   "1000.00",      "壹仟元整",
                       "1200.00", "壹仟贰佰元整", "计次收费：150.00可用次数：15"};
        PreviewVoucher(IssueVoucherLayout(v));
        const QString text = home.Text();
        for (const char *s : {"洁亮洗车行", "经办人:", "壹仟元整", "壹仟贰佰元整",
                              "计次收费：150.00可用次数：15", "签名", "欢迎再次光临"})
            QVERIFY2(text.contains(QString::fromUtf8(s)), s);
    }
};

QTEST_MAIN(TestVouchers)
#include "tst_scpz.moc"
