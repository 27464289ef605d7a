// The modem driver against a fake GSM modem on a pseudo-terminal.
#include <QtTest>

#include "reminders/smsdevice.h"
#include "reminders/smssend.h"
#include "support/fakemodem.h"

namespace {
// Passed to every GsmModem built in these tests.
const SmsTimeouts kQuick{200, 500, 300, 1000};

// Builds text of exactly size UTF-16 units by appending piece until it is long enough and then
// trimming. For example, Repeat("洗车", 93) grows to 94 units and left(93) keeps 93, so the second
// argument is a length, not a number of copies. A size of 0 gives an empty string.
QString Repeat(const QString &piece, int size) {
    QString text;
    while (text.size() < size) text += piece;
    return text.left(size);
}
}  // namespace

class TestGsmModem : public QObject {
    Q_OBJECT
  private slots:
    // The worked examples: one part to a domestic and an international number, and the head of
    // the first of two linked parts.
    void encodesAsTheStandardSays() {
        // Two Chinese characters fit in a single part.
        QList<SmsPdu> pdus = EncodeSms("13800138000", "你好", 0);
        QCOMPARE(pdus.size(), 1);
        QCOMPARE(pdus[0].hex, QByteArray("0011000B813108108300F00008A7044F60597D"));
        // The length is one byte short of the hex: 38 hex digits make 19 bytes and the length is
        // 18. The + number below gives 40 digits and a length of 19.
        QCOMPARE(pdus[0].length, 18);
        pdus = EncodeSms("+8613800138000", "你好", 0);
        QCOMPARE(pdus[0].hex, QByteArray("0011000D91683108108300F00008A7044F60597D"));
        QCOMPARE(pdus[0].length, 19);
        // 93 characters are more than the 70 that fit one part, so they split into two. The third
        // argument is 7 here and 0 for the single parts.
        pdus = EncodeSms("13800138000", Repeat("洗车", 93), 7);
        QCOMPARE(pdus.size(), 2);
        QVERIFY(pdus[0].hex.startsWith("0051000B813108108300F00008A78C050003070201"));
        QCOMPARE(pdus[0].length, 154);
        // 70 characters fit one part; a pair of surrogates is never cut between two parts.
        QCOMPARE(EncodeSms("13800138000", Repeat("洗", 70), 0).size(), 1);
        // One character made of a surrogate pair, which is two UTF-16 units.
        const QString emoji = QString::fromUtf8("\xF0\x9F\x9A\x97");
        // 66 + 2 + 10 = 78 units need two parts. The pair sits at units 67 and 68, so a first part
        // ending at 67 units would cut it. The decoded first part holding only the 66 'a's shows
        // that the pair went whole to the next part.
        pdus = EncodeSms("13800138000", Repeat("a", 66) + emoji + Repeat("b", 10), 1);
        ReceivedPart first;
        QVERIFY(DecodeSubmit(pdus[0].hex, pdus[0].length, &first));
        QCOMPARE(first.text, Repeat("a", 66));
    }

    void phoneNumbers() {
        // Spaces and hyphens are dropped and a leading 0086 becomes +86. Anything that is then not
        // an 11-digit mobile number gives an empty string: letters, a landline with its area code,
        // ten digits, or empty input.
        const QList<std::pair<QString, QString>> cases = {{"13800138000", "13800138000"},
                                                          {"138 0013 8000", "13800138000"},
                                                          {"+86-138-0013-8000", "+8613800138000"},
                                                          {"0086 13800138000", "+8613800138000"},
                                                          {"abc", ""},
                                                          {"010-12345678", ""},
                                                          {"1380013800", ""},
                                                          {"", ""}};
        for (const auto &[phone, number] : cases) QCOMPARE(SmsPhoneNumber(phone), number);
    }

    void dialogueWithTheModem() {
        // connects and sent are the expected results of Connect and Send. number is what every
        // received part must be addressed to, and why is the reason expected when one of them
        // fails; it is empty when both succeed.
        struct Case {
            const char *name;
            ModemScript script;
            QString phone, text;
            bool connects, sent;
            QString number, why;
        };
        const QString shortText = QStringLiteral("您的爱车已洗好，欢迎取车！");
        // Repeat takes a length, so this is 150 characters plus the five of the shop name, 155 in
        // all, expected as three parts. shortText is 13 characters and goes as one part.
        const QString longText =
            Repeat(QStringLiteral("本周会员洗车八折，打蜡九折。"), 150) + QStringLiteral("【洗车店】");
        // Each script below changes one behaviour of the fake; the cases written {} use the fake's
        // defaults.
        ModemScript keepsEcho, byteByByte, unsolicited, silent, pin, refused, noPrompt, noResult, prefixed,
            atPrompt;
        keepsEcho.keepsEcho = true;
        byteByByte.byteByByte = true;
        unsolicited.unsolicited = true;
        silent.silent = true;
        pin.pin = "SIM PIN";
        refused.refuseSend = 1;
        noPrompt.noPromptFor = 1;
        noResult.noResult = true;
        atPrompt.startsAtPrompt = true;
        prefixed.model = "+CGMM: M35";
        const QList<Case> cases = {
            {"short", {}, "13800138000", shortText, true, true, "13800138000", ""},
            {"long in three parts", {}, "13800138000", longText, true, true, "13800138000", ""},
            {"echo kept on", keepsEcho, "13800138000", longText, true, true, "13800138000", ""},
            {"replies byte by byte", byteByByte, "13800138000", shortText, true, true, "13800138000", ""},
            {"unsolicited lines before the answers", unsolicited, "13800138000", shortText, true, true,
             "13800138000", ""},
            {"model with its prefix", prefixed, "13800138000", shortText, true, true, "13800138000", ""},
            {"spaces in the phone", {}, "138 0013 8000", shortText, true, true, "13800138000", ""},
            {"+86 with hyphens", {}, "+86-138-0013-8000", shortText, true, true, "+8613800138000", ""},
            {"letters for a phone", {}, "abc", shortText, true, false, "", "不是手机号码"},
            {"send refused", refused, "13800138000", shortText, true, false, "",
             "+CMS ERROR: 500（设备错误）"},
            {"no prompt", noPrompt, "13800138000", shortText, true, false, "", "设备没有给出发送提示"},
            {"no answer to a text", noResult, "13800138000", shortText, true, false, "", "发送超时"},
            {"left at the prompt before", atPrompt, "13800138000", shortText, true, true, "13800138000", ""},
            {"no answer", silent, "", "", false, false, "", "设备没有应答"},
            {"SIM PIN", pin, "", "", false, false, "", "SIM卡已锁定（SIM PIN），请先在手机上解除PIN码"},
        };
        // A fresh fake and a fresh modem for each case, so nothing from one dialogue reaches the
        // next.
        for (const Case &c : cases) {
            FakeModem fake(c.script);
            GsmModem modem(kQuick);
            QString chip, why;
            QVERIFY2(modem.Connect(fake.Path(), &chip, &why) == c.connects, c.name);
            // A failed Connect ends the case once its reason is checked; Send is not tried.
            if (!c.connects) {
                QVERIFY2(why == c.why, qPrintable(QString(c.name) + ": " + why));
                continue;
            }
            // With the "+CGMM: M35" model reply the prefix must be stripped to give "M35". Every
            // other script must yield "SIMCOM_SIM800L".
            QVERIFY2(chip == (c.script.model == "+CGMM: M35" ? "M35" : "SIMCOM_SIM800L"), c.name);
            QVERIFY2(modem.Send(c.phone, c.text, &why) == c.sent, qPrintable(QString(c.name) + ": " + why));
            const QList<ReceivedPart> parts = fake.Parts();
            // A refused send must leave no part at the fake, even for the long text.
            if (!c.sent) {
                QVERIFY2(why == c.why, qPrintable(QString(c.name) + ": " + why));
                QVERIFY2(parts.isEmpty(), c.name);
                continue;
            }
            QString joined;
            // Parts must arrive in order, numbered 1..n with total n. They must share one
            // reference, carry the normalized number, and join back to exactly the text sent.
            for (int i = 0; i < parts.size(); ++i) {
                QVERIFY2(parts[i].number == c.number, c.name);
                QVERIFY2(parts[i].total == parts.size() && parts[i].seq == i + 1, c.name);
                QVERIFY2(parts[i].reference == parts[0].reference, c.name);
                joined += parts[i].text;
            }
            QVERIFY2(joined == c.text, c.name);
            QVERIFY2(parts.size() == (c.text == longText ? 3 : 1), c.name);
        }
    }

    // What the fake saw on the edges: no AT+CMGS for a phone that is no number, ESC after a
    // missing prompt, and the next text sent after that.
    void refusalsLeaveTheModemUsable() {
        ModemScript noPrompt;
        noPrompt.noPromptFor = 1;
        FakeModem fake(noPrompt);
        GsmModem modem(kQuick);
        QString chip, why;
        QVERIFY(modem.Connect(fake.Path(), &chip, &why));
        // "abc" is refused before any command is written, as the loop below checks. That also
        // leaves noPromptFor's single missing prompt for the next send.
        QVERIFY(!modem.Send("abc", "x", &why));
        for (const QByteArray &command : fake.Commands()) QVERIFY(!command.startsWith("AT+CMGS"));
        // Escapes seen so far. QTRY_COMPARE then waits, because the ESC may reach the fake only
        // after Send has returned.
        const int escapes = fake.Escapes();
        QVERIFY(!modem.Send("13800138000", "x", &why));
        QTRY_COMPARE(fake.Escapes(), escapes + 1);
        // The third send, after the escaped one, must get through and be the only part received.
        QVERIFY2(modem.Send("13800138000", "再发一次", &why), qPrintable(why));
        QCOMPARE(fake.Parts().size(), 1);
        QCOMPARE(fake.Parts()[0].text, QString("再发一次"));

        ModemScript refuseSecond;
        // The second AT+CMGS is refused, which here is the text for card 1002.
        refuseSecond.refuseSend = 2;
        FakeModem batchModem(refuseSecond);
        GsmModem shop(kQuick);
        QVERIFY(shop.Connect(batchModem.Path(), &chip, &why));
        // Card 1003 has no phone, so it is neither counted as sent nor listed among the failures.
        // The hyphenated phone of 1004 is normalized before sending.
        const QList<SmsRecipient> rows = {{"1001", "张三", "13800000001"},
                                          {"1002", "李四", "13800000002"},
                                          {"1003", "王五", ""},
                                          {"1004", "赵六", "138-0000-0004"}};
        // Each member's phone and text go to the modem. The reason it gives ends up in the failure
        // line as card;name;phone;reason.
        const SmsOutcome outcome = SendSmsToMembers(
            rows, "周末八折", 90000, [&shop](const QString &phone, const QString &text, QString *reason) {
                return shop.Send(phone, text, reason);
            });
        QCOMPARE(outcome.sent, 2);
        QCOMPARE(outcome.failures, QStringList{"1002;李四;13800000002;+CMS ERROR: 500（设备错误）"});
        const QList<ReceivedPart> parts = batchModem.Parts();
        QCOMPARE(parts.size(), 2);
        QCOMPARE(parts[0].number, QString("13800000001"));
        QCOMPARE(parts[1].number, QString("13800000004"));
        QCOMPARE(parts[1].text, QString("周末八折"));
    }

    void portSetting() {
        QString chip, why;
        GsmModem modem(kQuick);
        // "0" counts as no port set.
        QVERIFY(!modem.Connect("0", &chip, &why));
        QCOMPARE(why, QString("没有设置串口"));
        QVERIFY(!modem.Connect("/dev/no-such-modem", &chip, &why));
        QVERIFY(why.startsWith("无法打开串口/dev/no-such-modem"));
        // A path is used as given, while a number n names /dev/ttyS(n-1), so "2" gives /dev/ttyS1.
        QCOMPARE(SerialPortName("/dev/ttyUSB0"), QString("/dev/ttyUSB0"));
        QCOMPARE(SerialPortName("2"), QString("/dev/ttyS1"));
    }
};

QTEST_GUILESS_MAIN(TestGsmModem)
#include "tst_gsmmodem.moc"
