#pragma once
// What every maintenance dialog shares: refusing a typed entry before anything is written,
// reading number boxes, and Enter moving along the boxes.

#include <functional>
#include <stdexcept>

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>

#include "ui/messages.h"

class QAbstractButton;
class QAbstractItemView;
class QBoxLayout;
class QComboBox;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QWidget;

// A refused entry: the text to show and the box that gets the focus, named by its field (column
// name) where an operation refuses, or given directly where a window reads its own boxes.
// Operations throw it before their first write; RunEntry shows it.
class EntryError : public std::runtime_error {
  public:
    EntryError(const QString &text, const QString &field);
    EntryError(const QString &text, QWidget *box);
    QString text;
    QString field;
    QPointer<QWidget> box;
};

// Search boxes take at most this many characters: no stored text is longer, and the engine
// refuses a LIKE pattern of tens of thousands of characters.
constexpr int kSearchTextLength = 100;

// A box holding nothing but spaces is as empty as one holding nothing.
bool IsBlank(const QString &text);
// Throws EntryError(message, field) when `text` is blank.
void RequireText(const QString &text, const QString &message, const QString &field);

enum class NumberSign { Signed, Unsigned };
// Why the whole text of a number box cannot be saved, or an empty text when it can. The key
// filters let "1.2.3" or a lone "." through and the program may set any text, so the text is
// checked at save: text that is not a number is refused as "<caption>必须是数字！", a negative
// number in a box without "-" among its keys as "<caption>不能为负数". A blank text passes.
QString NumberRefusal(const QString &text, const QString &caption, NumberSign sign);
// The number in a box; a blank box gives `empty`. A refused text (NumberRefusal) throws
// EntryError.
double EntryNumber(const QString &text, const QString &caption, const QString &field, NumberSign sign,
                   double empty = 0);

// For windows that read their own boxes: refuses with `text` and the focus on `box` (throws
// EntryError).
[[noreturn]] void Refuse(QWidget *box, const QString &text);
// Refuses with `refusal` (focus on `box`, if any) unless it is empty: for the checks that say
// why an operation may not go on.
void RefuseIf(const QString &refusal, QWidget *box = nullptr);
// Reads the number in `edit` at save; a refused text (NumberRefusal) goes to Refuse. A blank
// box reads as 0.
double ReadNumber(QLineEdit *edit, const QString &caption, NumberSign sign);
// The same for amounts of money, which are also refused from a billion yuan up.
QString AmountRefusal(const QString &text, const QString &caption, NumberSign sign);
double ReadAmount(QLineEdit *edit, const QString &caption, NumberSign sign);

// Runs a dialog's operation: a refusal is shown as a plain message (or by `showRefusal`, for a window
// whose refusals carry a caption of their own) and focuses its box (given, or found by its field in
// `boxes`), a database failure is shown as an error. True when the operation went through.
bool RunEntry(const std::function<void()> &operation, const QHash<QString, QWidget *> &boxes = {},
              void (*showRefusal)(const QString &text) = ShowMessage);

// Runs `action` through RunEntry whenever the button is clicked, so a failing statement is
// shown instead of escaping the event loop.
void OnClick(QAbstractButton *button, std::function<void()> action);

// Enter in each box moves the focus to the next one that can take it (hidden and disabled boxes
// are passed over, a box on another tab brings its tab forward); Enter in the last box runs
// `last`, the dialog's main button.
void ChainEnter(const QList<QWidget *> &boxes, std::function<void()> last);

// Down in a search box moves the focus into the grid of its results.
void DownIntoGrid(QWidget *box, QAbstractItemView *grid);
// Down or F4 in a box that is filled from a picker opens the picker (`pick`).
void PickOnKey(QLineEdit *box, std::function<void()> pick);

// Leaving `name` while it holds text replaces `initials` with the name's pinyin initials.
void FillInitialsOnLeave(QLineEdit *name, QLineEdit *initials);

// An editable list of names (employees) also takes their pinyin initials or any part of the name:
// the popup offers the names that contain the typed text or whose initials do.
void CompleteByInitials(QComboBox *box);
// The name the box stands for: its text when that is one of its names, else the first name
// offered for the typed text (put into the box); the text as typed when nothing matches.
QString ChosenName(QComboBox *box);

// A dialog button that Enter in a box does not press by itself.
QPushButton *DialogButton(const QString &caption, QWidget *parent);

// A row of buttons pushed to the right (or, with `left`, kept at the left) of its line.
QHBoxLayout *ButtonRow(const QList<QPushButton *> &buttons, bool left = false);

// The bottom row of a picker or small dialog: "确定" and "返回" at the right, added to `layout`.
void AddOkBackRow(QBoxLayout *layout, QWidget *parent, QPushButton **ok, QPushButton **back);
