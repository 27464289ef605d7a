#pragma once
// 储值负债 — what the shop owes its members at the end of a day: stored value, prepaid service
// counts and points, worked out from the history rows, and how the stored value moved in a period.

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include "data/ledger.h"
#include "data/memberdebt.h"

class Tdbhouse;

// Outstanding stored value at the end of each of the `months` months up to the month of `day`
// (the last one at the end of `day`), labelled "yyyy-MM".
struct MonthFigure {
    QString label;
    double storedValue = 0;
};

struct LiabilityPeriod {
    QDate from, to;
    Liability opening, closing;  // at the end of the day before `from`, and of `to`
    StoredValueMoves moves;
    Liability onFile;  // what the member rows hold now
    // The stored value the member rows hold beyond what the history explains (0 when the books
    // hold together), and every card whose figures differ from their history.
    double difference = 0;
    QList<CardGap> gaps;
    QList<MonthFigure> months;  // the 24 month ends up to `to`
};
// All figures read at one moment, while counters may go on writing.
LiabilityPeriod ReadLiabilityPeriod(Tdbhouse &db, const QDate &from, const QDate &to);

QList<MonthFigure> StoredValueByMonth(Tdbhouse &db, const QDate &day, int months = 24);

// The reconciliation of the period: one line per figure, its caption as on the screen, a tab, the
// amount in general form.
QStringList ReconciliationLines(const LiabilityPeriod &p);
