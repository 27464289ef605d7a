#pragma once
// The date-range boxes of the query and statistics windows: "from" and "to" dates, each with its
// ">>>" picker, preset to today, optionally with times of day.

#include <QDate>
#include <QTime>
#include <QWidget>

class QLineEdit;
class QTimeEdit;

struct Period {
    QDate from, to;          // null: that end is open
    QTime fromTime, toTime;  // with times only
};

// What a blank date box means: a refusal ("日期不能为空！") or no bound on that side.
enum class BlankDate { Refused, Open };

class DateRangeBox : public QWidget {
    Q_OBJECT
  public:
    DateRangeBox(const QString &fromCaption, const QString &toCaption, bool withTimes = false,
                 QWidget *parent = nullptr);

    // Both boxes checked at once: a text that is not a date is refused with
    // "日期格式不对，格式如下：2026-03-09" (EntryError on its box).
    Period Read(BlankDate blank) const;

    QLineEdit *edFrom = nullptr, *edTo = nullptr;
    QTimeEdit *teFrom = nullptr, *teTo = nullptr;
};
