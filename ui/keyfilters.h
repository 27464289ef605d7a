#pragma once
// Keystroke filters for numeric edit boxes: refused characters never reach the box.

#include <QChar>

class QLineEdit;

enum class KeyFilter {
    SignedDecimal,       // "-", ".", digits, backspace
    UnsignedDecimal,     // ".", digits, backspace
    SignedDecimalEsc,    // as SignedDecimal, plus Escape
    UnsignedDecimalEsc,  // as UnsignedDecimal, plus Escape
};

// Whether the filter lets the typed character through (backspace is '\b', Escape is '\x1b').
// Any number of "." and "-" pass: the screen converts the text (ParseAmount) and complains itself.
bool KeyAccepted(KeyFilter filter, QChar c);

// Installs the filter on an edit box: a key press whose character the filter refuses is
// swallowed. Keys that type no character of their own (arrows, Delete, Tab, Enter, shortcuts
// such as Ctrl+V) are not characters to filter and pass, so Enter still moves the focus. A
// refused Escape does not reach the dialog either; the "Esc" filters let it close the dialog.
void InstallKeyFilter(QLineEdit *edit, KeyFilter filter);
