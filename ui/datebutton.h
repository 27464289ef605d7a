#pragma once

class QLineEdit;
class QToolButton;
class QWidget;

// The small ">>>" button of a date box: shown while the box has the focus, it opens the date
// picker, which writes its date into the box and moves the focus to `next`. The caller places
// the returned button beside the box.
QToolButton *AttachDatePicker(QLineEdit *edit, QWidget *next = nullptr);
