// Redemption statistics: the list by card prefix and days, its totals, and its report.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

#include "stats/dhtj.h"
#include "support/testenv.h"
#include "ui/daterange.h"
#include "ui/printout.h"

class TestRedemptionStatistics : public QObject {
    Q_OBJECT
  private slots:
    void listTotalsAndReport() {
        TestHome home;
        // Three redemptions, two of them on cards sharing the prefix 1001; the panels sum dhsl as
        // quantity and dhjf as points.
        home.db().Exec(
            "insert into fy_jfdhb(fykh,fyxm,spmc,dhsl,dhjf,xjf,drq,czy) values"
            "('1001','张三','毛巾',2,80,20,'2026-03-15','admin'),"
            "('10010','周七','雨伞',1,100,50,'2026-03-14','zhang'),"
            "('1002','李四','毛巾',1,40,0,'2026-03-10','admin')");
        const QTemporaryDir pdfs;
        // Print jobs become PDF files in the temporary directory so the report text can be read
        // back; the setting is cleared at the end.
        SetPrintToPdf(pdfs.path());
        TFormdhtj window;
        // Nothing to print before a query.
        Click(window.btnPrint);
        QVERIFY(PrintJobs().isEmpty());

        // Each case sets a card prefix and a day range, then checks the row count, panels[1]
        // (quantity) and panels[3] (points).
        const struct {
            const char *card, *from, *to;
            int rows;
            const char *quantity, *points;
        } cases[] = {
            {"1001", "2026-03-14", "2026-03-15", 2, "3", "180"},  // the card's prefix: 1001 and 10010
            {"10", "", "", 3, "4", "220"},                        // no days: every redemption
            {"", "2026-03-10", "2026-03-10", 1, "1", "40"},       // a date bound includes its day
        };
        // The first case gives 2 + 1 = 3 units and 80 + 100 = 180 points; the second adds 1002's 1
        // unit and 40 points, giving 4 and 220.
        for (const auto &c : cases) {
            window.edCard->setText(c.card);
            window.range->edFrom->setText(c.from);
            window.range->edTo->setText(c.to);
            Click(window.btnQuery);
            QCOMPARE(window.DBGrid1->model()->rowCount(), c.rows);
            QCOMPARE(window.panels[1]->text(), QString(c.quantity));
            QCOMPARE(window.panels[3]->text(), QString(c.points));
        }
        // Every case found rows, so no warning was shown.
        QVERIFY(home.messages.texts.isEmpty());

        window.edCard->setText("10");
        window.range->edFrom->setText("");
        window.range->edTo->setText("");
        Click(window.btnQuery);
        // With rows loaded, Print makes one job and opens it as a preview.
        Click(window.btnPrint);
        QCOMPARE(PrintJobs().size(), 1);
        QVERIFY(PrintJobs()[0].preview);
        const QString page = PdfText(PrintJobs()[0].file);
        for (const char *text : {"商品兑换统计报表", "会员卡号", "兑换后余积分", "10010", "周七", "雨伞",
                                 "2026-03-14", "当前页数：1"})
            QVERIFY2(page.contains(QString::fromUtf8(text)), text);
        // The total line holds 4 units and 220 points, with any whitespace the PDF text puts
        // between them.
        QVERIFY2(page.contains(QRegularExpression("合计栏：\\s+4\\s+220")), qPrintable(page));

        // No match: the message, an empty grid and totals of 0.
        window.edCard->setText("9");
        // Prefix 9 matches no card.
        Click(window.btnQuery);
        QCOMPARE(home.messages.Last(), QStringLiteral("没有查询到您需要的数据！"));
        QCOMPARE(window.DBGrid1->model()->rowCount(), 0);
        QCOMPARE(window.panels[1]->text(), QStringLiteral("0"));
        QCOMPARE(window.panels[3]->text(), QStringLiteral("0"));
        // Turns printing to PDF off again.
        SetPrintToPdf(QString());
    }
};

QTEST_MAIN(TestRedemptionStatistics)
#include "tst_dhtj.moc"
