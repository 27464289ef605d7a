#pragma once
// Transaction serial numbers: prefix + YYMMDD + operator number + four-digit daily sequence,
// e.g. "XH2603150010007". The sequence restarts every day and runs separately per prefix and
// per operator.

#include <QString>

class Tdbhouse;

enum class SerialKind {
    CardIssue /* "BK" */,
    CountTopUp /* "CS" */,
    StoredValueTopUp /* "CZ" */,
    Consumption /* "XH" */
};

// The next serial of `kind` for the logged-in operator (CurrentUserId) and today (Today()):
// one more than the highest serial of the same stem and four digits already written ("BK", "CS",
// "CZ" are read from fy_czb.jylsh, "XH" from fy_xhhzb.pzhm), "0001" when there is none.
//
// Nothing is reserved: call it inside the Transaction that writes the row carrying the serial.
// The guard begins with the write lock taken, so a second window or a second counter waits
// until the first row is committed and then reads it, and two rows never get the same number.
//
// Throws DbError on a database failure, and when the day's 9999 serials of the stem are used up
// (a fifth digit would sort below "9999" and the next number would repeat).
QString NextSerial(Tdbhouse &db, SerialKind kind);
