/*
 * Provides input helpers for forms. Checks either return a refusal text, empty when the input is
 * accepted, or throw EntryError with that text and a field name or a widget. RunEntry runs an
 * operation, shows a refusal and focuses its box, and reports DbError through ShowError. The
 * remaining helpers are event filters owned by the widgets they watch. Enter walks a chain of
 * boxes and then runs an action; Down enters a grid or opens a picker; leaving a name box fills
 * its PinyinInitials; a combo box completes names typed in full or by initials.
 */
#include "ui/entry.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QCoreApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QWidget>

#include "core/convert.h"
#include "core/pinyin.h"
#include "data/dbware.h"
#include "ui/messages.h"

EntryError::EntryError(const QString &text, const QString &field)
    : std::runtime_error(text.toStdString()), text(text), field(field) {}

// The widget form leaves field empty and the field form leaves box null; RunEntry uses the widget
// first.
EntryError::EntryError(const QString &text, QWidget *box)
    : std::runtime_error(text.toStdString()), text(text), box(box) {}

bool IsBlank(const QString &text) {
    return text.trimmed().isEmpty();
}

// The error carries only a field name, so the box gets the focus only if RunEntry's map holds that
// name.
void RequireText(const QString &text, const QString &message, const QString &field) {
    if (IsBlank(text)) throw EntryError(message, field);
}

QString NumberRefusal(const QString &text, const QString &caption, NumberSign sign) {
    // Blank text is not refused here; a required value is checked by RequireText.
    if (IsBlank(text)) return {};
    double value = 0;
    // The refusal is the caption followed by 必须是数字！.
    if (!ParseAmount(text, &value)) return caption + QStringLiteral("必须是数字！");
    // By the sign, not the value: "-0" is as foreign to an unsigned box as "-8".
    if (sign == NumberSign::Unsigned && text.trimmed().startsWith(u'-'))
        return caption + QStringLiteral("不能为负数");
    return {};
}

double EntryNumber(const QString &text, const QString &caption, const QString &field, NumberSign sign,
                   double empty) {
    const QString refusal = NumberRefusal(text, caption, sign);
    if (!refusal.isEmpty()) throw EntryError(refusal, field);
    // Blank text yields `empty`. Other text has already passed ParseAmount in NumberRefusal, so
    // its result is not checked again: "12.5" gives 12.5.
    double value = empty;
    if (!IsBlank(text)) ParseAmount(text, &value);
    return value;
}

// Refuse always throws, so code after a call to it runs only when nothing was refused.
void Refuse(QWidget *box, const QString &text) {
    throw EntryError(text, box);
}

void RefuseIf(const QString &refusal, QWidget *box) {
    if (!refusal.isEmpty()) Refuse(box, refusal);
}

double ReadNumber(QLineEdit *edit, const QString &caption, NumberSign sign) {
    const QString refusal = NumberRefusal(edit->text(), caption, sign);
    // Checked here first so the error carries the edit itself; EntryNumber below repeats the same
    // check, which then always passes, and only parses.
    if (!refusal.isEmpty()) Refuse(edit, refusal);
    return EntryNumber(edit->text(), caption, QString(), sign);
}

QString AmountRefusal(const QString &text, const QString &caption, NumberSign sign) {
    const QString refusal = NumberRefusal(text, caption, sign);
    double value = 0;
    // A limit is checked only for text that ParseAmount accepts; otherwise NumberRefusal's result
    // is returned as it is.
    if (!refusal.isEmpty() || !ParseAmount(text, &value)) return refusal;
    return AmountLimitRefusal(caption, value);
}

double ReadAmount(QLineEdit *edit, const QString &caption, NumberSign sign) {
    const double value = ReadNumber(edit, caption, sign);
    const QString limit = AmountLimitRefusal(caption, value);
    if (!limit.isEmpty()) Refuse(edit, limit);
    return value;
}

bool RunEntry(const std::function<void()> &operation, const QHash<QString, QWidget *> &boxes,
              void (*showRefusal)(const QString &text)) {
    try {
        operation();
        return true;
    } catch (const EntryError &e) {
        showRefusal(e.text);
        // A widget in the error wins. Otherwise the field name is looked up in boxes; a name not
        // in the map gives null, and no widget gets the focus.
        if (QWidget *box = e.box ? e.box.data() : boxes.value(e.field)) box->setFocus();
    } catch (const DbError &e) {
        // Only EntryError and DbError are caught; either one makes RunEntry return false, and any
        // other exception passes through.
        ShowError(e.UserText());
    }
    return false;
}

void OnClick(QAbstractButton *button, std::function<void()> action) {
    // A refusal or database error from the click is shown through RunEntry instead of escaping the
    // slot.
    QObject::connect(button, &QAbstractButton::clicked, button,
                     [action = std::move(action)] { RunEntry(action); });
}

namespace {
// A box Enter can move to: enabled and not hidden, except on a tab page not in view (the tab
// is brought forward when the box takes the focus).
bool Reachable(const QWidget *box) {
    if (!box->isEnabled()) return false;
    // Walks up to the window. A hidden ancestor blocks the box unless that ancestor is a page of a
    // QStackedWidget: a box on a tab page not in view stays reachable, but a box in a hidden group
    // box does not.
    for (const QWidget *w = box; w && !w->isWindow(); w = w->parentWidget())
        if (w->isHidden() && !qobject_cast<const QStackedWidget *>(w->parentWidget())) return false;
    return true;
}

// Brings forward every stacked page (tab) that holds `box`.
void Reveal(QWidget *box) {
    // Each stacked page on the way up is brought forward, so nested tabs all open. A QTabWidget is
    // switched through the tab widget itself, which keeps its tab bar in step.
    for (QWidget *w = box; w && !w->isWindow(); w = w->parentWidget()) {
        auto *stack = qobject_cast<QStackedWidget *>(w->parentWidget());
        if (!stack) continue;
        if (auto *tabs = qobject_cast<QTabWidget *>(stack->parentWidget()))
            tabs->setCurrentWidget(w);
        else
            stack->setCurrentWidget(w);
    }
}

// ChainEnter makes the first box this chain's owner. Boxes are held as QPointer, so a destroyed
// box is skipped.
class EnterChain : public QObject {
  public:
    EnterChain(const QList<QWidget *> &boxes, std::function<void()> last, QObject *parent)
        : QObject(parent), last_(std::move(last)) {
        for (QWidget *b : boxes) {
            boxes_ << b;
            b->installEventFilter(this);
        }
    }

  protected:
    bool eventFilter(QObject *o, QEvent *e) override {
        if (e->type() != QEvent::KeyPress) return false;
        const int key = static_cast<QKeyEvent *>(e)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
        const int i = IndexOf(o);
        if (i < 0) return false;
        // With boxes A, B (disabled) and C, Enter in A goes to C. Enter in C, where nothing
        // reachable follows, runs last_ through RunEntry.
        if (QWidget *next = NextAfter(i)) {
            Reveal(next);
            next->setFocus(Qt::TabFocusReason);
        } else if (last_) {
            RunEntry(last_);
        }
        // Enter is swallowed even without last_, so it never reaches the box or a default button.
        return true;
    }

  private:
    int IndexOf(QObject *o) const {
        for (int i = 0; i < boxes_.size(); ++i)
            if (boxes_[i] == o) return i;
        return -1;
    }
    QWidget *NextAfter(int i) const {
        for (int j = i + 1; j < boxes_.size(); ++j)
            if (boxes_[j] && Reachable(boxes_[j])) return boxes_[j];
        return nullptr;
    }
    QList<QPointer<QWidget>> boxes_;
    std::function<void()> last_;
};

// A Down key in the box moves the focus into the grid. When the grid has no current cell, the
// grid's first cell becomes current, if the grid has rows. Once the grid is destroyed, the
// QPointer is null and keys pass through.
class DownIntoGridFilter : public QObject {
  public:
    DownIntoGridFilter(QWidget *box, QAbstractItemView *grid) : QObject(box), grid_(grid) {
        box->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject *, QEvent *e) override {
        if (e->type() != QEvent::KeyPress || static_cast<QKeyEvent *>(e)->key() != Qt::Key_Down || !grid_)
            return false;
        QAbstractItemModel *model = grid_->model();
        if (!grid_->currentIndex().isValid() && model && model->rowCount() > 0)
            grid_->setCurrentIndex(model->index(0, 0));
        grid_->setFocus(Qt::TabFocusReason);
        return true;
    }

  private:
    QPointer<QAbstractItemView> grid_;
};
class PickKeyFilter : public QObject {
  public:
    PickKeyFilter(QLineEdit *box, std::function<void()> pick)
        : QObject(box), box_(box), pick_(std::move(pick)) {
        box->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject *, QEvent *e) override {
        // A read-only box keeps Down and F4 for itself; otherwise either key runs pick_ and is
        // swallowed.
        if (e->type() != QEvent::KeyPress || box_->isReadOnly()) return false;
        const int key = static_cast<QKeyEvent *>(e)->key();
        if (key != Qt::Key_Down && key != Qt::Key_F4) return false;
        pick_();
        return true;
    }

  private:
    QLineEdit *box_;
    std::function<void()> pick_;
};
}  // namespace

void PickOnKey(QLineEdit *box, std::function<void()> pick) {
    new PickKeyFilter(box, std::move(pick));
    // A placeholder the caller has already set is kept.
    if (box->placeholderText().isEmpty()) box->setPlaceholderText(QStringLiteral("按↓选择"));
}

void ChainEnter(const QList<QWidget *> &boxes, std::function<void()> last) {
    // An empty list gets no filter, so last never runs.
    if (boxes.isEmpty()) return;
    new EnterChain(boxes, std::move(last), boxes.first());
}

void DownIntoGrid(QWidget *box, QAbstractItemView *grid) {
    new DownIntoGridFilter(box, grid);
}

namespace {
class InitialsFiller : public QObject {
  public:
    InitialsFiller(QLineEdit *name, QLineEdit *initials) : QObject(name), name_(name), initials_(initials) {
        name->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject *, QEvent *e) override {
        // The user moving on, not a message box or the window losing the focus.
        if (e->type() == QEvent::FocusOut && initials_ && !name_->text().isEmpty()) {
            const Qt::FocusReason why = static_cast<QFocusEvent *>(e)->reason();
            // The initials box is overwritten each time the name box is left with text, so
            // initials typed by hand are replaced.
            if (why != Qt::ActiveWindowFocusReason && why != Qt::PopupFocusReason)
                initials_->setText(PinyinInitials(name_->text()));
        }
        return false;
    }

  private:
    QLineEdit *name_;
    QPointer<QLineEdit> initials_;
};
}  // namespace

void FillInitialsOnLeave(QLineEdit *name, QLineEdit *initials) {
    new InitialsFiller(name, initials);
}

namespace {
// Items keep the plain name as display text and "name initials" in this role, which the completer
// filters on.
constexpr int kMatchRole = Qt::UserRole + 1;

// Matches on "name INITIALS", inserts the name.
class InitialsCompleter : public QCompleter {
  public:
    using QCompleter::QCompleter;
    // The completer filters on the match text but inserts only the display text, so typing a
    // name's initials inserts the name alone.
    QString pathFromIndex(const QModelIndex &index) const override { return index.data().toString(); }
};

// Enter in the popup takes the name under the cursor (the first one offered when none is) and
// goes on as Enter in the box would: the popup otherwise swallows that Enter.
class PopupEnter : public QObject {
  public:
    PopupEnter(QComboBox *box, QCompleter *completer) : QObject(box), box_(box), completer_(completer) {
        completer->popup()->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject *, QEvent *e) override {
        if (e->type() != QEvent::KeyPress) return false;
        const int key = static_cast<QKeyEvent *>(e)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
        const QModelIndex current = completer_->popup()->currentIndex();
        if (current.isValid()) box_->setEditText(current.data().toString());
        completer_->popup()->hide();
        // Called for its effect of making the resolved name the combo's current item.
        ChosenName(box_);
        // Posted after the popup is closed, so the box's own filters, such as an Enter chain, get
        // the Enter once this handler has returned.
        QCoreApplication::postEvent(box_, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier));
        return true;
    }

  private:
    QComboBox *box_;
    QCompleter *completer_;
};
}  // namespace

void CompleteByInitials(QComboBox *box) {
    auto *model = new QStandardItemModel(box);
    for (int i = 0; i < box->count(); ++i) {
        auto *item = new QStandardItem(box->itemText(i));
        // The list is built from the items present now; items added to the box later are not
        // offered.
        item->setData(box->itemText(i) + u' ' + PinyinInitials(box->itemText(i)), kMatchRole);
        model->appendRow(item);
    }
    auto *completer = new InitialsCompleter(model, box);
    completer->setCompletionRole(kMatchRole);
    // With substring matching, letters match anywhere in "name initials", in any case: lowercase
    // initials still find the name.
    completer->setFilterMode(Qt::MatchContains);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setCompletionMode(QCompleter::PopupCompletion);
    box->setCompleter(completer);
    // Enter must not add the typed initials to the list as a name of their own.
    box->setInsertPolicy(QComboBox::NoInsert);
    new PopupEnter(box, completer);
}

QString ChosenName(QComboBox *box) {
    const QString text = box->currentText().trimmed();
    // Blank text and an exact item name are returned as they are.
    if (text.isEmpty() || box->findText(text) >= 0) return text;
    QCompleter *completer = box->completer();
    if (!completer) return text;
    // Otherwise the typed text is matched as the completer would match it, and the first match in
    // model order is taken. When nothing matches, the text is returned as typed.
    completer->setCompletionPrefix(text);
    if (completer->completionCount() == 0) return text;
    completer->setCurrentRow(0);
    const QString name = completer->currentCompletion();
    if (completer->popup()) completer->popup()->hide();
    // The resolved name also becomes the combo's current item.
    box->setCurrentIndex(box->findText(name));
    return name;
}

QPushButton *DialogButton(const QString &caption, QWidget *parent) {
    auto *b = new QPushButton(caption, parent);
    // Enter in a dialog never presses this button on its own.
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

QHBoxLayout *ButtonRow(const QList<QPushButton *> &buttons, bool left) {
    auto *row = new QHBoxLayout;
    // A stretch before the buttons pushes them to the right; with left set, the stretch goes after
    // them.
    if (!left) row->addStretch();
    for (QPushButton *b : buttons) row->addWidget(b);
    if (left) row->addStretch();
    return row;
}

// The buttons are plain QPushButtons, not DialogButton ones, so their default flags stay as Qt
// sets them.
void AddOkBackRow(QBoxLayout *layout, QWidget *parent, QPushButton **ok, QPushButton **back) {
    *ok = new QPushButton(QStringLiteral("确定"), parent);
    *back = new QPushButton(QStringLiteral("返回"), parent);
    layout->addLayout(ButtonRow({*ok, *back}));
}
