#include "ui/records.h"

#include "ui/messages.h"

bool NameExists(Tdbhouse &db, const QString &countSql, const QString &keyParam, const QVariant &key) {
    return db.Scalar(countSql, {{keyParam, key}}).toInt() > 0;
}

SaveOutcome SaveByName(Tdbhouse &db, const QString &operation, const SaveByNameStatements &sql,
                       const QString &keyParam, const QVariant &key, const Params &updateParams,
                       const Params &insertParams) {
    Transaction t(db, operation);
    const bool exists = NameExists(db, sql.count, keyParam, key);
    Params params = exists ? updateParams : insertParams;
    params.append({keyParam, key});
    db.Exec(exists ? sql.update : sql.insert, params);
    t.commit();
    return exists ? SaveOutcome::Updated : SaveOutcome::Inserted;
}

bool AskDeleteRecord() {
    return AskYesNo(QStringLiteral("您确定要删除此条记录吗？"));
}
