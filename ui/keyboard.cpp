/*
 * An application-wide event filter that sees key, show and hide events of every object. Enter on a
 * focused push or tool button clicks it, and Ctrl+PageDown or Ctrl+PageUp turns the nearest
 * enclosing tab widget with two or more tabs. A modal window records the focused widget when it is
 * shown, and that widget gets the focus back when the window hides. Only the key presses it acts
 * on are consumed; show and hide events always pass on.
 */
#include "ui/keyboard.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QHash>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QWidget>

namespace {
bool IsEnter(const QKeyEvent *k) {
    return (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) &&
           (k->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

bool IsModalWindow(const QObject *o) {
    const auto *w = qobject_cast<const QWidget *>(o);
    return w && w->isWindow() && w->isModal();
}

class KeyboardHabits : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject *o, QEvent *e) override {
        switch (e->type()) {
            case QEvent::KeyPress:
                return PressButton(o, static_cast<QKeyEvent *>(e)) ||
                       TurnPage(o, static_cast<QKeyEvent *>(e));
            case QEvent::Show:
                if (IsModalWindow(o)) Remember(o);
                break;
            case QEvent::Hide:
                // take removes the entry, so each showing gives at most one focus return.
                if (openers_.contains(o)) GiveFocusBack(openers_.take(o));
                break;
            default:
                break;
        }
        return false;
    }

  private:
    void Remember(QObject *window) {
        if (!openers_.contains(window))
            connect(window, &QObject::destroyed, this, [this, window] { openers_.remove(window); });
        // Stored as a QPointer, so a focus widget deleted in the meantime reads as null.
        openers_.insert(window, QApplication::focusWidget());
    }

    static bool PressButton(QObject *o, QKeyEvent *k) {
        auto *button = qobject_cast<QAbstractButton *>(o);
        if (!button || !IsEnter(k) || !button->hasFocus()) return false;
        if (!qobject_cast<QPushButton *>(button) && !qobject_cast<QToolButton *>(button)) return false;
        // Auto-repeated Enter is still consumed but does not click again, so holding the key
        // presses the button once.
        if (!k->isAutoRepeat()) button->click();
        return true;
    }

    // The first box of a page in the focus chain, unless the page's window put the focus there.
    static void FocusFirstBox(QWidget *page) {
        if (page->isAncestorOf(QApplication::focusWidget())) return;
        // Walks the focus chain after the page and takes the first visible, enabled descendant
        // that accepts Tab focus; it stops on returning to the page or on a null link.
        for (QWidget *w = page->nextInFocusChain(); w && w != page; w = w->nextInFocusChain())
            if (page->isAncestorOf(w) && w->isVisible() && w->isEnabled() &&
                (w->focusPolicy() & Qt::TabFocus)) {
                w->setFocus(Qt::TabFocusReason);
                return;
            }
    }

    // Ctrl+PageDown / Ctrl+PageUp turn the tabs around the focus: in a working window of the
    // frame Ctrl+Tab belongs to the frame, which moves between its windows.
    static bool TurnPage(QObject *o, QKeyEvent *k) {
        if (k->modifiers() != Qt::ControlModifier) return false;
        const int step = k->key() == Qt::Key_PageDown ? 1 : k->key() == Qt::Key_PageUp ? -1 : 0;
        auto *w = qobject_cast<QWidget *>(o);
        if (step == 0 || !w || !w->hasFocus()) return false;
        for (QWidget *p = w->parentWidget(); p; p = p->parentWidget()) {
            auto *tabs = qobject_cast<QTabWidget *>(p);
            if (!tabs || tabs->count() < 2) continue;
            for (int i = 1; i < tabs->count(); ++i) {
                // Adding count keeps the sum non-negative before the modulo. Example: 3 tabs,
                // current 0, step -1: i=1 gives (0-1+3)%3 = 2, the last tab.
                const int page = (tabs->currentIndex() + step * i + tabs->count()) % tabs->count();
                if (!tabs->isTabEnabled(page) || !tabs->isTabVisible(page)) continue;
                tabs->setCurrentIndex(page);
                FocusFirstBox(tabs->currentWidget());
                return true;
            }
            // Once a tab widget with two or more tabs is found the key is consumed even when no
            // other page is enabled and visible, and outer tab widgets are not tried.
            return true;
        }
        return false;
    }

    // Right away, so that what the caller does after the dialog (focusing the field a message
    // was about) still wins; the window is activated once the closing has settled.
    static void GiveFocusBack(const QPointer<QWidget> &opener) {
        if (!opener || !opener->isVisible() || !opener->isEnabled()) return;
        opener->setFocus(Qt::ActiveWindowFocusReason);
        QTimer::singleShot(0, opener, [opener] {
            QWidget *window = opener->window();
            // Nothing to do when another modal window is active or the opener's window already is.
            if (QApplication::activeModalWidget() || QApplication::activeWindow() == window) return;
            if (window->isVisible()) window->activateWindow();
        });
    }

    QHash<QObject *, QPointer<QWidget>> openers_;
};
}  // namespace

void InstallKeyboardHabits(QApplication &app) {
    // The filter is parented to the application, which owns it.
    app.installEventFilter(new KeyboardHabits(&app));
}
