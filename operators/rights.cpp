#include "operators/rights.h"

#include "data/dbware.h"

bool HoldsRight(Tdbhouse &db, const QString &op, const QString &entry) {
    return db.Scalar(QStringLiteral("select count(*) from yhqxb where loginuser= :op and funcename= :entry"),
                     {{"op", op}, {"entry", entry}})
               .toInt() > 0;
}
