/*
 * Checks how the settlement vouchers are laid out, printed and previewed, by reading the printed
 * pages back from PDF files. PrintedHome sends every print job into a temporary directory as a PDF
 * and fills the shop header and footer with known text. The tests build voucher layouts, call
 * PrintVoucher or PreviewVoucher, and then search each job's file through PdfText or pdfinfo for
 * texts, word positions and page sizes. LargeVouchers gives each voucher kind its longest figures,
 * so the fit tests can measure every box against the font's metrics on each paper.
 */
#include <QLineEdit>
#include <QProcess>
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
    // With "-bbox" the text comes back as word elements carrying coordinates. The regex takes xMin
    // of the first element whose whole text equals word, and escaping keeps any special characters
    // in word literal.
    const QString html = PdfText(file, {"-bbox"});
    const QRegularExpression re("<word xMin=\"([0-9.]+)\"[^>]*>" + QRegularExpression::escape(word) +
                                "</word>");
    const auto m = re.match(html);
    // Returns -1 when the word is not on the page, so a lower-bound check on the result fails.
    return m.hasMatch() ? m.captured(1).toDouble() : -1;
}

// Each test builds its own home, so shop settings and print jobs start fresh per test.
struct PrintedHome : TestHome {
    QTemporaryDir out;
    PrintedHome() {
        SetPrintToPdf(out.path());
        // ShopParams is shared state, so it is cleared first to keep settings such as dleft from
        // carrying over from an earlier test.
        ShopParams = {};
        ShopParams.strgsmc = "洁亮洗车行";
        ShopParams.strgsdh = "电话 88886666";
        ShopParams.strgsdz = "长安路 8 号";
        ShopParams.strqtxx = "欢迎再次光临";
        // dyfs sets the copies per job, as consumptionVoucherPrintsEveryCopy shows: 2 puts each
        // title on the page twice, and 0 prints nothing.
        ShopParams.dyfs = 1;
    }
    // The destructor body runs before out is destroyed, so redirection stops while the directory
    // still exists.
    ~PrintedHome() { SetPrintToPdf({}); }
    // value() on a job index that does not exist gives an empty job, so the text is read from an
    // empty path.
    QString Text(int job = 0) { return PdfText(PrintJobs().value(job).file); }
};

// Figures are as long as the layouts must hold. Each line is name, price, quantity and amount,
// e.g. 99.99 × 12.5 = 1249.875, stored as 1249.88.
ConsumptionVoucher LargeConsumption() {
    ConsumptionVoucher v;
    v.withBalance = true;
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
    return v;
}

// Each voucher with its longest figures, and the texts its page must show.
QList<std::pair<VoucherLayout, QStringList>> LargeVouchers(VoucherPaper paper) {
    QList<std::pair<VoucherLayout, QStringList>> out;
    ConsumptionVoucher v = LargeConsumption();
    // Only the first two vouchers keep these four lines; the third replaces them, so this list is
    // not added to its expected texts.
    const QStringList lineTexts{"精洗打蜡内饰清洁", "1054.5", "1249.88",   "9999.99",
                                "3333.33",          "12.5",   "ABCDEFGHIJ"};
    out << std::pair{
        ConsumptionVoucherLayout(v, paper),
        QStringList{"消费凭证表", "XH2603150010001", "100001", "欧阳晓明", "12345.67", "98765.43", "86419.76",
                    v.dx, "收款金额:12345.67", "记帐:admin", "电话88886666", ShopParams.strgsdz} +
            lineTexts};
    // Without balances, the time and the subtotal are printed instead; "2026-03-1510:30:00" is the
    // time with its space stripped.
    v.withBalance = false;
    out << std::pair{ConsumptionVoucherLayout(v, paper),
                     QStringList{"消费凭证表", "2026-03-1510:30:00", "金额小计:12345.67"} + lineTexts};
    // One line with an eight-digit amount and a thirteen-character name pushes the widest columns.
    v.lines = {{"全车镀晶套餐含内饰桑拿杀菌", 12345678.9, 2, 24691357.8}};
    out << std::pair{ConsumptionVoucherLayout(v, paper),
                     QStringList{"全车镀晶套餐含内饰桑拿杀菌", "12345678.9", "24691357.8"}};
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
    out << std::pair{TopUpVoucherLayout(t, paper),
                     QStringList{"充值凭证表", "CZ2603150010001", "本次充值", "50000", "98765.43", "48765.43",
                                 "玖万捌仟柒佰陆拾伍元肆角叁分", "本次充可用次数：100", "现总可用次数：113",
                                 "持卡人签名:"}};
    out << std::pair{
        CountVoucherLayout({"XH2603150010001", "100001", "26-03-15", "欧阳晓明", "消费次数", "12", "101"},
                           paper),
        QStringList{"次数消费凭证表", "消费次数", "12", "总余次数", "101"}};
    out << std::pair{IssueVoucherLayout({"100001", "26-03-15", "欧阳晓明", "admin", "50000.00", "伍万元整",
                                         "60000.00", "陆万元整", "计次收费：1500.00可用次数：100"},
                                        paper),
                     QStringList{"经办人", "50000.00", "伍万元整", "60000.00", "陆万元整",
                                 "计次收费：1500.00可用次数：100"}};
    RedemptionVoucher r{
        "100001", "欧阳晓明", "2026-03-15 10:30", {{"车载香水", 2, 1200}, {"全合成机油四升装", 1, 12500}},
        "13700",  "86300"};
    out << std::pair{RedemptionVoucherLayout(r, paper),
                     QStringList{"积分兑换凭证", "车载香水", "1200", "全合成机油四升装", "12500",
                                 "本次兑换积分:13700", "剩余积分:86300", "记帐:admin"}};
    return out;
}

// The first page's size, in millimetres, as pdfinfo reads it.
QSizeF PageSizeMm(const QString &file) {
    // The page size is read from pdfinfo's output. If pdfinfo fails, the captures are empty and
    // both sides come out 0.
    QProcess p;
    p.start("pdfinfo", {file});
    p.waitForFinished();
    const auto m =
        QRegularExpression("Page size:\\s+([0-9.]+) x ([0-9.]+) pts").match(p.readAllStandardOutput());
    // Points to millimetres: 226.77 pt × 25.4 / 72 ≈ 80 mm.
    const double mm = 25.4 / 72;
    return QSizeF(m.captured(1).toDouble() * mm, m.captured(2).toDouble() * mm);
}
}  // namespace

class TestVouchers : public QObject {
    Q_OBJECT
  private slots:
    // Fonts are set up once before any slot, because layouts and the fit test measure text in 宋体.
    void initTestCase() { SetupChineseFonts(); }

    void productNamesWrapAndAmountsAreMasked() {
        // Names break with "\r" after 10 bytes, counting each Chinese character as 2. "精洗打蜡内饰清洁"
        // is 16 bytes and breaks after five characters; "ABCD精洗打蜡" is 12 bytes and breaks after
        // "ABCD精洗打".
        QCOMPARE(WrapProductName("精洗打蜡内饰清洁"), QStringLiteral("精洗打蜡内\r饰清洁"));
        QCOMPARE(WrapProductName("AB精洗打蜡"), QStringLiteral("AB精洗打蜡"));  // 2 + 8 bytes
        QCOMPARE(WrapProductName("ABCD精洗打蜡"), QStringLiteral("ABCD精洗打\r蜡"));
        // Two decimals, at least two integer digits, and the sign kept ahead of the padding: -5.5
        // gives "-05.50", and 123.456 rounds to "123.46".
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
        // Two copies go into a single job, which is why each title and the amount in words count
        // 2.
        QCOMPARE(PrintJobs().size(), 1);
        const QString text = home.Text();
        QCOMPARE(text.count("消费凭证表"), 2);
        QCOMPARE(text.count("壹拾壹元伍角整"), 2);
        for (const char *s : {"洁亮洗车行", "XH2603150010001", "现余额", "11.5", "05.50", "精洗打蜡内",
                              "饰清洁", "收款金额:88.5", "记帐:admin", "电话 88886666"})
            QVERIFY2(text.contains(QString::fromUtf8(s)), s);
        // The wrapped name shows only as its two halves, never as one run.
        QVERIFY(!text.contains("精洗打蜡内饰"));  // wrapped

        ShopParams.dyfs = 0;
        PrintVoucher(ConsumptionVoucherLayout(v));
        // With zero copies no job is added and no message is shown.
        QCOMPARE(PrintJobs().size(), 1);  // nothing printed, nothing said
        QVERIFY(home.messages.texts.isEmpty());
    }

    // A left margin of 0 still keeps the text off the paper's edge (3 mm = 8.5 pt).
    void leftMarginIsTheShopSetting() {
        PrintedHome home;
        TopUpVoucher v;
        v.khkh = "1001";
        PrintVoucher(TopUpVoucherLayout(v));
        // At 96 pixels per inch this is 72 pt. The second check expects the same small inset plus
        // 72 pt, so a set margin replaces the 3 mm floor rather than adding to it.
        ShopParams.dleft = 96;  // one inch
        PrintVoucher(TopUpVoucherLayout(v));
        // A count voucher ignores dleft, so its text stays near the floor.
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
            // Whitespace is removed because wrapping splits the long lines with breaks. endsWith
            // checks that the footer is the last text on the page.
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
        // Before saving, the voucher number is empty, so "NO!" is followed directly by the line
        // break.
        QVERIFY(text.contains(QRegularExpression("NO!\\s*\\n")));
        for (const char *s : {"充值凭证表", "充值金额", "110", "原余额", "壹佰陆拾元整", "持卡人签名:"})
            QVERIFY2(text.contains(QString::fromUtf8(s)), s);
    }

    void settlementReceiptPreviewsTheTopUp() {
        PrintedHome home;
        // The member starts with a stored value of 0 and 3 counts, so the receipt's total of 13 is
        // 3 plus the 10 counts in the receipt source.
        home.db().Exec("insert into fy_khkhb(fykh,fyxm,kxhje,ycs) values('1001','张三',0,3)");
        TFormjffs1 w;
        w.SetMember("1001", "张三");
        w.SetDueAll(160);
        w.SetReceiptSource({0, "", 10, 3});
        w.SelectMethod(PayMethod::Cash);
        // Clicking the receipt button fills the cash received with the full 160 due and previews
        // the top-up.
        QTest::mouseClick(w.btnReceipt, Qt::LeftButton);
        QCOMPARE(w.Fields(PayMethod::Cash).received->text(), QStringLiteral("160"));
        const QString text = home.Text();
        for (const char *s :
             {"CS2603150010001", "本次充值", "160", "本次充可用次数：10", "现总可用次数：13", "2026-03-15"})
            QVERIFY2(text.contains(QString::fromUtf8(s)), s);
        // A count sale leaves the stored value as it is: the cash received is no balance.
        QCOMPARE(VoucherBalances(text), QStringList({"0", "0"}));
        // The preview writes nothing to the payment table.
        QCOMPARE(home.db().Scalar("select count(*) from fy_sffsb").toInt(), 0);  // nothing saved
    }

    // pdftotext reads clipped glyphs whole, so every text is measured against its box with the
    // font's metrics: amounts of four digits and more once lost their last digits. On a roll every
    // box also lies within the paper's printed width, and each printed text is read back whole.
    void everyTextFitsItsBox() {
        PrintedHome home;
        ShopParams.strgsdz = "长安路八号汽车美容城东区二楼二零八室旁边的大院子里面靠近停车场入口处";
        for (VoucherPaper paper : {VoucherPaper::B5Strip, VoucherPaper::Roll80, VoucherPaper::Roll58}) {
            const QList<std::pair<VoucherLayout, QStringList>> vouchers = LargeVouchers(paper);
            for (const auto &[layout, values] : vouchers) {
                // Each layout records the paper it was built for.
                QCOMPARE(layout.paper, paper);
                for (const VoucherItem &item : layout.items) {
                    // Roll boxes must lie within [0, width); the B5 strip is exempt from this
                    // check.
                    if (paper != VoucherPaper::B5Strip)
                        QVERIFY2(item.box.left() >= 0 && item.box.right() < layout.width,
                                 qPrintable(item.text));
                    // Rule items draw a line and have no text to measure.
                    if (item.rule) continue;
                    QFont font("宋体");
                    font.setPixelSize(item.pixelSize);
                    font.setBold(item.bold);
                    // Text is measured with 2 pixels kept clear on each side of its box.
                    const QRect inner = item.box.adjusted(2, 0, -2, 0);
                    const QRect need = QFontMetrics(font).boundingRect(
                        inner, int(item.align) | item.wrap, QString(item.text).replace('\r', '\n'));
                    QVERIFY2(need.width() <= inner.width() && need.height() <= inner.height(),
                             qPrintable(QString("%1: \"%2\" needs %3x%4 in %5x%6")
                                            .arg(layout.name, item.text)
                                            .arg(need.width())
                                            .arg(need.height())
                                            .arg(inner.width())
                                            .arg(inner.height())));
                }
                // B5 layouts are only measured here; their printout is checked once, after the
                // loop.
                if (paper == VoucherPaper::B5Strip) continue;
                // The count before printing is the new job's index.
                const int job = PrintJobs().size();
                PrintVoucher(layout, 1);
                const QString text = home.Text(job).remove(QRegularExpression("\\s"));
                // Spaces are also removed from each expected value, because the page text has had
                // all its whitespace stripped.
                for (const QString &value : values)
                    QVERIFY2(text.contains(QString(value).remove(' ')),
                             qPrintable(layout.name + ": " + value + " in " + text));
            }
        }
        ConsumptionVoucher v = LargeConsumption();
        v.withBalance = false;
        PrintVoucher(ConsumptionVoucherLayout(v, VoucherPaper::B5Strip));
        const QString text = home.Text(PrintJobs().size() - 1);
        // On the B5 strip, amounts print with two decimals ("57.00", "1054.50") while the quantity
        // stays "12.5".
        for (const char *s : {"57.00", "1054.50", "1249.88", "9999.99", "3333.33", "12.5"})
            QVERIFY2(text.contains(QString::fromUtf8(s)), s);
    }

    // A roll's page is the roll's width and as long as the voucher; the counter's setting chooses it.
    void rollPagesAreAsLongAsTheVoucher() {
        PrintedHome home;
        // Each counter setting maps to a paper and its width in millimetres; B5 is 182 mm wide.
        const QList<std::tuple<QString, VoucherPaper, double>> papers = {{"B5", VoucherPaper::B5Strip, 182},
                                                                         {"80", VoucherPaper::Roll80, 80},
                                                                         {"58", VoucherPaper::Roll58, 58}};
        for (const auto &[setting, paper, widthMm] : papers) {
            home.settings().voucherpaper = setting;
            QCOMPARE(CounterVoucherPaper(), paper);
            const ConsumptionVoucher one = LargeConsumption();
            ConsumptionVoucher more = one;
            // Doubling to eight lines makes the second voucher longer.
            more.lines += more.lines;
            PrintVoucher(ConsumptionVoucherLayout(one), 1);
            PrintVoucher(ConsumptionVoucherLayout(more), 1);
            const QSizeF first = PageSizeMm(PrintJobs()[PrintJobs().size() - 2].file);
            const QSizeF second = PageSizeMm(PrintJobs().last().file);
            QVERIFY2(qAbs(first.width() - widthMm) < 0.5, qPrintable(QString::number(first.width())));
            if (paper == VoucherPaper::B5Strip) {
                // The B5 strip is a fixed sheet, so both vouchers have the same page size.
                QCOMPARE(second, first);  // a sheet
                continue;
            }
            const VoucherLayout layout = ConsumptionVoucherLayout(one);
            // The layout height is in pixels at 96 dpi and converts to millimetres before 11 mm is
            // added: 378 px gives 100 mm + 11 = 111 mm.
            QVERIFY2(qAbs(first.height() - (layout.height * 25.4 / 96 + 11)) < 0.5,
                     qPrintable(QString::number(first.height())));
            // The extra four lines must add more than 10 mm to the roll page.
            QVERIFY(second.height() > first.height() + 10);
        }
        home.settings().voucherpaper = "A4";
        // A setting outside B5, 80 and 58, such as "A4", falls back to the B5 strip.
        QCOMPARE(CounterVoucherPaper(), VoucherPaper::B5Strip);
    }

    void issueVoucher() {
        PrintedHome home;
        IssueVoucher v{"1001",    "26-03-15",     "张三",
                       "admin",   "1000.00",      "壹仟元整",
                       "1200.00", "壹仟贰佰元整", "计次收费：150.00可用次数：15"};
        // Previewing still produces a PDF job, so the shop header and footer can be read back from
        // it.
        PreviewVoucher(IssueVoucherLayout(v));
        const QString text = home.Text();
        for (const char *s : {"洁亮洗车行", "经办人:", "壹仟元整", "壹仟贰佰元整",
                              "计次收费：150.00可用次数：15", "签名", "欢迎再次光临"})
            QVERIFY2(text.contains(QString::fromUtf8(s)), s);
    }
};

// The class is declared in this .cpp file, so its moc output is included below for Q_OBJECT to
// link.
QTEST_MAIN(TestVouchers)
#include "tst_scpz.moc"
