/*
 * Checks the shared routines behind amounts, passwords and key entry. Passwords are stored as
 * PBKDF2-HMAC-SHA256 strings and checked with VerifyPassword, and member passwords ignore case.
 * Amount text goes through ParseAmount and is rounded half to even by RoundTo. FormatGeneral and
 * FormatMoney print amounts, and AmountInWords spells them out in Chinese capital numerals.
 * ExceedsBalance and AmountLimitRefusal compare them against limits. KeyAccepted decides,
 * character by character, what a KeyFilter lets into a box, and InstallKeyFilter applies that rule
 * to a live QLineEdit.
 */
#include <QDialog>
#include <QLineEdit>
#include <QtTest>

#include "core/convert.h"
#include "core/passwordhash.h"
#include "support/testenv.h"
#include "ui/keyfilters.h"

// Registers KeyFilter with the meta-type system so that it can serve as a QTest data column.
Q_DECLARE_METATYPE(KeyFilter)

class TestRoutines : public QObject {
    Q_OBJECT
  private slots:
    // Stored hashes are standard PBKDF2-HMAC-SHA256: the published vector (password "passwd",
    // salt "salt", one iteration) verifies, so hashes written by any earlier build still do.
    void passwordHashesAreStandardPbkdf2() {
        // The stored form is "pbkdf2-sha256$", the iteration count, "$", the Base64 salt, "$" and
        // the Base64 derived key.
        const QString stored =
            "pbkdf2-sha256$1$" + QByteArray("salt").toBase64() + "$" +
            QByteArray::fromHex("55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc")
                .toBase64();
        QVERIFY(VerifyPassword("passwd", stored));
        QVERIFY(!VerifyPassword("passwe", stored));
        const QString member = HashMemberPassword("abc");
        // A member password hashed from "abc" verifies against "ABC", so case is ignored, while
        // "abd" fails. An empty password hashes to an empty string.
        QVERIFY(VerifyMemberPassword("ABC", member));
        QVERIFY(!VerifyMemberPassword("abd", member));
        QCOMPARE(HashMemberPassword(""), QString());
    }

    void amountInWords_data() {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("words");
        // Amounts read in capital numerals with 元, 角 and 分. 整 closes any amount that has no 分, as
        // 123.50 ends in 伍角整.
        QTest::newRow("123.50") << "123.50"
                                << "壹佰贰拾叁元伍角整";
        QTest::newRow("100000") << "100000"
                                << "壹拾万元整";
        QTest::newRow("1005.00") << "1005.00"
                                 << "壹仟零伍元整";
        // Below one yuan the text starts at 元 with no digit before it. A zero 角 before a nonzero 分
        // reads as 零.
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
        // A run of zero digits between spoken digits reads as a single 零. So 10010 is 壹万, then one
        // 零 for the zero thousands and hundreds, then 壹拾.
        QTest::newRow("zeros inside 万") << "10010"
                                         << "壹万零壹拾元整";
        QTest::newRow("万 kept with zero digit") << "1200345"
                                                 << "壹佰贰拾万零叁佰肆拾伍元整";
        QTest::newRow("亿 then zeros") << "300000000"
                                       << "叁亿元整";
        QTest::newRow("亿 then 万") << "105060000"
                                    << "壹亿零伍佰零陆万元整";
        // In 100000001 the whole zero 万 group and the zero thousands fold into the single 零 before
        // 壹.
        QTest::newRow("亿 and zero 万 group") << "100000001"
                                              << "壹亿零壹元整";
        QTest::newRow("ten-digit place") << "1234567890"
                                         << "壹拾贰亿叁仟肆佰伍拾陆万柒仟捌佰玖拾元整";
        // Digits past the second decimal are cut, not rounded. Rounding 1.239 would give 1.24, yet
        // it reads 贰角叁分.
        QTest::newRow("third decimal not spoken") << "1.239"
                                                  << "壹元贰角叁分";
        QTest::newRow("negative") << "-2.50"
                                  << "负贰元伍角整";
        // Text that is not a number, and empty text, both give an empty string.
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
        // Exact halves go to the even neighbour: 2.5 to 2, 3.5 to 4 and -2.5 to -2. 2.51 is above
        // the half and goes up to 3.
        QTest::newRow("2.5") << 0 << 2.5 << 2.0;
        QTest::newRow("3.5") << 0 << 3.5 << 4.0;
        QTest::newRow("-2.5") << 0 << -2.5 << -2.0;
        QTest::newRow("2.51") << 0 << 2.51 << 3.0;
        // 0.125 and 0.375 are exact in binary, so they are true halves at two decimals and go to
        // the even digits, 0.12 and 0.38. 1.2346 is not a half and rounds normally.
        QTest::newRow("0.125 to 2") << 2 << 0.125 << 0.12;
        QTest::newRow("0.375 to 2") << 2 << 0.375 << 0.38;
        QTest::newRow("1.2346 to 3") << 3 << 1.2346 << 1.235;
        // Sums that drift in binary come back to the cent they stand for.
        QTest::newRow("0.1 + 0.2") << 2 << 0.1 + 0.2 << 0.3;
        QTest::newRow("100.3 - 50.1") << 2 << 100.3 - 50.1 << 50.2;
        QTest::newRow("100 x 1.1") << 2 << 100 * 1.1 << 110.0;
        QTest::newRow("9 x 0.95 x 10") << 2 << 9 * 0.95 * 10 << 85.5;
        // A value that drifted just below zero rounds to zero at two decimals.
        QTest::newRow("-7.1e-15") << 2 << -7.105427357601e-15 << 0.0;
    }

    void roundToTakesHalvesToEven() {
        QFETCH(int, count);
        QFETCH(double, value);
        QFETCH(double, rounded);
        QCOMPARE(Exact(RoundTo(count, value)), Exact(rounded));
    }

    void formatGeneralIsPlainDecimalThatReadsBack_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        // FormatGeneral prints plain decimals with no exponent. Whole values print with no point,
        // and -0.0 prints as 0.
        QTest::newRow("whole") << 110.0 << "110";
        QTest::newRow("decimal") << 88.5 << "88.5";
        QTest::newRow("negative") << -22.75 << "-22.75";
        QTest::newRow("minus zero") << -0.0 << "0";
        // At most 15 significant digits are kept. This hides binary drift, so 0.1 + 0.2 prints
        // 0.3, and it turns 1234567890123456789 into 1234567890123460000.
        QTest::newRow("0.1 + 0.2") << 0.1 + 0.2 << "0.3";
        QTest::newRow("100 x 1.1") << 100 * 1.1 << "110";
        QTest::newRow("15 digits") << 123456789.012345 << "123456789.012345";
        QTest::newRow("beyond 15 digits") << 1234567890123456789.0 << "1234567890123460000";
        QTest::newRow("1e-05") << 1e-05 << "0.00001";
        QTest::newRow("1e+16") << 1e16 << "10000000000000000";
        // Tiny and huge values are written out in full. The drifted zero prints fourteen zeros
        // after the point and then its 13 digits, and 1.5e-300 gets 299 zeros after the point.
        QTest::newRow("drifted zero") << -7.105427357601e-15 << "-0.000000000000007105427357601";
        QTest::newRow("1.5e-300") << 1.5e-300 << "0." + QString(299, '0') + "15";
        QTest::newRow("1e300") << 1e300 << "1" + QString(300, '0');
    }

    // Each printed text must parse back through ParseAmount, which refuses exponents, and must
    // print the same again.
    void formatGeneralIsPlainDecimalThatReadsBack() {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(FormatGeneral(value), text);
        double parsed = 0;
        QVERIFY(ParseAmount(text, &parsed));
        QCOMPARE(FormatGeneral(parsed), text);
    }

    // Money prints with two decimals, whatever a sum of doubles drifted to.
    void formatMoneyHasTwoDecimals() {
        // 589255.389999999 goes up to .39, and -0.001 becomes zero and prints with no minus sign.
        // 1014.125 is exact in binary and prints 1014.12. -3.005 is stored just short of the half
        // and prints -3.00.
        const std::pair<double, const char *> cases[] = {{589255.389999999, "589255.39"},
                                                         {0, "0.00"},
                                                         {-0.001, "0.00"},
                                                         {12.5, "12.50"},
                                                         {-3.005, "-3.00"},
                                                         {1014.125, "1014.12"},
                                                         {999999999.994, "999999999.99"}};
        for (const auto &[value, text] : cases) QCOMPARE(FormatMoney(value), QString(text));
    }

    void amountIsComparedWithABalanceAtHalfACent_data() {
        QTest::addColumn<double>("amount");
        QTest::addColumn<double>("balance");
        QTest::addColumn<bool>("exceeds");
        // 100.3 - 50.1 comes out a few 1e-15 below 50.2, so the 50.2 a user sees does not exceed
        // it. Drift of that size never counts as exceeding, while a cent more does.
        QTest::newRow("the 50.2 shown after 100.3 - 50.1") << 50.2 << 100.3 - 50.1 << false;
        QTest::newRow("equal") << 50.2 << 50.2 << false;
        QTest::newRow("one cent more") << 50.21 << 50.2 << true;
        QTest::newRow("one cent less") << 50.19 << 50.2 << false;
        QTest::newRow("nothing from a drifted zero") << 0.0 << -7.105427357601e-15 << false;
        QTest::newRow("a cent from nothing") << 0.01 << 0.0 << true;
        QTest::newRow("0.3 from 0.1 + 0.2") << 0.3 << 0.1 + 0.2 << false;
    }

    void amountIsComparedWithABalanceAtHalfACent() {
        QFETCH(double, amount);
        QFETCH(double, balance);
        QFETCH(bool, exceeds);
        QCOMPARE(ExceedsBalance(amount, balance), exceeds);
    }

    void amountsOfABillionAreRefused() {
        // The refusal starts only at a magnitude of one billion. 999999999.99 of either sign
        // passes with an empty string, while 1e9 and -1e9 give the label followed by a fixed
        // refusal text.
        QCOMPARE(AmountLimitRefusal("续费金额", 999999999.99), QString());
        QCOMPARE(AmountLimitRefusal("续费金额", -999999999.99), QString());
        QCOMPARE(AmountLimitRefusal("续费金额", 1e9), QString("续费金额不能达到十亿元！"));
        QCOMPARE(AmountLimitRefusal("应收金额", -1e9), QString("应收金额不能达到十亿元！"));
    }

    void parseAmount_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("value");
        // ParseAmount accepts an optional leading minus, digits with at most one point that may
        // start or end the text, and surrounding spaces. Exponents, inf, nan, separators, inner
        // spaces and values beyond the double range all fail.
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
        // parsed starts at -1, so the check shows that a refused text leaves the output untouched.
        double parsed = -1;
        QCOMPARE(ParseAmount(text, &parsed), ok);
        QCOMPARE(parsed, ok ? value : -1.0);
    }

    void keyFilters_data() {
        QTest::addColumn<KeyFilter>("filter");
        QTest::addColumn<QString>("accepted");
        QTest::addColumn<QString>("refused");
        // Every filter takes digits, the point and backspace. Minus is accepted only by the signed
        // filters and Escape (0x1b) only by the Esc ones. Plus, e, a and comma are refused by all
        // four.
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
        // UnsignedDecimal swallows a, the minus and x, which leaves 12.5. Backspace then removes
        // the 5, Left moves before the point and Delete removes it, which leaves 12.
        QTest::keyClicks(&edit, "1a2-.5x");
        QCOMPARE(edit.text(), QString("12.5"));
        QTest::keyClick(&edit, Qt::Key_Backspace);
        QTest::keyClick(&edit, Qt::Key_Left);
        QTest::keyClick(&edit, Qt::Key_Delete);
        QCOMPARE(edit.text(), QString("12"));
        // Return is let through, so returnPressed still fires.
        QTest::keyClick(&edit, Qt::Key_Return);
        QVERIFY(entered);

        // Escape in a filtered box still closes its dialog.
        QDialog dialog;
        auto *amount = new QLineEdit(&dialog);
        InstallKeyFilter(amount, KeyFilter::UnsignedDecimal);
        dialog.show();
        amount->setFocus();
        // UnsignedDecimal refuses the Escape character, yet the key still reaches the dialog and
        // closes it.
        QTest::keyClick(amount, Qt::Key_Escape);
        QVERIFY(!dialog.isVisible());
        QLineEdit withEscape;
        InstallKeyFilter(&withEscape, KeyFilter::SignedDecimalEsc);
        // SignedDecimalEsc keeps the minus and drops the letter.
        QTest::keyClicks(&withEscape, "-3a");
        QCOMPARE(withEscape.text(), QString("-3"));
    }
};

QTEST_MAIN(TestRoutines)
#include "tst_routines.moc"
