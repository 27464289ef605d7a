#pragma once
// The one clock of the program; tests pin it.

#include <QDate>
#include <QDateTime>

QDate Today();
QDateTime Now();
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
