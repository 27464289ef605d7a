/*
 * Gathers what the shop owes its members over a period and turns it into reconciliation lines.
 * ReadLiabilityPeriod takes one read transaction and, inside it, reads the opening and closing
 * liability, the stored-value moves, the payments for stored value, the figures on the member
 * rows, the per-card gaps and the monthly series, so all of them come from the same moment.
 * StoredValueByMonth can also be called on its own. It sums signed daily amounts from five tables
 * into months and carries a running balance. ReconciliationLines only formats a period already
 * read and touches no database.
 */
#include "stats/liability.h"

#include <QDateTime>
#include <QMap>

#include "core/clock.h"
#include "core/convert.h"
#include "data/dbware.h"
#include "settlement/membercard.h"

namespace {
double Sum(Tdbhouse &db, const QString &sql, const Params &params) {
    return db.Scalar(sql, params).toDouble();
}

// What was paid for stored value: an issue's payment also covers the counts sold with it.
double Paid(Tdbhouse &db, const QDate &from, const QDate &to) {
    // From the ckje of issue and top-up rows of the range (walk-in card left out), takes away the
    // bdje of the 次数/办卡 rows that share each row's jylsh. For example, a card issued for 500 that
    // includes 200 of counts adds 300.
    return Sum(
        db,
        QStringLiteral("select coalesce(sum(c.ckje),0)-coalesce(sum((select sum(b.bdje) from fy_bdjlb b "
                       "where b.jylsh=c.jylsh and b.lx='次数' and b.lb='办卡')),0) from fy_czb c where "
                       "c.jfrq>= :d0 and c.jfrq<= :d1 and c.ckbz in ('办卡充值','储值卡充值') and "
                       "c.fykh<> :walkin"),
        {{"d0", from}, {"d1", to}, {"walkin", kWalkInCard}});
}

// Exact comparison of the three figures. Any difference, however small, makes ReadLiabilityPeriod
// read the card gaps.
bool SameFigures(const Liability &a, const Liability &b) {
    return a.storedValue == b.storedValue && a.countTotal == b.countTotal && a.points == b.points;
}
}  // namespace

LiabilityPeriod ReadLiabilityPeriod(Tdbhouse &db, const QDate &from, const QDate &to) {
    // Read lock: the opening, closing, moves, member rows and months must agree with each other
    // while counters keep writing. The commit comes only after the last read.
    Transaction snapshot(db, QStringLiteral("储值负债"), Transaction::Lock::Read);
    LiabilityPeriod p;
    p.from = from;
    p.to = to;
    // The opening is the closing of the day before `from`: a period from the 1st of a month opens
    // with the end of the last day of the month before.
    p.opening = ReadLiability(db, from.addDays(-1));
    p.closing = ReadLiability(db, to);
    p.moves = StoredValueMovesBetween(db, from, to);
    // Paid replaces whatever StoredValueMovesBetween left in `paid`, rounded to cents like the
    // other moves.
    p.moves.paid = Cents(Paid(db, from, to));
    // Every other move is rounded to cents as well, so the reconciliation lines are all in cents.
    for (double *m :
         {&p.moves.credited, &p.moves.converted, &p.moves.adjusted, &p.moves.spent, &p.moves.refunded})
        *m = Cents(*m);
    // The member rows are the independent figure: what they hold beyond the whole history.
    p.onFile = LiabilityOnFile(db);
    // The member rows hold the present, so they are compared with the history up to today. When
    // `to` is today or later, the closing already is that figure and is reused instead of read
    // again.
    const Liability history = to >= Today() ? p.closing : ReadLiability(db, Today());
    // For example, member rows holding 1000.50 against a history of 1000.00 give 0.50.
    p.difference = Cents(p.onFile.storedValue - history.storedValue);
    // Gaps are read only when something disagrees; otherwise `gaps` stays empty.
    if (!SameFigures(p.onFile, history) || p.difference != 0) p.gaps = CardGaps(db).values();
    // Uses the default of 24 months ending with the month of `to`.
    p.months = StoredValueByMonth(db, to);
    snapshot.commit();
    return p;
}

QList<MonthFigure> StoredValueByMonth(Tdbhouse &db, const QDate &day, int months) {
    // One pass over each table in the order of its days (grouped without sorting), the days then
    // added up into months.
    QMap<QString, double> change;
    // Runs one statement and adds its second column, times `sign`, to the month given by the first
    // 7 characters of its first column. A statement holding :next is bound to midnight after
    // `day`, so `sj < :next` takes the whole of `day`. The others get `day` itself as :d1.
    const auto add = [&](const QString &sql, double sign) {
        TQuery q(db, QStringLiteral("liability"));
        q.Open(sql, {{sql.contains(QLatin1String(":next")) ? "next" : "d1",
                      sql.contains(QLatin1String(":next")) ? QVariant(QDateTime(day.addDays(1), QTime(0, 0)))
                                                           : QVariant(day)},
                     {"walkin", kWalkInCard}});
        for (q.First(); !q.Eof(); q.Next())
            change[q.Value(q.RecNo(), 0).toString().left(7)] += sign * q.Value(q.RecNo(), 1).toDouble();
        q.Close();
    };
    // Top-ups add their kxhje, fy_zdzjeb adds zhje, fy_xhhzb takes off ckje, refunds take off
    // tkje, and 余额 rows add bdsl.
    add(QStringLiteral(
            "select jfrq,sum(kxhje) from fy_czb where jfrq<= :d1 and ckbz in ('办卡充值','储值卡充值') "
            "and fykh<> :walkin group by jfrq"),
        1);
    add(QStringLiteral("select drq,sum(zhje) from fy_zdzjeb where drq<= :d1 and fykh<> :walkin group by drq"),
        1);
    add(QStringLiteral("select drq,sum(ckje) from fy_xhhzb where drq<= :d1 and fykh<> :walkin group by drq"),
        -1);
    add(QStringLiteral("select tkrq,sum(tkje) from fy_tkb where tkrq<= :d1 and fykh<> :walkin group by tkrq"),
        -1);
    // Opening and cleared rows keep their moment; there are few of them.
    add(QStringLiteral("select sj,bdsl from fy_bdjlb where lx='余额' and sj< :next and fykh<> :walkin"), 1);
    QList<MonthFigure> figures;
    // The first month shown is `months`-1 months before the month of `day`: for a day in March of
    // year Y and 24 months, it is April of Y-2.
    const QDate first = QDate(day.year(), day.month(), 1).addMonths(1 - months);
    double running = 0;
    // `change` is a QMap, so its "yyyy-MM" keys come in time order and one iterator walks them
    // once. Months before the first label are also added into `running`, so the first figure is
    // the whole balance up to its month end.
    auto next = change.cbegin();
    for (int i = 0; i < months; ++i) {
        const QString label = first.addMonths(i).toString(QStringLiteral("yyyy-MM"));
        // A key equal to the label belongs to that month, so it is added before the figure is
        // taken.
        for (; next != change.cend() && next.key() <= label; ++next) running += next.value();
        figures.append({label, Cents(running)});
    }
    return figures;
}

// The bonus line is what was credited beyond what was paid: credited 600 against paid 500 gives
// 100. The captions carry 加 or 减, and the amounts are listed as they are held.
QStringList ReconciliationLines(const LiabilityPeriod &p) {
    const StoredValueMoves &m = p.moves;
    const std::pair<QString, double> lines[] = {
        {QStringLiteral("期初储值余额"), p.opening.storedValue},
        {QStringLiteral("加：充值实收"), m.paid},
        {QStringLiteral("加：赠送金额"), Cents(m.credited - m.paid)},
        {QStringLiteral("加：消费金额转现金"), m.converted},
        {QStringLiteral("加：导入、初始化调整"), m.adjusted},
        {QStringLiteral("减：储值卡消费"), m.spent},
        {QStringLiteral("减：退卡退款"), m.refunded},
        {QStringLiteral("期末储值余额"), p.closing.storedValue},
        {QStringLiteral("差额"), p.difference},
    };
    QStringList out;
    // Each line is the caption, a tab, and the amount through FormatMoney.
    for (const auto &[caption, amount] : lines) out << caption + u'\t' + FormatMoney(amount);
    return out;
}
