/*
 * Gives the current time, or the pinned moment when one is set; ClockAt pins it for a scope and
 * restores the previous pin, so nested pins unwind in order.
 */
#include "core/clock.h"

namespace {
QDateTime pinned;
}

QDateTime Now() {
    const QDateTime t = pinned.isValid() ? pinned : QDateTime::currentDateTime();
    // Stored times carry whole seconds.
    return t.addMSecs(-t.time().msec());
}

QDate Today() {
    return Now().date();
}

void PinClock(const QDateTime &moment) {
    pinned = moment;
}

ClockAt::ClockAt(const QDateTime &moment) : previous_(pinned) {
    pinned = moment;
}

ClockAt::~ClockAt() {
    pinned = previous_;
}
