#include "core/pinyin.h"

#include <QHash>
#include <QStringEncoder>
#include <algorithm>

namespace {

#include "core/pinyintable.inc"

struct WordReading {
    const char16_t *word;
    const char *initials;  // one letter per character
};

#include "core/pinyinwords.inc"

constexpr int kColumns = 191;

// Row 0xA2: circled, parenthesised and roman numbers read as their number.
QString NumberSymbol(unsigned char b2) {
    struct Run {
        unsigned char first, last;
    };
    static constexpr Run runs[] = {{0xA1, 0xAA}, {0xB1, 0xC4}, {0xC5, 0xD8},
                                   {0xD9, 0xE2}, {0xE5, 0xEE}, {0xF1, 0xFC}};
    for (const Run &run : runs) {
        if (b2 >= run.first && b2 <= run.last) return QString::number(b2 - run.first + 1);
    }
    return {};
}

// Row 0xA3: full-width brackets, digits and letters read as their ASCII form.
QString FullWidthSymbol(unsigned char b2) {
    const bool kept = b2 == 0xA8 || b2 == 0xA9 || (b2 >= 0xB0 && b2 <= 0xB9) || (b2 >= 0xC1 && b2 <= 0xDB) ||
                      b2 == 0xDD || (b2 >= 0xE1 && b2 <= 0xFA);
    return kept ? QString(QChar(b2 - 0x80)) : QString();
}

// Row 0xA6: Greek letters, capitals and small letters alike, in their Latin transcription.
QString GreekSymbol(unsigned char b2) {
    static const char *const letters[24] = {"a", "b", "g", "d", "e", "z", "e", "th", "i",  "k",  "l",  "m",
                                            "n", "x", "o", "p", "r", "s", "t", "u",  "ph", "kh", "ps", "o"};
    if (b2 >= 0xA1 && b2 <= 0xB8) return QString::fromLatin1(letters[b2 - 0xA1]);
    if (b2 >= 0xC1 && b2 <= 0xD8) return QString::fromLatin1(letters[b2 - 0xC1]);
    return {};
}

// Printable ASCII stays, except the signs that would get in the way of searches.
QString SingleByte(unsigned char b1) {
    static const QByteArray dropped = "',/;=\\_`{|}~";
    if (b1 < 0x21 || b1 > 0x7E || dropped.contains(char(b1))) return {};
    return QString(QChar(b1));
}

QString Syllable(unsigned char b1, unsigned char b2) {
    const int entry = kCharTable[(b1 - 0x81) * kColumns + (b2 - 0x40)];
    return entry == 0 ? QString() : QString::fromLatin1(kSyllables[entry - 1]);
}

}  // namespace

QString PinyinOfChar(const QByteArray &piece) {
    if (piece.isEmpty()) return {};
    const auto b1 = static_cast<unsigned char>(piece[0]);
    const auto b2 = piece.size() > 1 ? static_cast<unsigned char>(piece[1]) : 0;
    if (piece.size() == 1 || b1 < 0x81 || b2 < 0x40) return SingleByte(b1);
    switch (b1) {
        case 0xA2:
            return NumberSymbol(b2);
        case 0xA3:
            return FullWidthSymbol(b2);
        case 0xA6:
            return GreekSymbol(b2);
        default:
            return b1 == 0xFF || b2 == 0xFF ? QString() : Syllable(b1, b2);
    }
}

QString PinyinInitialsOfBytes(const QByteArray &gbk) {
    QString initials;
    for (qsizetype i = 0; i < gbk.size();) {
        const qsizetype length = static_cast<unsigned char>(gbk[i]) > 0x80 && i + 1 < gbk.size() ? 2 : 1;
        const QString text = PinyinOfChar(gbk.mid(i, length));
        if (!text.isEmpty()) initials += text[0];
        i += length;
    }
    return initials;
}

namespace {

// The GBK form of one character, empty for a character GBK lacks. The converter's error flag
// sticks once set, so a character it cannot write is told by its substitute instead: GBK
// writes every character beyond ASCII with a first byte above 0x7F, the substitute is '?'.
QByteArray GbkOf(QStringView ch) {
    // Opening the converter costs far more than a name's conversion: keep one.
    thread_local QStringEncoder encoder("GBK", QStringConverter::Flag::Stateless);
    const QByteArray bytes = encoder.encode(ch);
    const bool substituted = ch.front().unicode() > 0x7F && !bytes.isEmpty() && uchar(bytes[0]) < 0x80;
    return substituted ? QByteArray() : bytes;
}

// The word table by text, and the length of its longest word by first two characters: most
// places in a name start no word, and one look-up of two characters tells so.
struct WordIndex {
    QHash<QStringView, QLatin1StringView> initials;
    QHash<quint32, qsizetype> longest;
};

quint32 PairAt(QStringView text, qsizetype at) {
    return quint32(text[at].unicode()) << 16 | text[at + 1].unicode();
}

const WordIndex &Words() {
    static const WordIndex index = [] {
        WordIndex built;
        built.initials.reserve(std::size(kWords));
        for (const WordReading &w : kWords) {
            const QStringView word(w.word);
            built.initials.insert(word, QLatin1StringView(w.initials));
            qsizetype &longest = built.longest[PairAt(word, 0)];
            longest = std::max(longest, word.size());
        }
        return built;
    }();
    return index;
}

// Initials of the longest word starting at `at`; empty when no word of the table starts there.
QLatin1StringView WordAt(QStringView text, qsizetype at) {
    if (text.size() - at < 2) return {};
    const WordIndex &words = Words();
    const qsizetype longest = std::min(words.longest.value(PairAt(text, at)), text.size() - at);
    for (qsizetype length = longest; length > 1; --length) {
        const auto found = words.initials.constFind(text.mid(at, length));
        if (found != words.initials.cend()) return *found;
    }
    return {};
}

QString Initials(QStringView text, bool readWords) {
    QString initials;
    for (qsizetype i = 0; i < text.size();) {
        const QLatin1StringView word = readWords ? WordAt(text, i) : QLatin1StringView();
        if (!word.isEmpty()) {
            initials += word;
            i += word.size();
            continue;
        }
        const qsizetype length = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString reading = PinyinOfChar(GbkOf(text.mid(i, length)));
        if (!reading.isEmpty()) initials += reading[0];
        i += length;
    }
    return initials;
}

}  // namespace

QString PinyinInitials(const QString &text) {
    return Initials(text, true);
}

QString PinyinInitialsByCharacter(const QString &text) {
    return Initials(text, false);
}
