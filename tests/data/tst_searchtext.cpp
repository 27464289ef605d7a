// What a clerk types into a search box is searched for as typed: LIKE's wildcards and escape
// character match only themselves, and no text changes what a statement does.
#include <QtTest>

#include "cards/fykgl.h"
#include "consumption/fykh.h"
#include "consumption/xzxh.h"
#include "data/dbware.h"
#include "support/testenv.h"

namespace {
QStringList Cards(TQuery &q) {
    QStringList cards;
    for (int i = 0; i < q.RecordCount(); ++i) cards << q.Value(i, QStringLiteral("fykh")).toString();
    cards.sort();
    return cards;
}

QStringList Products(TQuery &q) {
    QStringList names;
    for (int i = 0; i < q.RecordCount(); ++i) names << q.Value(i, QStringLiteral("spmc")).toString();
    names.sort();
    return names;
}
}  // namespace

class TestSearchText : public QObject {
    Q_OBJECT
  private slots:
    void typedTextIsSearchedAsTyped() {
        TestHome home;
        Tdbhouse &db = home.db();
        db.Exec(
            "insert into fy_khkhb(fykh,fyxm,cphm,lxdh,pyzjh) values"
            "('1001','张三','粤B10001','13800000001','zs'),('1002','百分%之百','粤B%002','13800000002','bfzb'"
            "),"
            "('1003','下_划','粤B_003','13800000003','xh'),('1004','反\\斜','粤B\\004','13800000004','fx'),"
            "('1005','单''引','粤B''005','13800000005','dy')");
        db.Exec(
            "insert into fy_spmcszb(sslb,spmc,pyzjh,spdw) values('服务类','精洗','jx','次'),"
            "('服务类','九五%折蜡','jwzl','次'),('服务类','玻_璃水','bls','瓶')");
        const QString schema = DatabaseText(db);
        const struct {
            QString text;
            QStringList cards, products;
        } cases[] = {
            {"%", {"1002"}, {"九五%折蜡"}}, {"_", {"1003"}, {"玻_璃水"}},
            {"\\", {"1004"}, {}},           {"'", {"1005"}, {}},
            {"B%0", {"1002"}, {}},          {"'; drop table fy_khkhb; --", {}, {}},
            {"\" or 1=1 --", {}, {}},       {"%' or '1'='1", {}, {}},
        };
        for (const auto &c : cases) {
            TQuery q(db, QStringLiteral("search"));
            OpenMemberSearch(q, {c.text, QString(), false});
            QVERIFY2(Cards(q) == c.cards, qPrintable("member list: " + c.text + " → " + Cards(q).join(',')));
            OpenMemberSearch(q, {c.text, QString(), true});
            const QStringList byEnter = Cards(q);
            for (const QString &card : byEnter)
                QVERIFY2(c.cards.contains(card), qPrintable("Enter: " + c.text));
            OpenMemberLookup(q, c.text);
            QVERIFY2(Cards(q) == c.cards, qPrintable("counter: " + c.text + " → " + Cards(q).join(',')));
            OpenCatalogueSearch(q, c.text);
            QVERIFY2(Products(q) == c.products,
                     qPrintable("catalogue: " + c.text + " → " + Products(q).join(',')));
        }
        QCOMPARE(DatabaseText(db), schema);
        QCOMPARE(CountRows(db, "select * from fy_khkhb"), 6);
    }
};

QTEST_MAIN(TestSearchText)
#include "tst_searchtext.moc"
