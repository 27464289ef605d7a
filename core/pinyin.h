#pragma once
// Pinyin initials of names, for the pyzjh columns and the searches on them.

#include <QByteArray>
#include <QString>

// Initials of a text ("张三" → "zs", "宝马X5" → "bmX5"): the longest word the word table knows
// reads as that word ("长安" → "ca", not "za"), any other character by itself. Characters GBK
// cannot hold give nothing.
QString PinyinInitials(const QString &text);
// Initials read one character at a time, as they were stored before words were read.
QString PinyinInitialsByCharacter(const QString &text);
// Initials of GBK bytes, one character at a time.
QString PinyinInitialsOfBytes(const QByteArray &gbk);
// The short text of one GBK character (one or two bytes).
QString PinyinOfChar(const QByteArray &piece);
