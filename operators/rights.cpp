/*
 * Keeps operator rights as yhqxb rows of (loginuser, funcename, funccname). Grants copy entries
 * from fcd, the main entries, and scd, their sub-entries; revocations delete rows. Each change
 * runs in a Transaction named 操作员授权 and commits only at its end, so an EntryError thrown part way
 * leaves nothing changed. Codes are trimmed and must not be blank; admin cannot lose rights, and
 * the rights window cannot be taken from its last holder. MayOpen checks the current operator
 * before a window opens.
 */
#include "operators/rights.h"

#include "core/Global.h"
#include "data/dbware.h"
#include "ui/entry.h"
#include "ui/messages.h"

namespace {
const QString kOperation = QStringLiteral("操作员授权");

// Returns the trimmed code and refuses a blank one on field "dm".
QString Code(const QString &code) {
    const QString c = code.trimmed();
    if (c.isEmpty()) throw EntryError(QStringLiteral("代号不能为空！"), QStringLiteral("dm"));
    return c;
}

// Inserts only when the code has no row for this entry yet, so granting twice adds no duplicate
// and keeps the first caption.
void Grant(Tdbhouse &db, const QString &code, const QString &funcename, const QString &caption) {
    db.Exec(QStringLiteral("insert into yhqxb(loginuser,funcename,funccname) select :c,:f,:n where not "
                           "exists(select 1 from yhqxb where loginuser= :c and funcename= :f)"),
            {{"c", code}, {"f", funcename}, {"n", caption}});
}

// Revoking: never from admin, and never the rights window from the last operator holding it.
QString Revocable(Tdbhouse &db, const QString &code, bool rightsWindowGoes) {
    const QString c = Code(code);
    // Compared case-insensitively, so "Admin" is refused as well.
    if (c.compare(QStringLiteral("admin"), Qt::CaseInsensitive) == 0)
        throw EntryError(QStringLiteral("超级用户不能修改!"), QStringLiteral("dm"));
    if (rightsWindowGoes && LastRightsHolder(db, c))
        throw EntryError(QStringLiteral("该操作员是唯一拥有“操作员授权管理”权限的操作员，不能撤消！"),
                         QStringLiteral("dm"));
    return c;
}
}  // namespace

bool NeedsNoRight(const QString &entry) {
    return entry == QLatin1String("N9") || entry == QLatin1String("N4");
}

bool MayOpen(const QString &entry) {
    // With no database open, only the entries named in NeedsNoRight can be opened.
    if (NeedsNoRight(entry) || (dbhouse && HoldsRight(*dbhouse, CurrentOperator, entry))) return true;
    ShowMessage(QStringLiteral("您没有此操作权限"));
    return false;
}

// True only when `code` holds kRightsEntry and no other existing operator does. For example, with
// holders A and B, asking about A counts one match and one other, so the answer is false.
bool LastRightsHolder(Tdbhouse &db, const QString &code) {
    // Rights of codes no operator has any more do not count.
    const QString holders =
        QStringLiteral("from yhqxb r join userk u on u.dm=r.loginuser where r.funcename= :f and r.loginuser");
    const Params p{{"f", kRightsEntry}, {"c", code}};
    return db.Scalar(QStringLiteral("select count(*) %1 = :c").arg(holders), p).toInt() > 0 &&
           db.Scalar(QStringLiteral("select count(*) %1 <> :c").arg(holders), p).toInt() == 0;
}

void GrantRights(Tdbhouse &db, const QString &code, const QString &main, const QString &sub) {
    const QString c = Code(code);
    Transaction t(db, kOperation);
    const QString caption =
        db.Scalar(QStringLiteral("select ownercname from fcd where ownerename= :m"), {{"m", main}})
            .toString();
    // An fcd row with an empty caption is refused the same way as a missing one.
    if (caption.isEmpty()) throw EntryError(QStringLiteral("没有选择权限等级，操作无效!"), QString());
    Grant(db, c, main, caption);
    TQuery q(db, QStringLiteral("scd"));
    Params params{{"m", main}};
    if (!sub.isEmpty()) params.append({QStringLiteral("s"), sub});
    // Without `sub`, every sub-entry of the main entry is granted, in table order; with it, only
    // that one.
    q.Open(QStringLiteral("select funcename,funccname from scd where ownerename= :m%1 order by rowid")
               .arg(sub.isEmpty() ? QString() : QStringLiteral(" and funcename= :s")),
           params);
    for (q.First(); !q.Eof(); q.Next())
        Grant(db, c, q.AsString(QStringLiteral("funcename")), q.AsString(QStringLiteral("funccname")));
    q.Close();
    t.commit();
}

void GrantAllRights(Tdbhouse &db, const QString &code) {
    const QString c = Code(code);
    Transaction t(db, kOperation);
    db.Exec(QStringLiteral("delete from yhqxb where loginuser= :c"), {{"c", c}});
    // min() keeps one caption per entry, so the grouping yields a single row for each funcename.
    db.Exec(QStringLiteral(
                "insert into yhqxb(loginuser,funcename,funccname) select :c,ownerename,min(ownercname) "
                "from fcd group by ownerename"),
            {{"c", c}});
    db.Exec(
        QStringLiteral("insert into yhqxb(loginuser,funcename,funccname) select :c,funcename,min(funccname) "
                       "from scd group by funcename"),
        {{"c", c}});
    t.commit();
}

void RevokeRight(Tdbhouse &db, const QString &code, const QString &funcename) {
    Transaction t(db, kOperation);
    // Checked inside the transaction, so the check and the delete see the same rows.
    const QString c = Revocable(db, code, funcename == kRightsEntry);
    db.Exec(QStringLiteral("delete from yhqxb where loginuser= :c and funcename= :f"),
            {{"c", c}, {"f", funcename}});
    t.commit();
}

void RevokeAllRights(Tdbhouse &db, const QString &code) {
    Transaction t(db, kOperation);
    // Passes true because removing every row also removes the rights window.
    const QString c = Revocable(db, code, true);
    db.Exec(QStringLiteral("delete from yhqxb where loginuser= :c"), {{"c", c}});
    t.commit();
}
