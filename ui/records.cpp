/*
 * Saves a row under its name inside one transaction, choosing update or insert from a count. Asks
 * the delete question as a destructive kind, so No is the default answer.
 */
#include "ui/records.h"

#include "ui/messages.h"

bool NameExists(Tdbhouse &db, const QString &countSql, const QString &keyParam, const QVariant &key) {
    return db.Scalar(countSql, {{keyParam, key}}).toInt() > 0;
}

SaveOutcome SaveByName(Tdbhouse &db, const QString &operation, const SaveByNameStatements &sql,
                       const QString &keyParam, const QVariant &key, const Params &updateParams,
                       const Params &insertParams) {
    Transaction t(db, operation);
    const SaveOutcome outcome =
        NameExists(db, sql.count, keyParam, key) ? SaveOutcome::Updated : SaveOutcome::Inserted;
    const bool update = outcome == SaveOutcome::Updated;
    // The key always goes last, after the chosen list's values; for example, update params {a, b}
    // are bound as {a, b, key}.
    Params params = update ? updateParams : insertParams;
    params.append({keyParam, key});
    try {
        db.Exec(update ? sql.update : sql.insert, params);
    } catch (const DbError &e) {
        throw SaveByNameError(e, outcome);
    }
    t.commit();
    return outcome;
}

bool AskDeleteRecord() {
    return AskDestructive(QStringLiteral("您确定要删除此条记录吗？"));
}
