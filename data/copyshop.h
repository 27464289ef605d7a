#pragma once
// Moving a shop from its SQLite file onto a PostgreSQL server.

#include <QString>
#include <QStringList>

class Tdbhouse;

struct ShopCopy {
    QStringList tables;  // "table<TAB>rows<TAB>sums" for each table copied
    qint64 rows = 0;
    QString auditBefore, auditAfter;  // the ledger audit's summaries of the file and of the copy
    QString failure;                  // empty when the copy was made and checked
};

// Copies every table of the open file `from` into the empty database at the server location
// `target`, in one transaction: the schema, every row with its iid, the numbering after it. Each
// table's row count and the sums of its number columns are compared before the copy is committed;
// a difference, a value the server refuses or a database that is not empty leaves the server
// database as it was.
ShopCopy CopyShopToServer(Tdbhouse &from, const QString &target, const QString &password);
