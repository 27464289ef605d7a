#pragma once
// Rows identified by their name: the maintenance dialogs save by name (insert when the name is
// new, update otherwise) and the lists delete by name after one question.

#include <QString>

#include "data/dbware.h"

// A list's select statement with its parameters.
struct ListStatement {
    QString sql;
    Params params;
};

enum class SaveOutcome { Inserted, Updated };

struct SaveByNameStatements {
    QString count;   // "select count(*) as expr1001 from <table> where <key>= :<key> "
    QString update;  // "... where <key>= :<key> "
    QString insert;
};

// The failed insert or update of a save by name, and which of the two it was.
class SaveByNameError : public DbError {
  public:
    SaveByNameError(const DbError &cause, SaveOutcome attempted) : DbError(cause), attempted(attempted) {}
    SaveOutcome attempted;
};

// Whether a row with this name exists, by the statement's count.
bool NameExists(Tdbhouse &db, const QString &countSql, const QString &keyParam, const QVariant &key);

// Counts the name, then runs the update or the insert, both in one transaction. The key is
// bound to every statement; `updateParams` and `insertParams` hold the other values. A failed
// update or insert throws SaveByNameError.
SaveOutcome SaveByName(Tdbhouse &db, const QString &operation, const SaveByNameStatements &sql,
                       const QString &keyParam, const QVariant &key, const Params &updateParams,
                       const Params &insertParams);

// The question every list asks before it deletes its selected row.
bool AskDeleteRecord();
