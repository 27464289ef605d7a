/*
 * Builds a modal date picker: a calendar, a bold year/month/day readout, buttons that move the
 * selection by one or twelve months, and OK/Close. The buttons (through MoveMonths) and the
 * calendar's own page arrows (through FollowPage) both change the date with SetDate.
 * selectionChanged then refreshes the readout. The dialog filters Enter on itself and on its
 * children, so a first Enter moves to OK and an Enter on OK accepts. PickDate runs the dialog over
 * an edit's window and writes the chosen date into that edit.
 */
#include "ui/Pickdate.h"

#include <QCalendarWidget>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/clock.h"

TBrDateForm::TBrDateForm(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("BrDateForm"));
    setWindowTitle(QStringLiteral("选择日期"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    MonthCalendar1 = new QCalendarWidget(this);
    MonthCalendar1->setObjectName(QStringLiteral("MonthCalendar1"));
    MonthCalendar1->setFirstDayOfWeek(Qt::Sunday);
    MonthCalendar1->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    MonthCalendar1->setLocale(QLocale(QLocale::Chinese, QLocale::China));
    // This happens before the signals are connected, so RefreshDisplay is called by hand at the
    // end of construction.
    MonthCalendar1->setSelectedDate(Today());

    auto *display = new QHBoxLayout;
    display->addStretch();
    for (QLabel **number : {&lblYear, &lblMonth, &lblDay}) {
        *number = new QLabel(this);
        (*number)->setStyleSheet(QStringLiteral("color: navy; font-weight: bold;"));
    }
    display->addWidget(lblYear);
    display->addWidget(new QLabel(QStringLiteral("年"), this));
    display->addWidget(lblMonth);
    display->addWidget(new QLabel(QStringLiteral("月"), this));
    display->addWidget(lblDay);
    display->addWidget(new QLabel(QStringLiteral("日"), this));
    display->addStretch();

    // The letter after '&' becomes the button's Alt shortcut.
    btnPrevMonth = AddButton(QStringLiteral("上月&S"), "btnPrevMonth");
    btnNextMonth = AddButton(QStringLiteral("下月&X"), "btnNextMonth");
    btnPrevYear = AddButton(QStringLiteral("上年&P"), "btnPrevYear");
    btnNextYear = AddButton(QStringLiteral("下年&N"), "btnNextYear");
    btnOk = AddButton(QStringLiteral("确定&Y"), "btnOk");
    btnClose = AddButton(QStringLiteral("关闭&C "), "btnClose");
    auto *buttons = new QGridLayout;
    buttons->addWidget(btnPrevMonth, 0, 0);
    buttons->addWidget(btnNextMonth, 0, 1);
    buttons->addWidget(btnOk, 0, 2);
    buttons->addWidget(btnPrevYear, 1, 0);
    buttons->addWidget(btnNextYear, 1, 1);
    buttons->addWidget(btnClose, 1, 2);

    auto *column = new QVBoxLayout(this);
    column->addWidget(MonthCalendar1);
    column->addLayout(display);
    column->addLayout(buttons);

    // A year is twelve months, so year moves share the day clamping of month moves: 2024-02-29
    // plus 12 months gives 2025-02-28.
    connect(btnPrevMonth, &QPushButton::clicked, this, [this] { MoveMonths(-1); });
    connect(btnNextMonth, &QPushButton::clicked, this, [this] { MoveMonths(1); });
    connect(btnPrevYear, &QPushButton::clicked, this, [this] { MoveMonths(-12); });
    connect(btnNextYear, &QPushButton::clicked, this, [this] { MoveMonths(12); });
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    // Double-click; Enter never reaches the calendar (see eventFilter).
    connect(MonthCalendar1, &QCalendarWidget::activated, this, &QDialog::accept);
    connect(MonthCalendar1, &QCalendarWidget::selectionChanged, this, &TBrDateForm::RefreshDisplay);
    // SetDate also turns the calendar page, which emits currentPageChanged again; FollowPage
    // returns early on that second call.
    connect(MonthCalendar1, &QCalendarWidget::currentPageChanged, this, &TBrDateForm::FollowPage);

    installEventFilter(this);
    // Only widgets that exist at this point are filtered; a child added later would get Enter
    // unfiltered.
    for (QWidget *child : findChildren<QWidget *>()) child->installEventFilter(this);
    RefreshDisplay();
}

QPushButton *TBrDateForm::AddButton(const QString &caption, const char *name) {
    auto *button = new QPushButton(caption, this);
    button->setObjectName(QLatin1String(name));
    // No button becomes the default, so Enter is left to eventFilter.
    button->setAutoDefault(false);
    return button;
}

QDate TBrDateForm::Date() const {
    return MonthCalendar1->selectedDate();
}

void TBrDateForm::SetDate(const QDate &date) {
    MonthCalendar1->setSelectedDate(date);
}

// QDate clamps to the target month's last day when the day does not exist there.
void TBrDateForm::MoveMonths(int months) {
    // For example, 2025-01-31 minus one month is 2024-12-31, and plus one month is 2025-02-28.
    SetDate(Date().addMonths(months));
}

// The calendar's own page arrows take the selection along, as the buttons do.
void TBrDateForm::FollowPage(int year, int month) {
    const QDate current = Date();
    // The page already shows the selected month, either because nothing moved or because SetDate
    // itself turned the page; returning here stops the recursion.
    if (current.year() == year && current.month() == month) return;
    // The page move is turned into a month offset: from 2025-03-15 to page 2024-11 gives
    // (2024-2025)*12 + 11 - 3 = -4, so the selection becomes 2024-11-15.
    SetDate(current.addMonths((year - current.year()) * 12 + month - current.month()));
}

void TBrDateForm::RefreshDisplay() {
    const QDate date = Date();
    lblYear->setText(QString::number(date.year()));
    lblMonth->setText(QString::number(date.month()));
    lblDay->setText(QString::number(date.day()));
}

void TBrDateForm::showEvent(QShowEvent *e) {
    QDialog::showEvent(e);
    RefreshDisplay();
    // With the focus in the calendar, the arrow keys move the day as soon as the dialog opens.
    MonthCalendar1->setFocus();
}

bool TBrDateForm::eventFilter(QObject *o, QEvent *e) {
    if (e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter on OK clicks it and accepts; on any other watched widget it only moves the
            // focus to OK. Both cases return true, so neither the calendar nor QDialog sees the
            // Enter.
            if (o == btnOk)
                btnOk->click();
            else
                btnOk->setFocus();
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

bool PickDate(QLineEdit *edit, QWidget *next) {
    // The picker is parented to the edit's window, so it is modal over that window; it lives on
    // the stack and is destroyed on return.
    TBrDateForm picker(edit->window());
    if (picker.exec() != QDialog::Accepted) return false;
    // On Close the function returns above and the edit keeps its text; on OK it gets a date such
    // as 2026-03-09.
    edit->setText(picker.Date().toString(QStringLiteral("yyyy-MM-dd")));
    // With next left null, the focus is not moved.
    if (next) next->setFocus();
    return true;
}
