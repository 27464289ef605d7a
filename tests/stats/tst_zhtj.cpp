// The takings of a range: payments by method and kind, refunds, one operator or all.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

#include "core/Global.h"
#include "core/clock.h"
#include "core/convert.h"
#include "demo/demodata.h"
#include "stats/zhtj.h"
#include "support/counter.h"
#include "support/testenv.h"
#include "ui/daterange.h"
#include "ui/keyboard.h"
#include "ui/printout.h"

namespace {
struct PaymentRow {
    const char *sffs, *bz;
    double sfje, xsje, czkxhje, xykxhje, djjxhje;
    const char *czy, *sj;
};

// Ten payments around 2026-03-15: top-ups, sales by every method, a reversal, one stamped at
// midnight and one the evening before; and two refunds, on the day and the day before.
void MakeDay(Tdbhouse &db) {
    const PaymentRow rows[] = {
        {"现金", "充值", 1000, 1000, 0, 0, 0, "admin", "2026-03-15 09:00:00"},
        {"微信", "充值", 200, 200, 0, 0, 0, "zhang", "2026-03-15 10:00:00"},
        {"储值卡", "消费", 88.5, 0, 88.5, 0, 0, "zhang", "2026-03-15 11:00:00"},
        {"联合结帐", "消费", 100, 40, 60, 0, 0, "zhang", "2026-03-15 12:00:00"},
        {"现金", "消费", 35.25, 35.25, 0, 0, 0, "admin", "2026-03-15 13:00:00"},
        {"现金", "消费", -20, -20, 0, 0, 0, "admin", "2026-03-15 14:00:00"},
        {"支付宝", "消费", 50, 50, 0, 0, 0, "zhang", "2026-03-15 15:00:00"},
        {"现金", "消费", 30, 30, 0, 0, 0, "admin", "2026-03-15 00:00:00"},
        {"信用卡", "消费", 45.55, 0, 0, 45.55, 0, "admin", "2026-03-14 23:59:59"},
        {"代金卷", "充值", 150, 0, 0, 0, 150, "zhang", "2026-03-15 16:00:00"},
    };
    for (const PaymentRow &r : rows)
        db.Exec(
            "insert into fy_sffsb(jylsh,sffs,bz,sfje,xsje,czkxhje,xykxhje,djjxhje,czy,sj,drq) "
            "values('x',:f,:b,:s,:x,:c,:k,:d,:o,:t,substr(:t,1,10))",
            {{"f", r.sffs},
             {"b", r.bz},
             {"s", r.sfje},
             {"x", r.xsje},
             {"c", r.czkxhje},
             {"k", r.xykxhje},
             {"d", r.djjxhje},
             {"o", r.czy},
             {"t", r.sj}});
    db.Exec(
        "insert into fy_tkb(fykh,tkje,tkrq,czy) values('1001',120.5,'2026-03-15','admin'),"
        "('1002',80,'2026-03-14','admin')");
    // The top-ups behind the payments: a card issue, a stored-value and a count top-up.
    db.Exec(
        "insert into fy_czb(jylsh,fykh,fyxm,cphm,ckje,kxhje,ckbz,czy,jfsj,jfrq) values"
        "('BK1','1001','张三','京A1',1000,1200,'办卡充值','admin','2026-03-15 09:00:00','2026-03-15'),"
        "('CZ1','1002','李四','京B2',200,200,'储值卡充值','zhang','2026-03-15 10:00:00','2026-03-15'),"
        "('CS1','1001','张三','京A1',150,150,'计次充值','zhang','2026-03-15 16:00:00','2026-03-15'),"
        "('CZ2','1003','王五','京C3',500,500,'储值卡充值','zhang','2026-03-14 10:00:00','2026-03-14')");
}

TakingsRange Day(const QDate &from, const QDate &to, const QString &czy = {}) {
    return {QDateTime(from, QTime(0, 0)), QDateTime(to, QTime(23, 59, 59)), czy};
}

QString CashSeries(const QList<ChartSeries> &all) {
    QStringList values;
    for (double v : all[0].values) values << FormatGeneral(v);
    return values.join(' ');
}

void SetRange(DateRangeBox *range, const QString &from, const QString &to) {
    range->edFrom->setText(from);
    range->edTo->setText(to);
}

// The figures in the order of the screen, as it shows them.
QStringList Shown(const Takings &t) {
    QStringList shown;
    for (double v : {t.cashConsumption, t.cashTopUp, t.wechatConsumption, t.alipayConsumption, t.wechatTopUp,
                     t.alipayTopUp, t.storedConsumption, t.storedTopUp, t.creditConsumption, t.creditTopUp,
                     t.voucherConsumption, t.voucherTopUp, t.turnover, t.cashReceived, t.refunds})
        shown << FormatGeneral(v);
    return shown;
}
}  // namespace

class TestTakings : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() { InstallKeyboardHabits(*qApp); }

    // The clerk turns the tabs with Ctrl+PageDown / Ctrl+PageUp and lands in the first box.
    void tabsTurnByKeyboard() {
        TestHome home;
        TFormzhtj window;
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        window.rangeTopUps->edFrom->setFocus();
        QTest::keyClick(window.rangeTopUps->edFrom, Qt::Key_PageDown, Qt::ControlModifier);
        QCOMPARE(window.PageControl1->currentIndex(), 1);
        QCOMPARE(QApplication::focusWidget(), window.rangeSummary->edFrom);
        QTest::keyClick(window.rangeSummary->edFrom, Qt::Key_PageUp, Qt::ControlModifier);
        QCOMPARE(window.PageControl1->currentIndex(), 0);
        QCOMPARE(QApplication::focusWidget(), window.rangeTopUps->edFrom);
    }

    void figuresOfTheDay_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("czy");
        QTest::addColumn<QString>("figures");
        // cash/top-up cash, wechat, alipay, wechat/alipay top-up, stored, credit, voucher (sale, top-up),
        // turnover, cash received, refunds
        QTest::newRow("whole shop, from midnight")
            << "2026-03-15 00:00:00"
            << ""
            << "85.25 1000 0 50 200 0 148.5 0 0 0 0 150 1633.8 1085.25 120.5";
        // Without the midnight sale the turnover is 1603.75, a tie rounded to even.
        QTest::newRow("whole shop, from one second past")
            << "2026-03-15 00:00:01"
            << ""
            << "55.25 1000 0 50 200 0 148.5 0 0 0 0 150 1603.8 1055.25 120.5";
        // The combined payment's 40 in cash is zhang's cash.
        QTest::newRow("one operator") << "2026-03-15 00:00:00"
                                      << "zhang"
                                      << "40 0 0 50 200 0 148.5 0 0 0 0 150 588.5 40 0";
    }

    void figuresOfTheDay() {
        QFETCH(QString, from);
        QFETCH(QString, czy);
        QFETCH(QString, figures);
        TestHome home;
        MakeDay(home.db());
        const TakingsRange range{QDateTime::fromString(from, "yyyy-MM-dd HH:mm:ss"),
                                 QDateTime(QDate(2026, 3, 15), QTime(23, 59, 59)), czy};
        QCOMPARE(Shown(ReadTakings(home.db(), range)).join(' '), figures);
    }

    // With the cash of combined payments counted, the method figures add up to the turnover (on
    // a day whose card and voucher figures lose nothing to the one-decimal rounding).
    void methodsAddUpToTheTurnover() {
        TestHome home;
        MakeDay(home.db());
        const Takings t = ReadTakings(home.db(), {QDateTime(QDate(2026, 3, 15), QTime(0, 0)),
                                                  QDateTime(QDate(2026, 3, 15), QTime(23, 59, 59)), ""});
        const double methods = t.cashReceived + t.wechatConsumption + t.alipayConsumption + t.wechatTopUp +
                               t.alipayTopUp + t.storedConsumption + t.storedTopUp + t.creditConsumption +
                               t.creditTopUp + t.voucherConsumption + t.voucherTopUp;
        QCOMPARE(FormatGeneral(methods), QStringLiteral("1633.75"));
        QCOMPARE(FormatGeneral(t.turnover), QStringLiteral("1633.8"));
    }

    // The report command prints what the window shows for the same range; what it cannot read
    // it says on standard error, with status 2.
    void reportCommand() {
        TestHome home;
        MakeDay(home.db());
        home.db().Exec("insert into userk(dm,loginuser,pd,userid) values('zhang','张','','002')");
        const auto run = [&](const QStringList &args) {
            QProcess p;
            p.start(TESSALY_BINARY, QStringList{"--home", home.Path(), "--statistics"} + args);
            p.waitForFinished(30000);
            return std::tuple{p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
                              QString::fromUtf8(p.readAllStandardError())};
        };
        const auto [status, out, err] = run({"2026-03-15", "2026-03-15 23:59:59", "--operator", "zhang"});
        QCOMPARE(status, 0);
        const Takings zhang =
            ReadTakings(home.db(), {QDateTime(QDate(2026, 3, 15), QTime(0, 0)),
                                    QDateTime(QDate(2026, 3, 15), QTime(23, 59, 59)), "zhang"});
        QCOMPARE(out, TakingsLines(zhang).join('\n') + '\n');
        QVERIFY(out.startsWith(QStringLiteral("现金消费\t40.00\n")));

        const struct {
            QStringList args;
            QString said;
        } refused[] = {{{"2026-02-30", "2026-03-15"}, "not a date or moment: 2026-02-30"},
                       {{"2026-03-01", "2026-03-15", "--operator", "nobody"}, "unknown operator: nobody"},
                       {{"2026-03-01"}, "--statistics needs FROM and TO"}};
        for (const auto &r : refused) {
            const auto [code, printed, said] = run(r.args);
            QCOMPARE(code, 2);
            QVERIFY(printed.isEmpty());
            QVERIFY2(said.contains(r.said), qPrintable(said));
        }
    }

    void emptyRangeIsAllZero() {
        TestHome home;
        MakeDay(home.db());
        const Takings t = ReadTakings(home.db(), {QDateTime(QDate(2026, 1, 1), QTime(0, 0)),
                                                  QDateTime(QDate(2026, 1, 31), QTime(23, 59, 59)), ""});
        QCOMPARE(Shown(t).join(' '), QStringLiteral("0 0 0 0 0 0 0 0 0 0 0 0 0 0 0"));
    }

    // The chart's bars add up to the figures of the same range, day by day with empty days shown,
    // month by month over a long range.
    void chartAddsUpToTheFigures() {
        TestHome home;
        MakeDay(home.db());
        const TakingsRange range = Day(QDate(2026, 3, 13), QDate(2026, 3, 15));
        const QList<TakingsPeriod> days = ReadTakingsByDay(home.db(), range);
        QStringList labels;
        for (const TakingsPeriod &p : days) labels << p.label;
        QCOMPARE(labels.join(' '), QStringLiteral("03-13 03-14 03-15"));
        const Takings t = ReadTakings(home.db(), range);
        const QList<double> expected[3] = {
            {t.cashConsumption, t.wechatConsumption, t.alipayConsumption, t.storedConsumption,
             t.creditConsumption, t.voucherConsumption},
            {t.cashTopUp, t.wechatTopUp, t.alipayTopUp, t.storedTopUp, t.creditTopUp, t.voucherTopUp},
            {}};
        const TakingsKind kinds[2] = {TakingsKind::Consumption, TakingsKind::TopUp};
        for (int k = 0; k < 2; ++k) {
            const QList<ChartSeries> series = TakingsChartSeries(days, kinds[k]);
            QCOMPARE(series.size(), 6);
            for (int m = 0; m < 6; ++m) {
                QCOMPARE(series[m].values.size(), 3);
                QCOMPARE(series[m].values[0], 0.0);
                const double sum = series[m].values[1] + series[m].values[2];
                // The card and voucher figures are shown to one decimal.
                QCOMPARE(FormatGeneral(m >= 3 ? RoundTo(1, sum) : sum), FormatGeneral(expected[k][m]));
            }
        }
        double all = 0;
        for (const ChartSeries &s : TakingsChartSeries(days, TakingsKind::All))
            for (double v : s.values) all += v;
        QCOMPARE(FormatGeneral(RoundTo(1, all)), FormatGeneral(t.turnover));
        QCOMPARE(CashSeries(TakingsChartSeries(days, TakingsKind::All)), QStringLiteral("0 0 1085.25"));

        const QList<TakingsPeriod> months =
            ReadTakingsByDay(home.db(), Day(QDate(2026, 1, 20), QDate(2026, 4, 2)));
        labels.clear();
        for (const TakingsPeriod &p : months) labels << p.label;
        QCOMPARE(labels.join(' '), QStringLiteral("2026-01 2026-02 2026-03 2026-04"));
        QCOMPARE(FormatGeneral(months[2].takings.cashTopUp), QStringLiteral("1000"));
    }

    // The summary tab shows the figures of the range, names the operator filtered on, and prints
    // the one-page report only after a query with a turnover.
    void summaryTabAndReport() {
        TestHome home;
        MakeDay(home.db());
        CurrentOperator = QStringLiteral("admin");
        ShopParams.strgsmc = QStringLiteral("城东洗车店");
        const QTemporaryDir pdfs;
        SetPrintToPdf(pdfs.path());
        TFormzhtj window;
        Click(window.btnPrint);
        QCOMPARE(home.messages.Last(), QStringLiteral("请先点击查询或没有您需要打印的数据！"));
        QVERIFY(PrintJobs().isEmpty());

        SetRange(window.rangeSummary, "2026-03-15", "2026-03-15");
        window.cbSummaryOperator->setEditText("zhang");
        Click(window.btnSummaryQuery);
        QStringList shown;
        for (QLineEdit *f : window.figures) shown << f->text();
        QCOMPARE(shown.join(' '),
                 QStringLiteral("40.00 0.00 0.00 50.00 200.00 0.00 148.50 0.00 0.00 0.00 0.00 "
                                "150.00 588.50 40.00 0.00"));
        QCOMPARE(window.lbOperator->text(), QStringLiteral("操作员：zhang"));
        QCOMPARE(window.lbRange->text(),
                 QStringLiteral("统计时间：2026-03-15 00:00:00到2026-03-15 23:59:59"));
        Click(window.btnPrint);
        QCOMPARE(PrintJobs().size(), 1);
        QVERIFY(!PrintJobs()[0].preview);
        const QString page = PdfText(PrintJobs()[0].file);
        for (const char *line :
             {"城东洗车店", "综合票据表", "统计时间:", "2026-03-15 00:00:00到2026-03-15 23:59:59",
              "操作员:", "现金消费:", "储值卡消费:", "148.50", "总营业金额:", "588.50",
              "实收现金:", "打印时间:", "2026-03-15 10:30:00"})
            QVERIFY2(page.contains(QString::fromUtf8(line)), line);
        QVERIFY(page.contains(QRegularExpression("操作员:\\s+zhang")));
        QVERIFY(!page.contains("退卡"));

        // Every operator's takings are labelled so, on screen and on paper.
        window.cbSummaryOperator->setEditText("");
        Click(window.btnSummaryQuery);
        QCOMPARE(window.lbOperator->text(), QStringLiteral("操作员：全部"));

        // A day without payments has nothing to print.
        SetRange(window.rangeSummary, "2026-02-01", "2026-02-01");
        Click(window.btnSummaryQuery);
        QCOMPARE(window.figures[12]->text(), QStringLiteral("0.00"));
        Click(window.btnPrint);
        QCOMPARE(home.messages.Last(), QStringLiteral("请先点击查询或没有您需要打印的数据！"));
        QCOMPARE(PrintJobs().size(), 1);
        SetPrintToPdf(QString());
    }

    // The top-up tab: list and totals of the range, of one operator; a shift window opened for an
    // operator without the whole shop's right stays on that operator.
    void topUpsAndTheShift() {
        TestHome home;
        MakeDay(home.db());
        CurrentOperator = QStringLiteral("zhang");
        TFormzhtj shift(QStringLiteral("zhang"), true);
        for (QComboBox *box : {shift.cbTopUpOperator, shift.cbSummaryOperator}) {
            QCOMPARE(box->currentText(), QStringLiteral("zhang"));
            QVERIFY(!box->isEnabled());
        }
        SetRange(shift.rangeTopUps, "2026-03-15", "2026-03-15");
        Click(shift.btnTopUpQuery);
        QCOMPARE(shift.DBGrid1->model()->rowCount(), 2);
        QCOMPARE(shift.panels[1]->text(), QStringLiteral("350.00"));
        QCOMPARE(shift.panels[3]->text(), QStringLiteral("350.00"));

        TFormzhtj whole;
        QVERIFY(whole.cbTopUpOperator->isEnabled());
        QCOMPARE(whole.cbTopUpOperator->currentText(), QString());
        SetRange(whole.rangeTopUps, "2026-03-14", "2026-03-15");
        Click(whole.btnTopUpQuery);
        QCOMPARE(whole.DBGrid1->model()->rowCount(), 4);
        QCOMPARE(whole.panels[1]->text(), QStringLiteral("1850.00"));
        QCOMPARE(whole.panels[3]->text(), QStringLiteral("2050.00"));
        // 车牌号码 titles the plate column.
        QCOMPARE(whole.DBGrid1->model()->headerData(3, Qt::Horizontal).toString(),
                 QStringLiteral("车牌号码"));
        QCOMPARE(whole.DBGrid1->model()->index(0, 3).data().toString(), QStringLiteral("京A1"));

        home.messages.Clear();
        SetRange(whole.rangeTopUps, "2026-01-01", "2026-01-31");
        Click(whole.btnTopUpQuery);
        QCOMPARE(home.messages.Last(), QStringLiteral("没有您需要查询的数据！"));
        QCOMPARE(whole.panels[1]->text(), QStringLiteral("0.00"));
        SetRange(whole.rangeTopUps, "2026-01-01", "2026-13-01");
        Click(whole.btnTopUpQuery);
        QVERIFY(home.messages.Last().startsWith(QStringLiteral("日期格式不对")));
    }

    // Another counter selling meanwhile: the figures and the chart's days are read at one moment.
    void figuresAndChartAreReadAtOneMoment() {
        TestHome home(QDateTime(QDate(2026, 12, 12), QTime(9, 0)));
        GenerateDemoData(home.db(), {60, 40, 50, 20, 300, 60, 25, 0.05}, 7);
        const TakingsRange today{QDateTime(Today(), QTime(0, 0)), QDateTime(Today(), QTime(23, 59, 59)), ""};
        int rounds = 0, written = 0;
        {
            const SellingCounter counter;
            // Two statements a round: many rounds, so that commits fall between them.
            for (; rounds < 1000 || counter.Written() < 100; ++rounds) {
                const TakingsReport r = ReadTakingsReport(home.db(), today);
                double days = 0;
                for (const TakingsPeriod &p : r.periods) days += p.takings.turnover;
                if (RoundTo(1, days) != r.takings.turnover || rounds > 20000) break;
            }
            written = counter.Written();
        }
        QVERIFY(written > 0);
        QVERIFY2(rounds >= 1000, qPrintable(QString("figures apart in round %1").arg(rounds)));
    }
};

QTEST_MAIN(TestTakings)
#include "tst_zhtj.moc"
