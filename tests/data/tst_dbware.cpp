// Query objects: the rows they hold are the rows the engine returned.
#include <limits>

#include <QtTest>

#include "data/dbware.h"
#include "support/testenv.h"

namespace {
void CreateCells(Tdbhouse &db, int rows) {
    db.Exec("create table cells(i integer, r real, s text, b blob, n text)");
    Transaction t(db, "cells");
    for (int k = 0; k < rows; ++k)
        db.Exec("insert into cells(i,r,s,b) values(:i,:r,:s,:b)",
                {{"i", qint64(k) << 33},
                 {"r", k + 0.25},
                 {"s", k == 1 ? QString("") : QString("会员%1").arg(k)},
                 {"b", QByteArray("\0\1", 2) + QByteArray::number(k)}});
    t.commit();
}
}  // namespace

class TestQueryRows : public QObject {
    Q_OBJECT
  private slots:
    // Lists read their rows straight from the engine: no row may be lost or repeated at either
    // end, and every kind of cell must come back with its type.
    void everyCellComesBackAsStored_data() {
        QTest::addColumn<int>("rows");
        for (int rows : {0, 1, 2, 700}) QTest::addRow("%d rows", rows) << rows;
    }

    void everyCellComesBackAsStored() {
        QFETCH(int, rows);
        TestHome home;
        CreateCells(home.db(), rows);
        TQuery &q = home.db().qcx;
        q.Open("select * from cells order by i");
        QVERIFY(q.Active());
        QCOMPARE(q.FieldNames(), (QStringList{"i", "r", "s", "b", "n"}));
        QCOMPARE(q.RecordCount(), rows);
        for (int k = 0; k < rows; ++k) {
            QCOMPARE(q.Value(k, 0).typeId(), QMetaType::LongLong);
            QCOMPARE(q.Value(k, 0).toLongLong(), qint64(k) << 33);
            QCOMPARE(q.Value(k, 1).typeId(), QMetaType::Double);
            QCOMPARE(q.Value(k, 1).toDouble(), k + 0.25);
            QCOMPARE(q.Value(k, 2).typeId(), QMetaType::QString);
            QCOMPARE(q.Value(k, 2).toString(), k == 1 ? QString("") : QString("会员%1").arg(k));
            QCOMPARE(q.Value(k, 3).typeId(), QMetaType::QByteArray);
            QCOMPARE(q.Value(k, 3).toByteArray(), QByteArray("\0\1", 2) + QByteArray::number(k));
            QVERIFY(!q.Value(k, 4).isValid());
        }
    }

    // A list in card order read a page at a time: every row once, in order, whatever the page
    // size, also where a card's rows run over a page's end and for cards differing in case only.
    void pagesInCardOrderHoldEveryRowOnce_data() {
        QTest::addColumn<int>("pageSize");
        for (int size : {1, 2, 3, 7, 50}) QTest::addRow("pages of %d", size) << size;
    }

    void pagesInCardOrderHoldEveryRowOnce() {
        QFETCH(int, pageSize);
        TestHome home;
        Tdbhouse &db = home.db();
        db.Exec("create table lines(iid integer primary key autoincrement, fykh text collate nocase)");
        for (const char *card : {"1002", "", "1001", "A1", "1002", "1001", "a2", "1002", "1001", "", "0000"})
            db.Exec("insert into lines(fykh) values(:k)", {{"k", QString::fromUtf8(card)}});
        TQuery &q = db.qcx;
        q.OpenPaged(
            "select iid,fykh from lines where (fykh,iid) > (:lead,:after) order by fykh,iid limit :limit", {},
            "iid", pageSize, PageOrder::Ascending, "fykh");
        while (q.CanFetchMore()) q.FetchMore();
        QStringList read;
        for (int r = 0; r < q.RecordCount(); ++r)
            read << q.Value(r, 1).toString() + u'/' + q.Value(r, 0).toString();
        QCOMPARE(read, (QStringList{"/2", "/10", "0000/11", "1001/3", "1001/6", "1001/9", "1002/1", "1002/5",
                                    "1002/8", "A1/4", "a2/7"}));
    }

    // A statement that fails on a later row (abs() of the smallest integer overflows) throws and
    // leaves no rows behind, so that no grid shows part of a list as if it were all of it.
    void aRowThatFailsLeavesNoPartialList() {
        TestHome home;
        home.db().Exec("create table numbers(x integer)");
        for (qint64 x : {qint64(1), qint64(2), std::numeric_limits<qint64>::min()})
            home.db().Exec("insert into numbers(x) values(:x)", {{"x", x}});
        TQuery &q = home.db().qcx;
        try {
            q.Open("select abs(x) as a from numbers order by rowid");
            QFAIL("the overflow was not reported");
        } catch (const DbError &e) {
            QVERIFY2(e.engineMessage.contains("integer overflow"), qPrintable(e.engineMessage));
        }
        QVERIFY(!q.Active());
        QCOMPARE(q.RecordCount(), 0);
        QVERIFY(q.FieldNames().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestQueryRows)
#include "tst_dbware.moc"
