// Product and stock statistics: sales per product and line by line (read a page at a time),
// the stock with its value, purchases and returns, and their reports.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

#include "stats/kctj.h"
#include "stats/sptj.h"
#include "support/testenv.h"
#include "support/workbooks.h"
#include "ui/daterange.h"
#include "ui/excelexport.h"
#include "ui/grid.h"
#include "ui/printout.h"

namespace {
// Seeds sales lines, the two product categories, three products with stock and purchase price, and
// two purchase rows, which all the stock, purchase and sales checks below are worked from.
void MakeSales(Tdbhouse &db) {
    struct Line {
        const char *spmc, *pyzjh, *sslb;
        double dj, sl, hjje;
        QVariant cbje;
        const char *drq;
    };
    // Seven sales lines from 2026-03-13 to 03-16. One is a count use of three washes at price 0
    // with a null cost. One is an oil return of −1 at −160 with cost −120. The wash on the 13th
    // falls before the summary range.
    const Line lines[] = {
        {"洗车", "xc", "服务类", 30, 1, 27, 0, "2026-03-14"},
        {"机油", "jy", "产品类", 200, 2, 320, 240, "2026-03-14"},
        {"洗车", "xc", "服务类", 30, 1, 30, 0, "2026-03-15"},
        {"洗车", "xc", "服务类", 0, 3, 0, QVariant(), "2026-03-15"},
        {"机油", "jy", "产品类", 200, -1, -160, -120, "2026-03-15"},
        {"打蜡", "dl", "服务类", 100, 1, 85, 20, "2026-03-16"},
        {"洗车", "xc", "服务类", 30, 1, 30, 0, "2026-03-13"},
    };
    for (const Line &l : lines)
        db.Exec(
            "insert into fy_xhmxb(pzhm,fykh,spmc,pyzjh,sslb,dj,sl,hjje,cbje,drq,czy) "
            "values('XH','1001',:s,:p,:c,:dj,:sl,:h,:cb,:d,'admin')",
            {{"s", l.spmc},
             {"p", l.pyzjh},
             {"c", l.sslb},
             {"dj", l.dj},
             {"sl", l.sl},
             {"h", l.hjje},
             {"cb", l.cbje},
             {"d", l.drq}});
    db.Exec("insert into fy_splbszb(lbmc) values('产品类'),('服务类')");
    // The stock values checked below are quantity times purchase price: oil 10 × 120 = 1200,
    // washer fluid −2 × 8.5 = −17 and wash 0 × 0 = 0. So the stock report totals 8 and 1183.
    db.Exec(
        "insert into fy_spmcszb(sslb,spmc,pyzjh,spdw,xsdj,jhdj,spsl) values"
        "('产品类','机油','jy','桶',200,120,10),('产品类','玻璃水','bls','瓶',15,8.5,-2),"
        "('服务类','洗车','xc','次',30,0,0)");
    // A purchase of 10 and a return of −4 two days later. A range ending 03-15 totals 6 and 720
    // (1200 − 480); one starting 03-11 keeps only the return.
    db.Exec(
        "insert into fy_jhb(spmc,pyzjh,dw,sslb,jhdj,xsdj,jhsl,jhje,czy,bz,jhrq) values"
        "('机油','jy','桶','产品类',120,200,10,1200,'admin','春季进货','2026-03-10'),"
        "('机油','jy','桶','产品类',120,200,-4,-480,'admin','退货','2026-03-12')");
}

// Reads each row through GridModel::Value by field name, so the checks do not depend on column
// positions; rows come in the model's own order.
QString Column(QTableView *grid, const QString &field) {
    auto *model = static_cast<GridModel *>(grid->model());
    QStringList cells;
    for (int r = 0; r < model->rowCount(); ++r) cells << model->Value(r, field).toString();
    return cells.join(' ');
}
}  // namespace

class TestProductStatistics : public QObject {
    Q_OBJECT
  private slots:
    void salesPerProductAndLine() {
        TestHome home;
        MakeSales(home.db());
        TFormsptj window;
        const auto set = [](TFormsptj::Page &p, const char *from, const char *to, const char *category) {
            p.range->edFrom->setText(from);
            p.range->edTo->setText(to);
            p.cbCategory->setEditText(category);
        };
        set(window.summary, "2026-03-14", "2026-03-16", "");
        Click(window.summary.btnQuery);
        // One row per product and price: a count use (price 0) apart from the paid washes.
        QCOMPARE(Column(window.summary.grid, "spmc"), QStringLiteral("打蜡 机油 洗车 洗车"));
        QCOMPARE(Column(window.summary.grid, "dj"), QStringLiteral("100 200 0 30"));
        QCOMPARE(Column(window.summary.grid, "sl"), QStringLiteral("1 1 3 2"));
        QCOMPARE(Column(window.summary.grid, "hjje"), QStringLiteral("85 160 0 57"));
        // 302 is 85 + 160 + 0 + 57; 140 matches the cbje values 20 + 240 − 120, with the count
        // use's null cost adding nothing.
        QCOMPARE(window.summary.panels[1]->text(), QStringLiteral("302.00"));
        QCOMPARE(window.summary.panels[3]->text(), QStringLiteral("140.00"));

        set(window.lines, "2026-03-14", "2026-03-16", "产品类");
        Click(window.lines.btnQuery);
        // Category 产品类 keeps only the two oil lines: quantity 2 − 1 = 1, amount 160.
        QCOMPARE(window.lines.grid->model()->rowCount(), 2);
        QCOMPARE(window.lines.panels[1]->text(), QStringLiteral("1"));
        QCOMPARE(window.lines.panels[3]->text(), QStringLiteral("160.00"));
        set(window.lines, "", "", "");
        Click(window.lines.btnQuery);
        // Empty dates and category bound nothing, so all seven lines count: quantity 1+2+1+3−1+1+1
        // = 8, amount 27+320+30+0−160+85+30 = 332.
        QCOMPARE(window.lines.panels[1]->text(), QStringLiteral("8"));
        QCOMPARE(window.lines.panels[3]->text(), QStringLiteral("332.00"));
        window.lines.edProduct->setText("jy");
        Click(window.lines.btnQuery);
        // The pinyin initials jy match the oil lines; the date boxes are still empty, so both days
        // show.
        QCOMPARE(Column(window.lines.grid, "drq"), QStringLiteral("2026-03-14 2026-03-15"));

        window.lines.edProduct->setText("油");
        Click(window.lines.btnQuery);
        // 油 sits inside 机油 but does not start it, so nothing matches and the total falls back to
        // 0.00.
        QCOMPARE(home.messages.Last(), QStringLiteral("没有您需要查询的数据！"));
        QCOMPARE(window.lines.panels[3]->text(), QStringLiteral("0.00"));

        // Quantities total to three decimals, as stock is kept.
        home.db().Exec(
            "insert into fy_xhmxb(pzhm,fykh,spmc,pyzjh,sslb,dj,sl,hjje,drq,czy) "
            "values('XH','1001','机油','jy','产品类',200,0.125,25,'2026-03-16','admin')");
        window.lines.edProduct->setText("");
        Click(window.lines.btnQuery);
        // 8 + 0.125 = 8.125 and 332 + 25 = 357.
        QCOMPARE(window.lines.panels[1]->text(), QStringLiteral("8.125"));
        QCOMPARE(window.lines.panels[3]->text(), QStringLiteral("357.00"));
    }

    // A long list is read a page at a time; its totals and its export cover every line.
    void longListsArePaged() {
        TestHome home;
        // A recursive CTE inserts 1203 identical wash lines of quantity 1 and amount 30.
        home.db().Exec(
            "with recursive n(i) as (select 1 union all select i+1 from n where i<1203) "
            "insert into fy_xhmxb(pzhm,fykh,spmc,pyzjh,sslb,sl,hjje,drq) "
            "select 'XH','1001','洗车','xc','服务类',1,30,'2026-03-15' from n");
        TFormsptj window;
        window.lines.range->edFrom->setText("");
        window.lines.range->edTo->setText("");
        Click(window.lines.btnQuery);
        // Only part of the list is in the grid, yet the totals count all 1203 lines: 1203 × 30 =
        // 36090.
        QVERIFY(window.lines.grid->model()->rowCount() < 1203);
        QCOMPARE(window.lines.panels[1]->text(), QStringLiteral("1203"));
        QCOMPARE(window.lines.panels[3]->text(), QStringLiteral("36090.00"));
        const QTemporaryDir out;
        const QString file = out.filePath("lines.xls");
        // The chooser returns the temporary path in place of asking for one, and it is cleared
        // right after the export.
        SetWorkbookPathChooser([&file](QWidget *) { return file; });
        Click(window.lines.btnExport);
        SetWorkbookPathChooser({});
        const ReadSheet sheet = ReadXlsWithFreexl(file);
        QCOMPARE(sheet.rows, 1204);  // the titles and every line
        // Exporting also reads in the remaining lines, leaving all 1203 rows in the grid.
        QCOMPARE(window.lines.grid->model()->rowCount(), 1203);
    }

    void stockPurchasesAndReports() {
        TestHome home;
        MakeSales(home.db());
        const QTemporaryDir pdfs;
        // Print jobs go to PDF files in the temporary directory, where PrintJobs and PdfText read
        // them back; printing to PDF is switched off again at the end of the test.
        SetPrintToPdf(pdfs.path());
        TFormkctj window;
        Click(window.btnStockReport);  // nothing before a query
        QVERIFY(PrintJobs().isEmpty());
        Click(window.btnStockQuery);
        QCOMPARE(Column(window.gridStock, "spmc"), QStringLiteral("机油 玻璃水 洗车"));
        QCOMPARE(Column(window.gridStock, "kcje"), QStringLiteral("1200 -17 0"));
        // ReportSums reads the totals of the report over the same query: 10 − 2 + 0 = 8 and 1183.
        // simplified folds the spacing between them.
        QCOMPARE(ReportSums(StockReport(home.db().qkctj)).join(' ').simplified(), QStringLiteral("8 1183"));
        Click(window.btnStockReport);
        QCOMPARE(PrintJobs().size(), 1);
        const QString stock = PdfText(PrintJobs()[0].file);
        QVERIFY(stock.contains("库存统计报表"));
        QVERIFY2(stock.contains(QRegularExpression("合计栏：\\s+8\\s+1183")), qPrintable(stock));

        // A new purchase price revalues the stock without any movement.
        home.db().Exec("update fy_spmcszb set jhdj=130 where spmc='机油'");
        Click(window.btnStockQuery);
        // The value follows the current purchase price at query time: 10 × 130 = 1300.
        QCOMPARE(Column(window.gridStock, "kcje"), QStringLiteral("1300 -17 0"));

        window.range->edFrom->setText("2026-03-01");
        window.range->edTo->setText("2026-03-15");
        Click(window.btnPurchaseQuery);
        QCOMPARE(Column(window.gridPurchases, "jhsl"), QStringLiteral("10 -4"));
        Click(window.btnPurchaseReport);
        QCOMPARE(PrintJobs().size(), 2);
        // The second print job is the purchase report: 10 − 4 = 6 and 1200 − 480 = 720.
        QVERIFY(QRegularExpression("合计栏：\\s+6\\s+720").match(PdfText(PrintJobs()[1].file)).hasMatch());
        window.range->edFrom->setText("2026-03-11");
        Click(window.btnPurchaseQuery);
        QCOMPARE(Column(window.gridPurchases, "bz"), QStringLiteral("退货"));
        SetPrintToPdf(QString());
    }
};

QTEST_MAIN(TestProductStatistics)
#include "tst_sptj.moc"
