#pragma once
// Keystroke filters for numeric edit boxes: refused characters never reach the box.

#include <QChar>

class QLineEdit;

enum class KeyFilter {
    SignedDecimal,        // "-", ".", digits, backspace
    UnsignedDecimal,      // ".", digits, backspace
    SignedDecimalEsc,     // as SignedDecimal, plus Escape
    UnsignedDecimalEsc,   // as UnsignedDecimal, plus Escape
};

// Whether the filter lets the typed character through (backspace is '\b', Escape is '\x1b').
bool KeyAccepted(KeyFilter filter, QChar c);
// Installs the filter on an edit box.
void InstallKeyFilter(QLineEdit *edit, KeyFilter filter);
