/*
 * Copies a shop's tables from an open connection into an empty server database and checks each
 * table before anything is committed. The source stays read-locked while the whole target runs in
 * one transaction. Each table is copied row by row by CopyTable. Its row count and number-column
 * sums are then compared on both sides through Figures. The first mismatch or DbError returns
 * before commit, with the reason in ShopCopy::failure. The ledger audit is summarised on the file
 * before the copy and on the server after it.
 */
#include "data/copyshop.h"

#include <cmath>

#include "data/dbware.h"
#include "data/ledger.h"
#include "data/schema.h"
#include "data/upgrades.h"

namespace {
const QString kOperation = QStringLiteral("复制到服务器");

// Number and Decimal columns are the ones summed and compared.
QStringList NumberColumns(const TableDef &t) {
    QStringList names;
    for (const ColumnDef &c : t.columns)
        if (c.type == ColumnType::Number || c.type == ColumnType::Decimal) names << QLatin1String(c.name);
    return names;
}

// The row count and the sum of each number column, as the comparison reads them.
QList<double> Figures(Tdbhouse &db, const TableDef &t) {
    // The first figure is the row count; coalesce makes an empty table sum to 0 instead of null.
    QStringList parts{QStringLiteral("count(*)")};
    for (const QString &c : NumberColumns(t)) parts << QStringLiteral("coalesce(sum(%1),0)").arg(c);
    TQuery q(db, QStringLiteral("figures"));
    q.Open(QStringLiteral("select %1 from %2").arg(parts.join(u','), QLatin1String(t.name)));
    QList<double> figures;
    for (int i = 0; i < parts.size(); ++i) figures << q.Value(0, i).toDouble();
    return figures;
}

bool SameFigures(const QList<double> &a, const QList<double> &b) {
    if (a.size() != b.size()) return false;
    // Sums of reals added in another order may differ far below a cent.
    for (int i = 0; i < a.size(); ++i)
        if (std::fabs(a[i] - b[i]) >= 0.005) return false;
    return true;
}

QString AutoColumn(const TableDef &t) {
    for (const ColumnDef &c : t.columns)
        if (c.type == ColumnType::Auto) return QLatin1String(c.name);
    return {};
}

qint64 CopyTable(Tdbhouse &from, Tdbhouse &to, const TableDef &t) {
    const QString table = QLatin1String(t.name);
    const QStringList columns = ColumnNames(table);
    QStringList marks;
    // Each value is bound by a parameter named after its column.
    for (const QString &c : columns) marks << u':' + c;
    TQuery rows(from, QStringLiteral("rows"));
    // Rows go over in the source's storage order.
    rows.Open(QStringLiteral("select %1 from %2 order by rowid").arg(columns.join(u','), table));
    const QString insert =
        QStringLiteral("insert into %1(%2) values(%3)").arg(table, columns.join(u','), marks.join(u','));
    TQuery write(to, QStringLiteral("insert"));
    for (int r = 0; r < rows.RecordCount(); ++r) {
        write.SetSql(insert);
        for (int c = 0; c < columns.size(); ++c) write.SetParam(columns[c], rows.Value(r, c));
        write.ExecSQL();
    }
    // New rows are numbered after the copied ones.
    const QString key = AutoColumn(t);
    if (!key.isEmpty())
        to.Scalar(
            QStringLiteral("select setval(pg_get_serial_sequence('%1','%2'), (select coalesce(max(%2),0)+1 "
                           "from %1), false)")
                .arg(table, key));
    return rows.RecordCount();
}
}  // namespace

ShopCopy CopyShopToServer(Tdbhouse &from, const QString &target, const QString &password) {
    ShopCopy copy;
    // A separate connection of its own, so `from` is never touched by the target's settings.
    Tdbhouse to(QStringLiteral("tessaly_copy"));
    to.SetServerPassword(password);
    QString why;
    if (!to.Connect(target, &why)) {
        copy.failure = why;
        return copy;
    }
    try {
        // Taken before anything is written, for comparison with the copy's audit.
        copy.auditBefore = LedgerSummary(AuditLedger(from));
        if (ServerHoldsTables(to)) {
            copy.failure = QStringLiteral("数据库 %1 不是空的，只能复制到空数据库").arg(target);
            return copy;
        }
        // The read lock holds the source still, so the figures compared are those of the rows just
        // copied.
        Transaction read(from, kOperation, Transaction::Lock::Read);
        Transaction tx(to, kOperation);
        StampDatabase(to, SchemaVersion());
        BuildSchema(to);
        for (const TableDef &t : Tables()) {
            // Work tables are left out.
            if (WorkTables().contains(QLatin1String(t.name))) continue;  // a counter's own rows
            const qint64 n = CopyTable(from, to, t);
            // The target's figures are read inside the open transaction, so they count its
            // uncommitted rows.
            const QList<double> before = Figures(from, t), after = Figures(to, t);
            if (!SameFigures(before, after)) {
                copy.failure = QStringLiteral("表 %1 复制后行数或金额合计不符，没有复制任何数据")
                                   .arg(QLatin1String(t.name));
                // Returns without commit, so none of the rows written here are committed.
                return copy;
            }
            copy.rows += n;
            copy.tables << QStringLiteral("%1\t%2\t%3")
                               .arg(QLatin1String(t.name))
                               .arg(n)
                               .arg(NumberColumns(t).isEmpty() ? QStringLiteral("-")
                                                               : QStringLiteral("合计相符"));
        }
        tx.commit();
    } catch (const DbError &e) {
        copy.failure = e.UserText();
        return copy;
    }
    // Runs only after the commit succeeded.
    copy.auditAfter = LedgerSummary(AuditLedger(to));
    return copy;
}
