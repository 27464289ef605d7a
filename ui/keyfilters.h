#pragma once
// Keystroke filters for numeric edit boxes: refused characters never reach the box, typed,
// pasted or entered through an input method.

#include <QChar>
#include <QString>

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
// Whether every character of `text` could have been typed through the filter (an empty text can).
bool TextAccepted(KeyFilter filter, const QString &text);

// Installs the filter on an edit box: a key press whose character the filter refuses is
// swallowed. Keys that type no character of their own (arrows, Delete, Tab, Enter, shortcuts
// such as Ctrl+V) are not characters to filter and pass, so Enter still moves the focus. A
// refused Escape does not reach the dialog either; the "Esc" filters let it close the dialog.
// Text that arrives without key presses (paste, drop, input methods) is refused as a whole
// unless TextAccepted; text the program sets is not checked, so the screens check at save.
void InstallKeyFilter(QLineEdit *edit, KeyFilter filter);
