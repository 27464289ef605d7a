#pragma once
// What the shop owes its members: stored value, prepaid service counts and points, worked out
// from the history rows and their opening rows, and what the member rows hold.
//
// The history sums equal the member rows. Maintenance that deletes rows (an initialization, a
// clearing import, an upgrade of an older file) keeps it so by writing the figures the deleted
// rows took with them as rows of their own (清除), which the card audit leaves out.

#include <QDate>
#include <QList>
#include <QMap>
#include <QString>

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

// Worked out from the history and opening rows up to the end of `day`. The walk-in card owes
// nothing and is left out.
Liability ReadLiability(Tdbhouse &db, const QDate &day);
// What the member rows hold now.
Liability LiabilityOnFile(Tdbhouse &db);

// How the stored value moved in the days from–to.
struct StoredValueMoves {
    double paid = 0;       // paid for stored value at issue and top-up (count fees left out)
    double credited = 0;   // credited for it; credited - paid is the bonus granted
    double converted = 0;  // consumption turned into balance
    double adjusted = 0;   // opening and cleared rows: imports, initializations, upgrades
    double spent = 0;      // paid from cards for consumption, net of reversals
    double refunded = 0;   // paid back when cards were returned
};
StoredValueMoves StoredValueMovesBetween(Tdbhouse &db, const QDate &from, const QDate &to);
// The stored value the moves leave owed.
double Outstanding(const StoredValueMoves &m);

// What a card's member row holds beyond what its history explains (re-issued numbers counted
// under the number the card has now).
struct CardGap {
    QString card, level;
    double storedValue = 0, points = 0;
    QMap<QString, double> counts;  // by service
    bool IsZero() const;
};
// Every card with a gap, by card number.
QMap<QString, CardGap> CardGaps(Tdbhouse &db);

// After a step that deleted rows: writes, as rows of 清除, what the history lost beyond what the
// member rows lost since `before` was read, so that the gaps stay as they were. Runs inside the
// caller's transaction; returns the number of rows written.
int KeepGaps(Tdbhouse &db, const QMap<QString, CardGap> &before);
