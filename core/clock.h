#pragma once
// The one clock of the program; tests pin it.

#include <QDate>
#include <QDateTime>

QDate Today();
QDateTime Now();
// The moment this run of the program began (set once at start-up); until then, now. Work rows older
// than it were left by an earlier run.
QDateTime RunStart();
void SetRunStart(const QDateTime &moment);
// Pins the clock at `moment` (an invalid value lets it run again).
void PinClock(const QDateTime &moment);

// Runs the clock at `moment` while it lives (history written as of a past moment), then lets it be
// as it was.
class ClockAt {
  public:
    explicit ClockAt(const QDateTime &moment);
    ~ClockAt();
    ClockAt(const ClockAt &) = delete;
    ClockAt &operator=(const ClockAt &) = delete;

  private:
    QDateTime previous_;
};
