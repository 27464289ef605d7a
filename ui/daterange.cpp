#include "ui/daterange.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimeEdit>
#include <QToolButton>

#include "core/clock.h"
#include "data/dbware.h"
#include "ui/datebutton.h"
#include "ui/entry.h"

namespace {
// The date in a box (null for an open end); refused when the box holds text that is no date, or
// is blank and blanks are refused.
QDate ReadDate(QLineEdit *box, BlankDate blank) {
    if (IsBlank(box->text())) {
        if (blank == BlankDate::Refused) Refuse(box, QStringLiteral("日期不能为空！"));
        return {};
    }
    const QDate date = DateFromText(box->text().trimmed());
    if (!date.isValid()) Refuse(box, QStringLiteral("日期格式不对，格式如下：2026-03-09"));
    return date;
}
}  // namespace

DateRangeBox::DateRangeBox(const QString &fromCaption, const QString &toCaption, bool withTimes,
                           QWidget *parent)
    : QWidget(parent) {
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    edFrom = new QLineEdit(DateText(Today()), this);
    edTo = new QLineEdit(DateText(Today()), this);
    for (QLineEdit *e : {edFrom, edTo}) {
        e->setMaximumWidth(100);
        // A whole date stays readable when the row is crowded.
        e->setMinimumWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("2026-12-31")) + 12);
    }
    if (withTimes) {
        teFrom = new QTimeEdit(QTime(0, 0, 0), this);
        teTo = new QTimeEdit(QTime(23, 59, 59), this);
        for (QTimeEdit *t : {teFrom, teTo}) t->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    }
    row->addWidget(new QLabel(fromCaption, this));
    row->addWidget(edFrom);
    row->addWidget(AttachDatePicker(edFrom, edTo));
    if (teFrom) row->addWidget(teFrom);
    row->addWidget(new QLabel(toCaption, this));
    row->addWidget(edTo);
    row->addWidget(AttachDatePicker(edTo));
    if (teTo) row->addWidget(teTo);
}

Period DateRangeBox::Read(BlankDate blank) const {
    Period period{ReadDate(edFrom, blank), ReadDate(edTo, blank), {}, {}};
    if (teFrom) {
        period.fromTime = teFrom->time();
        period.toTime = teTo->time();
    }
    return period;
}
