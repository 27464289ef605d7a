// The statistics' list report: pages, column titles on each, sums and page numbers, as printed.
#include <QtTest>

#include "support/testenv.h"
#include "ui/listreport.h"
#include "ui/printout.h"

class TestListReport : public QObject {
    Q_OBJECT
  private slots:
    void rowsRunOverPagesWithSumsAtTheEnd() {
        TestHome home;
        // Print output goes to PDF files in the test home, so PrintJobs and PdfText can read the
        // preview back.
        SetPrintToPdf(home.Path());
        ListReport report;
        report.title = QStringLiteral("积分兑换统计报表");
        report.about = {QStringLiteral("统计时间：2026-03-01到2026-03-31")};
        report.columns = {{QStringLiteral("会员卡号")},
                          {QStringLiteral("兑换商品")},
                          {QStringLiteral("兑换数量"), true, true},
                          {QStringLiteral("兑换积分"), true, true}};
        // The 90 rows have quantities cycling 2, 3, 1, thirty of each. The quantity sum is
        // therefore 30 × 6 = 180 and the points sum 90 × 12.5 = 1125. Card numbers run from 10001
        // to 10090.
        for (int i = 1; i <= 90; ++i)
            report.rows << QStringList{QStringLiteral("10%1").arg(i, 3, 10, QChar('0')),
                                       QStringLiteral("香水"), QString::number(i % 3 + 1),
                                       QStringLiteral("12.5")};
        // Only the two columns built with the two true flags get a sum; the others get empty
        // strings.
        QCOMPARE(ReportSums(report), (QStringList{"", "", "180", "1125"}));
        PreviewListReport(report);
        QCOMPARE(PrintJobs().size(), 1);
        const QString text = PdfText(PrintJobs().first().file);
        QCOMPARE(text.count(QStringLiteral("积分兑换统计报表")), 1);
        QVERIFY(text.contains(QStringLiteral("统计时间：2026-03-01到2026-03-31")));
        // Each page carries one page label, so counting the labels gives the page count, at least
        // two for 90 rows.
        const int pages = int(text.count(QStringLiteral("当前页数：")));
        QVERIFY2(pages >= 2, qPrintable(text.left(400)));
        // The highest page number printed equals that count.
        QVERIFY(text.contains(QStringLiteral("当前页数：%1").arg(pages)));
        QCOMPARE(int(text.count(QStringLiteral("兑换积分"))), pages);  // the titles head every page
        QCOMPARE(int(text.count(QStringLiteral("香水"))), 90);
        QVERIFY(text.contains(QRegularExpression(QStringLiteral("合计栏：\\s+180\\s+1125"))));
        // The last row, 10090, comes before the totals line.
        QVERIFY(text.indexOf(QStringLiteral("10090")) < text.indexOf(QStringLiteral("合计栏：")));
        // Clears the PDF redirection set at the start.
        SetPrintToPdf({});
    }
};

QTEST_MAIN(TestListReport)
#include "tst_listreport.moc"
