// The takings of a range: payments by method and kind, refunds, one operator or all.
#include <QProcess>
#include <QtTest>

#include "core/convert.h"
#include "stats/zhtj.h"
#include "support/testenv.h"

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
        QVERIFY(out.startsWith(QStringLiteral("现金消费\t40\n")));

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
};

QTEST_MAIN(TestTakings)
#include "tst_zhtj.moc"
