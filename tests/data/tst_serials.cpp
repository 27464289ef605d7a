/*
 * Checks NextSerial against serials already stored. For each data row, nextSerial sets the
 * operator number, fixes the home clock at 2026-03-15 23:59:59 and writes the earlier serials,
 * then expects either the next serial or a DbError. The expected values show the layout: a
 * two-letter prefix, yymmdd, the operator number, then a four-digit sequence. For example, BK +
 * 260315 + 001 + 0001. The last test draws three serials, each inside a committed Transaction, and
 * checks that each one follows the serial written before it.
 */
#include <QtTest>

#include "core/Global.h"
#include "data/serials.h"
#include "support/testenv.h"

// Registers SerialKind with the meta-type system so it can be a QTest data column and be read back
// by QFETCH.
Q_DECLARE_METATYPE(SerialKind)

namespace {
// Consumption vouchers live in fy_xhhzb, every other serial in fy_czb.
void WriteSerials(Tdbhouse &db, const QStringList &serials) {
    // XH serials go to fy_xhhzb.pzhm and every other serial to fy_czb.jylsh, so each row's serials
    // sit where NextSerial reads them.
    for (const QString &s : serials) {
        if (s.startsWith("XH"))
            db.Exec("insert into fy_xhhzb(pzhm) values(:s)", {{"s", s}});
        else
            db.Exec("insert into fy_czb(jylsh) values(:s)", {{"s", s}});
    }
}
}  // namespace

class TestSerials : public QObject {
    Q_OBJECT
  private slots:
    void nextSerial_data() {
        QTest::addColumn<SerialKind>("kind");
        QTest::addColumn<QString>("userid");
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("expected");

        // Short aliases for the four kinds; their prefixes in the rows below are BK, CS, CZ and
        // XH.
        const auto bk = SerialKind::CardIssue, cs = SerialKind::CountTopUp, cz = SerialKind::StoredValueTopUp,
                   xh = SerialKind::Consumption;
        QTest::newRow("first of the day") << bk << "001" << QStringList{} << "BK2603150010001";
        QTest::newRow("0009 then 0010")
            << xh << "001" << QStringList{"XH2603150010003", "XH2603150010009"} << "XH2603150010010";
        // Carrying into the thousands: 0999 is followed by 1000, and the serial stays fifteen
        // characters long.
        QTest::newRow("0999 then 1000") << cz << "001" << QStringList{"CZ2603150010999"} << "CZ2603150011000";
        // Serials of other kinds, in either table, do not advance the CS sequence, so CS starts at
        // 0001.
        QTest::newRow("own prefix only")
            << cs << "001" << QStringList{"CZ2603150010005", "BK2603150010008", "XH2603150010004"}
            << "CS2603150010001";
        // The CZ serial sits in fy_czb with a higher sequence, but the next XH serial follows only
        // the XH serial 0002 stored in fy_xhhzb.
        QTest::newRow("vouchers read from fy_xhhzb only")
            << xh << "001" << QStringList{"CZ2603150010005", "XH2603150010002"} << "XH2603150010003";
        // Operator 002's 0007 is ignored; operator 001 continues from its own 0002.
        QTest::newRow("own operator only")
            << bk << "001" << QStringList{"BK2603150020007", "BK2603150010002"} << "BK2603150010003";
        // A serial dated 260314 does not carry over, so the 15th starts again at 0001.
        QTest::newRow("restarts every day")
            << bk << "001" << QStringList{"BK2603140010005"} << "BK2603150010001";
        // A short or long operator number must not make the sequence read the wrong digits and
        // repeat a serial (after 0099 a fixed position 12-15 would read "00").
        QTest::newRow("two-character operator")
            << xh << "07" << QStringList{"XH260315070099"} << "XH260315070100";
        QTest::newRow("four-character operator")
            << cz << "1234" << QStringList{"CZ26031512344444"} << "CZ26031512344445";
        // An empty expected value marks the case where 9999 is already used and NextSerial must
        // throw.
        QTest::newRow("9999 used up") << bk << "001" << QStringList{"BK2603150019999"} << QString();
        // Another operator whose number starts with ours writes on the same day.
        QTest::newRow("longer operator number alongside")
            << cz << "77" << QStringList{"CZ260315770005", "CZ2603157770020"} << "CZ260315770006";
        QTest::newRow("first of the day, longer number alongside")
            << xh << "77" << QStringList{"XH2603157779999"} << "XH260315770001";
        // An operator number is text, never a pattern.
        QTest::newRow("underscore in the operator number")
            << xh << "0_1" << QStringList{"XH2603150a10009"} << "XH2603150_10001";
        QTest::newRow("percent sign as the operator number")
            << bk << "%" << QStringList{"BK2603150010007", "BK260315%0002"} << "BK260315%0003";
    }

    void nextSerial() {
        QFETCH(SerialKind, kind);
        QFETCH(QString, userid);
        QFETCH(QStringList, existing);
        QFETCH(QString, expected);
        // The clock sits at the last second of the day, and every expected serial still carries
        // 260315.
        TestHome home(QDateTime(QDate(2026, 3, 15), QTime(23, 59, 59)));
        // Sets the operator number that NextSerial puts into the serial for this row.
        CurrentUserId = userid;
        WriteSerials(home.db(), existing);
        if (expected.isEmpty()) {
            QVERIFY_THROWS_EXCEPTION(DbError, NextSerial(home.db(), kind));
            return;
        }
        QCOMPARE(NextSerial(home.db(), kind), expected);
    }

    // The expected serials assume the fresh home's day is 260315 and its operator is 001.
    void serialWrittenInsideTransactionIsSeenByTheNext() {
        TestHome home;
        for (int i = 1; i <= 3; ++i) {
            Transaction t(home.db(), "充值");
            const QString serial = NextSerial(home.db(), SerialKind::StoredValueTopUp);
            // arg(i, 4, 10, '0') pads the loop count to four digits, so the first pass expects
            // ...0010001 and the third ...0010003.
            QCOMPARE(serial, QString("CZ260315001%1").arg(i, 4, 10, QChar('0')));
            // Storing the serial before committing is what makes the next pass read 0002 rather
            // than 0001 again.
            WriteSerials(home.db(), {serial});
            t.commit();
        }
    }
};

QTEST_GUILESS_MAIN(TestSerials)
#include "tst_serials.moc"
