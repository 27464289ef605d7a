#include "ui/keyfilters.h"

#include <algorithm>

#include <QKeyEvent>
#include <QLineEdit>
#include <QValidator>

namespace {
constexpr char16_t kBackspace = 8;
constexpr char16_t kEscape = 27;

class KeyFilterObject : public QObject {
  public:
    KeyFilterObject(QLineEdit *edit, KeyFilter filter) : QObject(edit), filter_(filter) {}

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::KeyPress && Refused(static_cast<QKeyEvent *>(event)->text()))
            return true;
        return QObject::eventFilter(watched, event);
    }

  private:
    bool Refused(const QString &typed) const {
        for (const QChar c : typed) {
            // Escape is the key that closes a dialog, never a character for the box to refuse.
            const bool filtered = c.isPrint() || c == QChar(kBackspace);
            if (filtered && !KeyAccepted(filter_, c)) return true;
        }
        return false;
    }

    KeyFilter filter_;
};

// Pasted and input-method text never comes as key presses; the box undoes such a change.
class KeyFilterValidator : public QValidator {
  public:
    KeyFilterValidator(KeyFilter filter, QObject *parent) : QValidator(parent), filter_(filter) {}
    State validate(QString &text, int &) const override {
        return TextAccepted(filter_, text) ? Acceptable : Invalid;
    }

  private:
    KeyFilter filter_;
};
}  // namespace

bool KeyAccepted(KeyFilter filter, QChar c) {
    if (c.isDigit() && c.unicode() < 128) return true;
    if (c == u'.' || c == QChar(kBackspace)) return true;
    const bool isSigned = filter == KeyFilter::SignedDecimal || filter == KeyFilter::SignedDecimalEsc;
    const bool withEscape = filter == KeyFilter::SignedDecimalEsc || filter == KeyFilter::UnsignedDecimalEsc;
    if (c == u'-') return isSigned;
    if (c == QChar(kEscape)) return withEscape;
    return false;
}

bool TextAccepted(KeyFilter filter, const QString &text) {
    // Backspace and Escape are keys, not characters a text may hold.
    return std::all_of(text.begin(), text.end(),
                       [filter](QChar c) { return c.isPrint() && KeyAccepted(filter, c); });
}

void InstallKeyFilter(QLineEdit *edit, KeyFilter filter) {
    edit->installEventFilter(new KeyFilterObject(edit, filter));
    edit->setValidator(new KeyFilterValidator(filter, edit));
}
