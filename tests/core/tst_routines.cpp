#include <QLineEdit>
#include <QtTest>

#include "core/convert.h"
#include "ui/keyfilters.h"

Q_DECLARE_METATYPE(KeyFilter)

class TestRoutines : public QObject {
    Q_OBJECT
  private slots:
    void amountInWords_data() {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("words");
        QTest::newRow("123.50") << "123.50"
                                << "壹佰贰拾叁元伍角整";
        QTest::newRow("100000") << "100000"
                                << "壹拾万元整";
        QTest::newRow("1005.00") << "1005.00"
                                 << "壹仟零伍元整";
        QTest::newRow("0.05") << "0.05"
                              << "元零伍分";
        QTest::newRow("0.50") << "0.50"
                              << "元伍角整";
        QTest::newRow("no fraction digits") << "8"
                                            << "捌元整";
        QTest::newRow("zero before 分 only") << "10.05"
                                             << "壹拾元零伍分";
        QTest::newRow("角 and 分") << "3.21"
                                   << "叁元贰角壹分";
        QTest::newRow("zeros inside 万") << "10010"
                                         << "壹万零壹拾元整";
        QTest::newRow("万 kept with zero digit") << "1200345"
                                                 << "壹佰贰拾万零叁佰肆拾伍元整";
        QTest::newRow("亿 then zeros") << "300000000"
                                       << "叁亿元整";
        QTest::newRow("亿 then 万") << "105060000"
                                    << "壹亿零伍佰零陆万元整";
        QTest::newRow("亿 and zero 万 group") << "100000001"
                                              << "壹亿零壹元整";
        QTest::newRow("ten-digit place") << "1234567890"
                                         << "壹拾贰亿叁仟肆佰伍拾陆万柒仟捌佰玖拾元整";
        QTest::newRow("third decimal not spoken") << "1.239"
                                                  << "壹元贰角叁分";
        QTest::newRow("negative") << "-2.50"
                                  << "负贰元伍角整";
        QTest::newRow("not a number") << "1.2.3"
                                      << "";
        QTest::newRow("empty") << ""
                               << "";
    }

    void amountInWords() {
        QFETCH(QString, amount);
        QFETCH(QString, words);
        QCOMPARE(AmountInWords(amount), words);
    }

    void roundToTakesHalvesToEven_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("rounded");
        QTest::newRow("2.5") << 0 << 2.5 << 2.0;
        QTest::newRow("3.5") << 0 << 3.5 << 4.0;
        QTest::newRow("-2.5") << 0 << -2.5 << -2.0;
        QTest::newRow("2.51") << 0 << 2.51 << 3.0;
        QTest::newRow("0.125 to 2") << 2 << 0.125 << 0.12;
        QTest::newRow("0.375 to 2") << 2 << 0.375 << 0.38;
        QTest::newRow("1.2346 to 3") << 3 << 1.2346 << 1.235;
    }

    void roundToTakesHalvesToEven() {
        QFETCH(int, count);
        QFETCH(double, value);
        QFETCH(double, rounded);
        QCOMPARE(RoundTo(count, value), rounded);
    }

    void parseAmount_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("value");
        QTest::newRow("whole") << "12" << true << 12.0;
        QTest::newRow("decimal") << "12.75" << true << 12.75;
        QTest::newRow("negative") << "-3.5" << true << -3.5;
        QTest::newRow("leading point") << ".5" << true << 0.5;
        QTest::newRow("trailing point") << "5." << true << 5.0;
        QTest::newRow("spaces around") << " 7.2 " << true << 7.2;
        QTest::newRow("empty") << "" << false << 0.0;
        QTest::newRow("blank") << "  " << false << 0.0;
        QTest::newRow("point only") << "." << false << 0.0;
        QTest::newRow("minus only") << "-" << false << 0.0;
        QTest::newRow("letters") << "12a" << false << 0.0;
        QTest::newRow("two points") << "1.2.3" << false << 0.0;
        QTest::newRow("two minus") << "--1" << false << 0.0;
        QTest::newRow("inner minus") << "1-2" << false << 0.0;
        QTest::newRow("inner space") << "1 2" << false << 0.0;
        QTest::newRow("exponent") << "1e5" << false << 0.0;
        QTest::newRow("inf") << "inf" << false << 0.0;
        QTest::newRow("nan") << "nan" << false << 0.0;
        QTest::newRow("too large") << QString(400, '9') << false << 0.0;
        QTest::newRow("thousands separator") << "1,000" << false << 0.0;
    }

    void parseAmount() {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(double, value);
        double parsed = -1;
        QCOMPARE(ParseAmount(text, &parsed), ok);
        QCOMPARE(parsed, ok ? value : -1.0);
    }

    void keyFilters_data() {
        QTest::addColumn<KeyFilter>("filter");
        QTest::addColumn<QString>("accepted");
        QTest::addColumn<QString>("refused");
        const QString common = QStringLiteral("0123456789.\b");
        QTest::newRow("signed") << KeyFilter::SignedDecimal << common + "-"
                                << "\x1b+ea,";
        QTest::newRow("unsigned") << KeyFilter::UnsignedDecimal << common << "-\x1b+ea,";
        QTest::newRow("signed esc") << KeyFilter::SignedDecimalEsc << common + "-\x1b"
                                    << "+ea, ";
        QTest::newRow("unsigned esc") << KeyFilter::UnsignedDecimalEsc << common + "\x1b"
                                      << "-+ea, ";
    }

    void keyFilters() {
        QFETCH(KeyFilter, filter);
        QFETCH(QString, accepted);
        QFETCH(QString, refused);
        for (QChar c : accepted)
            QVERIFY2(KeyAccepted(filter, c), qPrintable(QString("refused %1").arg(c.unicode())));
        for (QChar c : refused)
            QVERIFY2(!KeyAccepted(filter, c), qPrintable(QString("accepted %1").arg(c.unicode())));
        QVERIFY(!KeyAccepted(filter, QChar(u'５')));  // full-width digit
    }

    void installedFilterSwallowsRefusedKeysOnly() {
        QLineEdit edit;
        InstallKeyFilter(&edit, KeyFilter::UnsignedDecimal);
        bool entered = false;
        connect(&edit, &QLineEdit::returnPressed, this, [&] { entered = true; });
        QTest::keyClicks(&edit, "1a2-.5x");
        QCOMPARE(edit.text(), QString("12.5"));
        QTest::keyClick(&edit, Qt::Key_Backspace);
        QTest::keyClick(&edit, Qt::Key_Left);
        QTest::keyClick(&edit, Qt::Key_Delete);
        QCOMPARE(edit.text(), QString("12"));
        QTest::keyClick(&edit, Qt::Key_Return);
        QVERIFY(entered);

        QLineEdit withEscape;
        InstallKeyFilter(&withEscape, KeyFilter::SignedDecimalEsc);
        QTest::keyClicks(&withEscape, "-3a");
        QCOMPARE(withEscape.text(), QString("-3"));
    }
};

QTEST_MAIN(TestRoutines)
#include "tst_routines.moc"
