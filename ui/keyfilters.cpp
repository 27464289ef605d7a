#include "ui/keyfilters.h"

#include <QKeyEvent>
#include <QLineEdit>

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
            const bool filtered = c.isPrint() || c == QChar(kBackspace) || c == QChar(kEscape);
            if (filtered && !KeyAccepted(filter_, c)) return true;
        }
        return false;
    }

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

void InstallKeyFilter(QLineEdit *edit, KeyFilter filter) {
    edit->installEventFilter(new KeyFilterObject(edit, filter));
}
