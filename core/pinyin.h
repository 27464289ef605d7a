#pragma once
// Pinyin initials of names, for the pyzjh columns and the searches on them.

#include <QByteArray>
#include <QString>

// Initials of a text, walked over its GBK bytes ("张三" → "zs", "宝马X5" → "bmX5").
QString PinyinInitials(const QString &text);
QString PinyinInitialsOfBytes(const QByteArray &gbk);
// The short text of one GBK character (one or two bytes).
QString PinyinOfChar(const QByteArray &piece);
