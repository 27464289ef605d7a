/*
 * Checks the pinyin routines that turn text into initials for look-up. PinyinInitials matches
 * known words, longest first, before falling back to single characters, while
 * PinyinInitialsByCharacter reads one character at a time. PinyinInitialsOfBytes takes raw GBK
 * bytes, and PinyinOfChar gives the whole syllable of one two-byte GBK character. Characters
 * outside GBK, controls and some signs give nothing; ASCII letters, digits and other signs pass
 * through, and full-width letters and brackets fold to ASCII. The last test walks the whole GBK
 * code space and requires a syllable for every Han character except a listed few.
 */
#include <QStringDecoder>
#include <QtTest>

#include "core/pinyin.h"

class TestPinyin : public QObject {
    Q_OBJECT
  private slots:
    void initialsOfText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("initials");
        QTest::newRow("name") << QStringLiteral("张三") << QStringLiteral("zs");
        QTest::newRow("letters and digits kept") << QStringLiteral("宝马X5") << QStringLiteral("bmX5");
        QTest::newRow("space dropped") << QStringLiteral("A-1 洗车") << QStringLiteral("A-1xc");
        // Full-width letters fold to their ASCII forms and keep their case; full-width brackets
        // fold the same way.
        QTest::newRow("full-width letters") << QStringLiteral("ＢＭＷ") << QStringLiteral("BMW");
        QTest::newRow("full-width brackets, small letters")
            << QStringLiteral("（ａ）［ｚ］") << QStringLiteral("(a)[z]");
        QTest::newRow("circled number") << QStringLiteral("①号") << QStringLiteral("1h");
        // A character whose reading is digits gives its first digit. PinyinOfChar gives "12" for
        // Ⅻ, so its initial is "1".
        QTest::newRow("ten reads as its first digit") << QStringLiteral("⑩") << QStringLiteral("1");
        QTest::newRow("roman twelve") << QStringLiteral("Ⅻ") << QStringLiteral("1");
        // Greek letters take the first letter of their syllable, so φ, which reads "ph", gives p.
        QTest::newRow("greek") << QStringLiteral("Ωθφ") << QStringLiteral("otp");
        QTest::newRow("ling and compatibility form") << QStringLiteral("〇郎") << QStringLiteral("ll");
        QTest::newRow("unit character") << QStringLiteral("瓩") << QStringLiteral("q");
        // These ASCII signs and the tab are dropped; the next row lists the signs that are kept.
        QTest::newRow("signs dropped")
            << QStringLiteral("a'b,c/d;e=f\\g_h`i{j|k}l~m\tn") << QStringLiteral("abcdefghijklmn");
        QTest::newRow("other signs kept") << QStringLiteral("#1.5(+)?") << QStringLiteral("#1.5(+)?");
        QTest::newRow("other full-width signs dropped") << QStringLiteral("！＃，车") << QStringLiteral("c");
        // The character above U+FFFF lies outside GBK and gives nothing, while the characters
        // around it still read.
        QTest::newRow("outside GBK dropped") << QStringLiteral("洗\U0001F697车") << QStringLiteral("xc");
        QTest::newRow("empty") << QString() << QString();
    }
    void initialsOfText() {
        QFETCH(QString, text);
        QFETCH(QString, initials);
        QCOMPARE(PinyinInitials(text), initials);
    }

    // Brands and services read as the words they are, not character by character.
    void wordsReadAsWords_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("initials");
        QTest::addColumn<QString>("byCharacter");
        // The first column is the word-aware reading and the second the per-character one. For
        // example, 长 gives z on its own but c inside the word 长安.
        QTest::newRow("brand") << QStringLiteral("长安") << QStringLiteral("ca") << QStringLiteral("za");
        QTest::newRow("brand and model")
            << QStringLiteral("长城H6") << QStringLiteral("ccH6") << QStringLiteral("zcH6");
        QTest::newRow("word and characters")
            << QStringLiteral("空调清洗") << QStringLiteral("ktqx") << QStringLiteral("kdqx");
        QTest::newRow("place") << QStringLiteral("重庆") << QStringLiteral("cq") << QStringLiteral("zq");
        QTest::newRow("word, then a character")
            << QStringLiteral("银行卡") << QStringLiteral("yhk") << QStringLiteral("yxk");
        // The space between the two words is dropped, and each word keeps its own reading.
        QTest::newRow("words apart") << QStringLiteral("重庆 长安") << QStringLiteral("cqca")
                                     << QStringLiteral("zqza");
        // 人行 reads rénháng; the longer 人行道 rénxíngdào wins.
        QTest::newRow("longest word first")
            << QStringLiteral("人行道") << QStringLiteral("rxd") << QStringLiteral("rxd");
        QTest::newRow("shorter word alone")
            << QStringLiteral("人行") << QStringLiteral("rh") << QStringLiteral("rx");
        // 旅长 reads as its characters do, yet it must stay a word: without it 长调 would be read.
        QTest::newRow("word stops a match across its end")
            << QStringLiteral("旅长调度") << QStringLiteral("lzdd") << QStringLiteral("lzdd");
        QTest::newRow("name") << QStringLiteral("张三") << QStringLiteral("zs") << QStringLiteral("zs");
    }
    void wordsReadAsWords() {
        QFETCH(QString, text);
        QFETCH(QString, initials);
        QFETCH(QString, byCharacter);
        QCOMPARE(PinyinInitials(text), initials);
        QCOMPARE(PinyinInitialsByCharacter(text), byCharacter);
    }

    // The converter's error state must not leak from one text into the next.
    void outsideGbkGivesNothingEveryTime() {
        for (int run = 0; run < 3; ++run) {
            // U+2000B lies beyond GBK and drops out; the two Han characters around it still give
            // zs.
            QCOMPARE(PinyinInitials(QStringLiteral("张\U0002000B三")), QStringLiteral("zs"));
            QCOMPARE(PinyinInitials(QStringLiteral("가?")), QStringLiteral("?"));  // Hangul lies outside GBK
            QCOMPARE(PinyinInitialsByCharacter(QStringLiteral("洗\U0001F697车")), QStringLiteral("xc"));
        }
    }

    void initialsOfBytes_data() {
        QTest::addColumn<QByteArray>("gbk");
        QTest::addColumn<QString>("initials");
        // 张 is D5 C5, 三 is C8 FD.
        QTest::newRow("trailing lead byte dropped") << QByteArray("\xD5\xC5\xC8") << QStringLiteral("z");
        // A trail byte below 0x40 falls outside the trail range walked in the last test. It makes
        // the pair invalid, both bytes go, and the A after them still reads.
        QTest::newRow("lead byte with low trail drops both") << QByteArray(
                                                                    "\xD5\x31"
                                                                    "A")
                                                             << QStringLiteral("A");
        QTest::newRow("lone 0x80 dropped") << QByteArray(
                                                  "\x80"
                                                  "b")
                                           << QStringLiteral("b");
        QTest::newRow("DEL and controls dropped") << QByteArray("\x7F\x01x") << QStringLiteral("x");
        // 0xFF is outside the trail range, so 张's lead byte and the 0xFF give nothing. C8 FD,
        // which is 三, then gives s.
        QTest::newRow("trail byte 0xFF gives nothing")
            << QByteArray("\xD5\xFF\xC8\xFD") << QStringLiteral("s");
        // A 0xFF lead byte likewise takes its following byte with it.
        QTest::newRow("lead byte 0xFF gives nothing")
            << QByteArray("\xFF\xC5\xC8\xFD") << QStringLiteral("s");
        QTest::newRow("row A2 below its symbols") << QByteArray(
                                                         "\xA2\xA0"
                                                         "1")
                                                  << QStringLiteral("1");
    }
    void initialsOfBytes() {
        QFETCH(QByteArray, gbk);
        QFETCH(QString, initials);
        QCOMPARE(PinyinInitialsOfBytes(gbk), initials);
    }

    // Whole syllables write ü as v, so 绿 is "lv". A byte pair in the user-defined area has no
    // syllable.
    void wholeSyllables() {
        QCOMPARE(PinyinOfChar(QByteArray("\xD5\xC5")), QStringLiteral("zhang"));
        QCOMPARE(PinyinOfChar(QByteArray("\xC2\xCC")), QStringLiteral("lv"));  // 绿
        QCOMPARE(PinyinOfChar(QByteArray("\xA6\xD5")), QStringLiteral("ph"));  // φ
        QCOMPARE(PinyinOfChar(QByteArray("\xA2\xFC")), QStringLiteral("12"));  // Ⅻ
        QCOMPARE(PinyinOfChar(QByteArray("\xA1\x40")), QString());             // user-defined area
    }

    // Every Han character GBK holds has a syllable, except a few Japanese-only forms that no
    // Mandarin reading exists for.
    void everyGbkHanCharacterHasASyllable() {
        const QString unread = QStringLiteral("桛烪﨎﨏﨓﨔﨟﨡﨣﨤﨧﨨﨩");
        QString missing;
        int han = 0;
        // Walks every lead byte from 0x81 to 0xFE and every trail byte from 0x40 to 0xFE. Each
        // pair is decoded with a fresh decoder, so one bad pair cannot affect the next.
        for (int b1 = 0x81; b1 <= 0xFE; ++b1) {
            for (int b2 = 0x40; b2 <= 0xFE; ++b2) {
                const char bytes[2] = {char(b1), char(b2)};
                const QByteArray piece(bytes, 2);
                QStringDecoder decoder("GBK");
                const QString ch = decoder.decode(piece);
                // Pairs that fail to decode, or that give more than one QChar, are not single GBK
                // characters and are skipped.
                if (decoder.hasError() || ch.size() != 1) continue;
                // A character counts as Han if it is a Han-script letter, which leaves out
                // radicals and symbols of the same script. 〇 (U+3007) is also counted, although
                // its category is not Letter_Other.
                const bool isHan = ch[0] == QChar(0x3007) || (ch[0].script() == QChar::Script_Han &&
                                                              ch[0].category() == QChar::Letter_Other);
                if (!isHan) continue;
                ++han;
                if (PinyinOfChar(piece).isEmpty()) missing += ch;
            }
        }
        QCOMPARE(han, 20924);  // 20,923 ideographs and 〇
        // The missing characters must be exactly the listed ones, in the order the walk meets
        // them.
        QCOMPARE(missing, unread);
    }
};

QTEST_GUILESS_MAIN(TestPinyin)
#include "tst_pinyin.moc"
