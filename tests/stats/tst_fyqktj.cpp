// Member, top-up and remaining-count statistics.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QtTest>

#include "stats/cstj.h"
#include "stats/fycztj.h"
#include "stats/fyqktj.h"
#include "support/testenv.h"
#include "ui/daterange.h"
#include "ui/grid.h"
#include "ui/printout.h"

namespace {
// Four members, including the walk-in card 0000; three top-ups on 03-15; four payment rows, three
// of them top-ups; and remaining service counts for 1001 and 1002.
void MakeMembers(Tdbhouse &db) {
    db.Exec(
        "insert into fy_khkhb(fykh,fyxm,drq,ppxh,fyjf,ljxhje,kxhje,ycs,yhfs) values"
        "('0000','散客','2026-01-01','',0,0,0,0,'无优惠'),"
        "('1001','张三','2026-03-01','大众',120,500,300.5,9,'无优惠'),"
        "('1002','李四','2026-03-15','丰田',0,30,0,3,'无优惠'),"
        "('10010','周七','2026-03-15','大众',10,0,55,0,'无优惠')");
    db.Exec(
        "insert into fy_czb(jylsh,fykh,fyxm,ckje,kxhje,ckbz,czy,jfsj,jfrq) values"
        "('BK1','1001','张三',1000,1200,'办卡充值','admin','2026-03-15 09:00:00','2026-03-15'),"
        "('CZ1','1002','李四',200,200,'储值卡充值','zhang','2026-03-15 10:00:00','2026-03-15'),"
        "('CS1','1001','张三',150,150,'计次充值','zhang','2026-03-15 16:00:00','2026-03-15')");
    db.Exec(
        "insert into fy_sffsb(jylsh,fykh,fyxm,sffs,bz,sfje,xsje,czy,drq,sj) values"
        "('BK1','1001','张三','现金','充值',1000,1000,'admin','2026-03-15','2026-03-15 09:00:00'),"
        "('CZ1','1002','李四','微信','充值',200,200,'zhang','2026-03-15','2026-03-15 10:00:00'),"
        "('XH1','1001','张三','现金','消费',88,88,'zhang','2026-03-15','2026-03-15 11:00:00'),"
        "('CS1','1001','张三','代金卷','充值',150,0,'zhang','2026-03-15','2026-03-15 16:00:00')");
    db.Exec(
        "insert into fy_csxhxmb_bak(fykh,fyxm,fwmc,kycs) values('1001','张三','洗车',7),"
        "('1001','张三','打蜡',2),('1002','李四','洗车',3)");
}

// Joins one field of every row with spaces so a column's order can be compared as one string; the
// grid's model must be a GridModel.
QString Column(QTableView *grid, const QString &field) {
    auto *model = static_cast<GridModel *>(grid->model());
    QStringList cells;
    for (int r = 0; r < model->rowCount(); ++r) cells << model->Value(r, field).toString();
    return cells.join(' ');
}

// Empty texts leave that end of the range open, as the queries with no days show.
void SetRange(DateRangeBox *range, const QString &from, const QString &to) {
    range->edFrom->setText(from);
    range->edTo->setText(to);
}
}  // namespace

class TestMemberStatistics : public QObject {
    Q_OBJECT
  private slots:
    void membersAndTheirReport() {
        TestHome home;
        MakeMembers(home.db());
        TFormfyqktj window;
        // Card 1001 works as a prefix and matches 10010 too.
        window.edCard->setText("1001");
        SetRange(window.range, "", "");
        Click(window.btnQuery);
        QCOMPARE(Column(window.DBGrid1, "fykh"), QStringLiteral("1001 10010"));
        window.edCard->clear();
        SetRange(window.range, "2026-03-15", "2026-03-15");
        Click(window.btnQuery);
        // Card numbers are text: 10010 sorts before 1002. The walk-in card joined on the day too.
        QCOMPARE(Column(window.DBGrid1, "fykh"), QStringLiteral("0000 10010 1002"));

        SetRange(window.range, "", "");
        // Brand 大众 picks 1001 and 10010. The report sums them: points 120 + 10 = 130, ljxhje 500 +
        // 0 = 500, kxhje 300.5 + 55 = 355.5, ycs 9 + 0 = 9.
        window.edBrand->setText("大众");
        Click(window.btnQuery);
        QCOMPARE(Column(window.DBGrid1, "fykh"), QStringLiteral("1001 10010"));
        const QTemporaryDir pdfs;
        SetPrintToPdf(pdfs.path());
        Click(window.btnReport);
        QCOMPARE(PrintJobs().size(), 1);
        const QString page = PdfText(PrintJobs()[0].file);
        // PDF printing is switched off before the checks, so a failing check cannot leave it on.
        SetPrintToPdf(QString());
        QVERIFY(page.contains("会员卡统计报表"));
        QVERIFY2(page.contains(QRegularExpression("合计栏：\\s+130\\s+500\\s+355.5\\s+9")), qPrintable(page));

        // No member matches the name 王, so the query shows its no-data message.
        window.edName->setText("王");
        Click(window.btnQuery);
        QCOMPARE(home.messages.Last(), QStringLiteral("没有您需要查询的数据！"));
    }

    void topUpsAndTheirPayments() {
        TestHome home;
        MakeMembers(home.db());
        TFormfycztj topUps;
        SetRange(topUps.range, "2026-03-15", "2026-03-15");
        // Three top-ups on the day: ckje 1000 + 200 + 150 = 1350 in panels[1], kxhje 1200 + 200 +
        // 150 = 1550 in panels[3].
        Click(topUps.btnQuery);
        QCOMPARE(topUps.DBGrid1->model()->rowCount(), 3);
        QCOMPARE(topUps.panels[1]->text(), QStringLiteral("1350"));
        QCOMPARE(topUps.panels[3]->text(), QStringLiteral("1550"));
        topUps.edCard->setText("1002");
        Click(topUps.btnQuery);
        QCOMPARE(topUps.panels[1]->text(), QStringLiteral("200"));
        QCOMPARE(topUps.panels[3]->text(), QStringLiteral("200"));
        // An unmatched card shows the no-record message and resets the totals to 0.
        topUps.edCard->setText("9");
        Click(topUps.btnQuery);
        QCOMPARE(home.messages.Last(), QStringLiteral("没有您需要查询的记录！"));
        QCOMPARE(topUps.panels[1]->text(), QStringLiteral("0"));

        // Top-up payments only, in card and entry order.
        TFormczmx payments;
        SetRange(payments.range, "2026-03-15", "2026-03-15");
        Click(payments.btnQuery);
        // Card order puts 1001's BK1 and CS1 before 1002's CZ1.
        QCOMPARE(Column(payments.DBGrid1, "jylsh"), QStringLiteral("BK1 CS1 CZ1"));
        // The total follows sfje: 1000 + 200 + 150 = 1350, although CS1's xsje is 0.
        QCOMPARE(payments.panels[1]->text(), QStringLiteral("1350"));
        QCOMPARE(payments.DBGrid1->model()->headerData(0, Qt::Horizontal).toString(),
                 QStringLiteral("操作员"));
    }

    void remainingCounts() {
        TestHome home;
        MakeMembers(home.db());
        TFormcstj window;
        Click(window.btnQuery);
        // Per member and service: 1001 has 打蜡 2 and 洗车 7, and 1002 has 洗车 3.
        QCOMPARE(Column(window.DBGrid1, "fwmc"), QStringLiteral("打蜡 洗车 洗车"));
        QCOMPARE(Column(window.DBGrid1, "expr1001"), QStringLiteral("2 7 3"));
        QVERIFY(!window.DBGrid1->isColumnHidden(0));
        // Another choice empties the list and hides the member columns.
        window.rbPerService->click();
        QCOMPARE(window.DBGrid1->model()->rowCount(), 0);
        QVERIFY(window.DBGrid1->isColumnHidden(0));
        // Per service the counts add across members: 打蜡 2, 洗车 7 + 3 = 10.
        Click(window.btnQuery);
        QCOMPARE(Column(window.DBGrid1, "expr1001"), QStringLiteral("2 10"));
        // The service text 洗 matches 洗车 and drops 打蜡.
        window.edService->setText("洗");
        Click(window.btnQuery);
        QCOMPARE(Column(window.DBGrid1, "fwmc"), QStringLiteral("洗车"));
        QCOMPARE(Column(window.DBGrid1, "expr1001"), QStringLiteral("10"));
    }
};

QTEST_MAIN(TestMemberStatistics)
#include "tst_fyqktj.moc"
