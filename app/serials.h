#pragma once
// Transaction serial numbers: prefix + YYMMDD + operator number + four-digit daily sequence.

#include <QString>

class Tdbhouse;

enum class SerialKind { CardIssue /* "BK" */, CountTopUp /* "CS" */, StoredValueTopUp /* "CZ" */, Consumption /* "XH" */ };

// The next serial of `kind` for the logged-in operator (CurrentUserId) and today (Today()).
// Call it inside the Transaction that writes the row, so that it stays unique.
QString NextSerial(Tdbhouse &db, SerialKind kind);
