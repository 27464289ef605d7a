#pragma once
// 储值负债 — what the shop owes its members at the end of a day: stored value, prepaid service
// counts and points, worked out from the history rows, and how the stored value moved in a period.

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include "data/ledger.h"

class Tdbhouse;

struct CountDebt {
    QString fwmc;
    double counts = 0;
    double value = 0;  // the counts at the service's price, discounted by each card's level
};

struct Liability {
    QDate day;
    double storedValue = 0;
    // False when the day is before the record of count and points changes began (an older
    // database): then counts and points cannot be worked out, and are left empty.
    bool countsKnown = true;
    QList<CountDebt> counts;  // per service in name order, services with counts left
    double countTotal = 0, countValue = 0;
    double points = 0;
};

// Worked out from the history rows: balances credited minus spent and refunded, counts sold
// minus used and forfeited, points given minus redeemed, up to the end of `day`. The walk-in card
// owes nothing and is left out.
Liability ReadLiability(Tdbhouse &db, const QDate &day);
// What the member rows hold now.
Liability LiabilityOnFile(Tdbhouse &db);

// How the stored value moved in the days from–to.
struct StoredValueMoves {
    double paid = 0;       // paid for stored value at issue and top-up (count fees left out)
    double credited = 0;   // credited for it; credited - paid is the bonus granted
    double converted = 0;  // consumption turned into balance
    double spent = 0;      // paid from cards for consumption, net of reversals
    double refunded = 0;   // paid back when cards were returned
};
struct LiabilityPeriod {
    QDate from, to;
    Liability opening, closing;  // at the end of the day before `from`, and of `to`
    StoredValueMoves moves;
    // What the figures leave unexplained: closing - (opening + credited + converted - spent -
    // refunded); 0 when the books hold together.
    double difference = 0;
};
LiabilityPeriod ReadLiabilityPeriod(Tdbhouse &db, const QDate &from, const QDate &to);

// Outstanding stored value at the end of each of the `months` months up to the month of `day`
// (the last one at the end of `day`), labelled "yyyy-MM".
struct MonthFigure {
    QString label;
    double storedValue = 0;
};
QList<MonthFigure> StoredValueByMonth(Tdbhouse &db, const QDate &day, int months = 24);

// The reconciliation of the period: one line per figure, its caption as on the screen, a tab, the
// amount in general form.
QStringList ReconciliationLines(const LiabilityPeriod &p);
