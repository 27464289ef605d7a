/*
 * Formats and parses money amounts: general number text, cents rounded half to even, and the
 * Chinese capital-numeral form printed on vouchers. AmountInWords walks the integer digits, then
 * at most two decimals, passing a pending-zero flag between them.
 */
#include "core/convert.h"

#include <cmath>

#include <QRegularExpression>

namespace {
const QString kDigitWords = QStringLiteral("零壹贰叁肆伍陆柒捌玖");

const QRegularExpression &PlainDecimal() {
    // An optional minus, then digits with an optional point, or a point followed by digits; no
    // exponent, plus sign or grouping.
    static const QRegularExpression re(QStringLiteral("^-?(\\d+\\.?\\d*|\\.\\d+)$"));
    return re;
}

// The word of an integer place, chosen by the first decimal digit of the place number; this is
// what the printed vouchers have always shown, including for the unusual places above 10.
QChar PlaceWord(int place) {
    switch (QString::number(place).at(0).unicode()) {
        case '0':
            return u'元';
        case '1':
        case '5':
        case '9':
            return u'拾';
        case '2':
        case '6':
            return u'佰';
        case '3':
        case '7':
            return u'仟';
        case '4':
            return u'万';
        default:
            return u'亿';
    }
}

QString IntegerWords(const QString &digits, bool *pendingZero) {
    QString out;
    for (int i = 0; i < digits.size(); ++i) {
        // Place 0 is the units digit: in "105", 1 is place 2 and 5 is place 0.
        const int place = int(digits.size()) - 1 - i;
        const int d = digits.at(i).digitValue();
        if (d == 0) {
            *pendingZero = true;
            // A zero at the ten-thousands place still writes 万 to close that group, unless 亿 was
            // just written: 100000 gives 壹拾万元.
            if (place == 4 && !out.endsWith(u'亿')) out += u'万';
            if (place == 0) out += u'元';
            continue;
        }
        // "105" yields 壹佰, the zero stays pending, then 零伍元 completes it.
        if (*pendingZero) out += u'零';
        out += kDigitWords.at(d);
        out += PlaceWord(place);
        *pendingZero = false;
    }
    return out;
}

QString FractionWords(const QString &digits, bool *pendingZero) {
    static const QChar units[] = {u'角', u'分'};
    QString out;
    // Only 角 and 分 exist, so digits after the second decimal are ignored.
    for (int i = 0; i < digits.size() && i < 2; ++i) {
        const int d = digits.at(i).digitValue();
        if (d == 0) {
            *pendingZero = true;
            continue;
        }
        // A zero between the units and 分 is spoken only before 分: 1.05 gives 壹元零伍分, while 1.50
        // gives 壹元伍角.
        if (*pendingZero && i == 1) out += u'零';
        out += kDigitWords.at(d);
        out += units[i];
        *pendingZero = false;
    }
    return out;
}
}  // namespace

QString FormatGeneral(double value) {
    if (value == 0) return QStringLiteral("0");  // also turns -0 into 0
    if (!std::isfinite(value)) return QString::number(value);
    // The 15 significant digits of the scientific form, written out positionally.
    const QString scientific = QString::number(std::fabs(value), 'e', 14);  // "d.ddddddddddddddde±x"
    const int e = int(scientific.indexOf(u'e'));
    // 1234.5 gives "1.23450000000000e+03"; the mantissa digits trimmed to "12345" and exponent 3
    // make 4 integer digits, so the result is "1234.5".
    QString digits = scientific.left(e).remove(u'.');
    while (digits.size() > 1 && digits.endsWith(u'0')) digits.chop(1);
    const int integerDigits = scientific.mid(e + 1).toInt() + 1;
    QString text;
    // Below 1, the exponent sets the leading zeros: 0.05 has exponent -2, so integerDigits is -1
    // and the text is "0." + "0" + "5".
    if (integerDigits <= 0)
        text = QStringLiteral("0.") + QString(-integerDigits, u'0') + digits;
    else if (integerDigits >= digits.size())
        text = digits + QString(integerDigits - digits.size(), u'0');
    else
        text = digits.left(integerDigits) + u'.' + digits.mid(integerDigits);
    return value < 0 ? u'-' + text : text;
}

QString FormatMoney(double amount) {
    // Rounded to cents first, so the text matches the value stored.
    return QString::number(Cents(amount), 'f', 2);
}

QString AmountInWords(const QString &decimalText) {
    const QString text = decimalText.trimmed();
    if (!PlainDecimal().match(text).hasMatch()) return {};
    const bool negative = text.startsWith(u'-');
    const QString unsignedText = negative ? text.mid(1) : text;
    const int dot = int(unsignedText.indexOf(u'.'));

    bool pendingZero = false;
    QString words = IntegerWords(dot < 0 ? unsignedText : unsignedText.left(dot), &pendingZero);
    if (dot >= 0) words += FractionWords(unsignedText.mid(dot + 1), &pendingZero);
    // 整 closes any amount that writes no 分, as with whole amounts or those ending in 角.
    if (!words.contains(u'分')) words += u'整';
    return negative ? QStringLiteral("负") + words : words;
}

double RoundTo(int count, double value) {
    const double scale = std::pow(10.0, count);
    // nearbyint under the default rounding mode takes halves to the even neighbour.
    return std::nearbyint(value * scale) / scale;
}

double Cents(double amount) {
    // Adding 0.0 turns the -0 from rounding a small negative such as -0.001 into +0.
    return RoundTo(2, amount) + 0.0;
}

bool ExceedsBalance(double amount, double balance) {
    // A difference below half a cent does not count: 10.001 against a balance of 10 is not over
    // it.
    return amount - balance >= 0.005;
}

QString AmountLimitRefusal(const QString &caption, double value) {
    // On the value stored: 999999999.995 is written as a billion.
    if (std::fabs(RoundTo(2, value)) < 1e9) return {};
    return caption + QStringLiteral("不能达到十亿元！");
}

bool ParseAmount(const QString &text, double *value) {
    const QString t = text.trimmed();
    if (!PlainDecimal().match(t).hasMatch()) return false;
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v)) return false;
    *value = v;
    return true;
}
