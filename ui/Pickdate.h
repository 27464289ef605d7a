#pragma once
// The date picker every date field opens.

#include <QDate>
#include <QDialog>

class QCalendarWidget;
class QLabel;
class QLineEdit;
class QPushButton;

// 选择日期 — date picker
class TBrDateForm : public QDialog {
    Q_OBJECT
  public:
    explicit TBrDateForm(QWidget *parent = nullptr);
    QDate Date() const;
    void SetDate(const QDate &date);

    QCalendarWidget *MonthCalendar1 = nullptr;
    QLabel *lblYear = nullptr;
    QLabel *lblMonth = nullptr;
    QLabel *lblDay = nullptr;
    QPushButton *btnPrevMonth = nullptr;
    QPushButton *btnNextMonth = nullptr;
    QPushButton *btnPrevYear = nullptr;
    QPushButton *btnNextYear = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnClose = nullptr;

  protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

  private:
    QPushButton *AddButton(const QString &caption, const char *name);
    void MoveMonths(int months);
    void FollowPage(int year, int month);
    void RefreshDisplay();
};

// Lets the user pick a date for `edit`: on OK the edit gets it as "yyyy-MM-dd" and the focus
// moves to `next`; on Cancel the edit keeps its text. Returns whether a date was taken.
bool PickDate(QLineEdit *edit, QWidget *next = nullptr);
