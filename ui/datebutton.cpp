/*
 * Attaches a hidden ">>>" tool button to a date edit. FocusShower, owned by the button, shows the
 * button while the edit has the focus (unless read-only) and hides it on focus out. A click runs
 * PickDate.
 */
#include "ui/datebutton.h"

#include <QEvent>
#include <QLineEdit>
#include <QToolButton>

#include "ui/Pickdate.h"

namespace {
class FocusShower : public QObject {
  public:
    FocusShower(QLineEdit *edit, QToolButton *button) : QObject(button), edit_(edit), button_(button) {}

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched == edit_ && event->type() == QEvent::FocusIn) button_->setVisible(!edit_->isReadOnly());
        if (watched == edit_ && event->type() == QEvent::FocusOut) button_->setVisible(false);
        return false;
    }

  private:
    QLineEdit *edit_;
    QToolButton *button_;
};
}  // namespace

QToolButton *AttachDatePicker(QLineEdit *edit, QWidget *next) {
    auto *button = new QToolButton(edit->parentWidget());
    button->setText(QStringLiteral(">>>"));
    // A click leaves the focus in the edit, so FocusOut does not hide the button.
    button->setFocusPolicy(Qt::NoFocus);
    button->hide();
    edit->installEventFilter(new FocusShower(edit, button));
    QObject::connect(button, &QToolButton::clicked, edit, [edit, next] {
        // On OK, PickDate moves the focus on to next; on a cancel, the focus returns to the edit.
        if (!PickDate(edit, next)) edit->setFocus();
    });
    return button;
}
