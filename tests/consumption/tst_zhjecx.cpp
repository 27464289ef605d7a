// The conversion list: bound days included, card prefix, total, refusals.
#include <QtTest>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "consumption/zhjecx.h"
#include "support/testenv.h"
#include "ui/daterange.h"

class TestZhjecx : public QObject {
    Q_OBJECT
  private slots:
    // Five rows differ only in card and day, and each has a converted amount of 50.1. Cards 1001
    // to 1004 start with "10", while 2001 does not.
    void listsTheBoundDaysWithTheirTotal() {
        TestHome home;
        Tdbhouse &db = home.db();
        const QList<std::pair<const char *, const char *>> rows = {{"1001", "2026-03-09"},
                                                                   {"1002", "2026-03-10"},
                                                                   {"2001", "2026-03-11"},
                                                                   {"1003", "2026-03-12"},
                                                                   {"1004", "2026-03-13"}};
        for (const auto &[card, day] : rows)
            db.Exec(
                "insert into fy_zdzjeb(fykh,fyxm,ljxhje,zhje,yxje,drq,yhfs,fydj) "
                "values(:k,'张三',2350,50.1,350,:d,'满1000返50','金卡')",
                {{"k", card}, {"d", day}});
        auto *window = new TFormzhjecx;
        // The start box opens on 2026-03-15, later than every seeded day. The last query below
        // searches that day alone.
        QCOMPARE(window->range->edFrom->text(), QString("2026-03-15"));
        window->edCard->setText("10");
        window->range->edFrom->setText("2026-03-10");
        window->range->edTo->setText("2026-03-12");
        window->btnQuery->click();
        TQuery &q = db.qzhje;
        // The prefix "10" with days 2026-03-10 to 2026-03-12 keeps 1002 and 1003. 2001 falls in
        // the range but fails the prefix, and 1001 and 1004 lie one day outside it.
        QCOMPARE(q.RecordCount(), 2);
        QCOMPARE(q.Value(0, "fykh").toString() + q.Value(1, "fykh").toString(), QString("10021003"));
        // The total sums the kept rows: 50.1 + 50.1 = 100.2.
        QCOMPARE(window->lbTotal->text(), QString("转换金额合计：100.2"));
        QVERIFY(home.messages.texts.isEmpty());

        // Open ends bound nothing.
        window->edCard->clear();
        window->range->edFrom->clear();
        window->range->edTo->clear();
        window->btnQuery->click();
        // With the card and both days empty, all five rows return.
        QCOMPARE(q.RecordCount(), 5);

        window->range->edFrom->setText("2026-3-x");
        window->btnQuery->click();
        QCOMPARE(home.messages.Last(), QString("日期格式不对，格式如下：2026-03-09"));
        // The malformed start date is refused before any query runs, so the query still holds the
        // five rows from the previous search.
        QCOMPARE(q.RecordCount(), 5);  // nothing searched

        window->range->edFrom->setText("2026-03-15");
        window->range->edTo->setText("2026-03-15");
        window->btnQuery->click();
        QCOMPARE(home.messages.Last(), QString("没有您需要查询的数据！"));
        QCOMPARE(q.RecordCount(), 0);
        // An empty result shows its message and a total of 0.
        QCOMPARE(window->lbTotal->text(), QString("转换金额合计：0"));
        window->close();
    }
};

QTEST_MAIN(TestZhjecx)
#include "tst_zhjecx.moc"
