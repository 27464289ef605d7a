#pragma once
// The one clock of the program; tests pin it.

#include <QDate>
#include <QDateTime>

QDate Today();
QDateTime Now();
// Pins the clock at `moment` (an invalid value lets it run again).
void PinClock(const QDateTime &moment);
