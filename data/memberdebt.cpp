/*
 * Works out what the members are owed (stored value, points and service counts) and how far each
 * card's stored figures stand from what its history explains. A liability is either rebuilt from
 * the history up to a day or read as the member rows hold it now; counts are valued through
 * CountPrices at sale price times the card's level discount, following re-issues to the card's
 * current number. Every read runs in a read-locked Transaction, so its sums all come from one
 * view. KeepGaps is meant to follow a CardGaps taken before a change to the history: it writes 清除
 * rows and their marker so each card's gap stays what it was.
 */
#include "data/memberdebt.h"

#include <cmath>

#include <QHash>
#include <QSet>

#include "core/Global.h"
#include "core/clock.h"
#include "core/convert.h"
#include "data/dbware.h"
#include "data/ledger.h"

namespace {
// The walk-in card's rows belong to no member, so every sum here leaves them out.
const QString kWalkIn = QStringLiteral("0000");
// Reason of the rows KeepGaps writes; CountPrices also reads levels from rows of this reason.
const QString kCleared = QStringLiteral("清除");
// Start date for ReadLiability, so that every stored-value move up to the day is counted.
const QDate kBeforeEverything(1, 1, 1);

double Sum(Tdbhouse &db, const QString &sql, const Params &params) {
    return db.Scalar(sql, params).toDouble();
}

// Two forms of one range: d0/d1 for date columns compared inclusively, m0/m1 as the half-open span
// of moments from the first midnight to the midnight after `to`.
Params Days(const QDate &from, const QDate &to) {
    return {{"d0", from},
            {"d1", to},
            {"m0", QDateTime(from, QTime(0, 0))},
            {"m1", QDateTime(to.addDays(1), QTime(0, 0))},
            {"walkin", kWalkIn}};
}

// Card numbers, services and levels are all matched case-insensitively through this fold.
QString Key(const QString &name) {
    return name.toCaseFolded();
}

// Prices, level discounts and each card's level, for valuing counts.
struct CountPrices {
    QHash<QString, double> price;     // service → sale price
    QHash<QString, double> discount;  // level → service discount
    QHash<QString, QString> level;    // card → level
    QHash<QString, QString> renamed;  // old card number → the one it was re-issued under

    // Levels load forfeit rows first and member rows after, so for a card present in both the
    // member row's level wins.
    explicit CountPrices(Tdbhouse &db) {
        TQuery q(db, QStringLiteral("liability"));
        q.Open(QStringLiteral("select spmc,xsdj from fy_spmcszb"));
        for (q.First(); !q.Eof(); q.Next())
            price.insert(Key(q.AsString(QStringLiteral("spmc"))), q.AsFloat(QStringLiteral("xsdj")));
        q.Open(QStringLiteral("select jbmc,fwzk from fy_zzszb"));
        for (q.First(); !q.Eof(); q.Next()) {
            // A null fwzk is read as 1.0, that is no discount.
            const QVariant f = q.Field(QStringLiteral("fwzk"));
            discount.insert(Key(q.AsString(QStringLiteral("jbmc"))), f.isNull() ? 1.0 : f.toDouble());
        }
        // A returned or cleared card's level is on its forfeit rows; the member row is gone.
        q.Open(QStringLiteral("select fykh,fydj from fy_bdjlb where lb in ('退卡',:cleared)"),
               {{"cleared", kCleared}});
        for (q.First(); !q.Eof(); q.Next())
            level.insert(Key(q.AsString(QStringLiteral("fykh"))), q.AsString(QStringLiteral("fydj")));
        q.Open(QStringLiteral("select fykh,fydj from fy_khkhb"));
        for (q.First(); !q.Eof(); q.Next())
            level.insert(Key(q.AsString(QStringLiteral("fykh"))), q.AsString(QStringLiteral("fydj")));
        // fy_hkb maps each replaced number to the number it was re-issued under; Current follows
        // these links.
        q.Open(QStringLiteral("select fykh,xfykh from fy_hkb"));
        for (q.First(); !q.Eof(); q.Next())
            renamed.insert(Key(q.AsString(QStringLiteral("fykh"))), Key(q.AsString(QStringLiteral("xfykh"))));
        q.Close();
    }

    // The number a card goes by now, following its re-issues.
    QString Current(const QString &card) const {
        QString k = Key(card);
        // The walk stops at the first number that has a level (on a member or forfeit row) or no
        // further re-issue; the bound of 32 hops ends it even if the re-issue rows form a loop.
        // The result is always folded.
        for (int hops = 0; hops < 32 && !level.contains(k) && renamed.contains(k); ++hops)
            k = renamed.value(k);
        return k;
    }

    // The value of `counts` uses of `service` held on `card`.
    double Value(const QString &card, const QString &service, double counts) const {
        // A level without a discount row gets 1.0, and a service with no price row is valued at 0.
        // Example: 3 counts at price 50 with discount 0.8 give 120.
        const QString l = level.value(Current(card));
        const double d = discount.contains(Key(l)) ? discount.value(Key(l)) : 1.0;
        return counts * price.value(Key(service)) * d;
    }
};

// Adds the grouped rows of `q` (card, service, change) with `sign` to the per-service figures.
void AddCounts(TQuery &q, double sign, const CountPrices &prices, QMap<QString, CountDebt> &perService) {
    for (q.First(); !q.Eof(); q.Next()) {
        // Columns are read by position, so the same routine serves queries whose service column is
        // fwmc or spmc.
        const QString service = q.Value(q.RecNo(), 1).toString();
        const double counts = sign * q.Value(q.RecNo(), 2).toDouble();
        // Services merge case-insensitively and keep the first spelling met for display; each row
        // is valued at its own card's level, so one service's value can mix discounts.
        CountDebt &d = perService[Key(service)];
        if (d.fwmc.isEmpty()) d.fwmc = service;
        d.counts += counts;
        d.value += prices.Value(q.Value(q.RecNo(), 0).toString(), service, counts);
    }
}

void SetCounts(Liability &l, const QMap<QString, CountDebt> &perService) {
    // The loop works on a copy, so the rounding does not change `perService`.
    for (CountDebt d : perService) {
        d.counts = RoundTo(3, d.counts);
        d.value = Cents(d.value);
        // A service whose counts round to zero is dropped along with any value it still had, and
        // the totals include only the services kept.
        if (d.counts == 0) continue;
        l.counts << d;
        l.countTotal += d.counts;
        l.countValue += d.value;
    }
    l.countTotal = RoundTo(3, l.countTotal);
    l.countValue = Cents(l.countValue);
}

// Uses and points before the record of changes began are inside its opening rows.
struct RecordSince {
    QString condition;  // " and sj>= :start", or nothing
    Params params;
};
RecordSince SinceRecordStart(Tdbhouse &db) {
    const QDateTime start = ChangeRecordStart(db);
    // With no start, the condition and its parameter are both empty and every row is taken.
    if (!start.isValid()) return {};
    return {QStringLiteral(" and sj>= :start"), {{"start", start}}};
}

Params With(Params p, const Params &more) {
    p.append(more);
    return p;
}

void ReadCountsAndPoints(Tdbhouse &db, Liability &l) {
    const QDateTime start = ChangeRecordStart(db);
    // Uses from before the record start cannot be told apart from the opening rows, so the counts
    // are marked unknown and points are left untouched as well.
    if (start.isValid() && l.day < start.date()) {
        l.countsKnown = false;
        return;
    }
    const RecordSince since = SinceRecordStart(db);
    // fy_bdjlb times are moments, so "up to the day" means before the following midnight; the sale
    // tables hold dates and use <= d1.
    const Params next{{"next", QDateTime(l.day.addDays(1), QTime(0, 0))}};
    const Params upTo = With({{"d1", l.day}, {"walkin", kWalkIn}}, since.params);
    const CountPrices prices(db);
    QMap<QString, CountDebt> perService;
    TQuery q(db, QStringLiteral("liability"));
    // Change rows are not limited to the record start: their opening rows already carry whatever
    // came before it.
    q.Open(QStringLiteral("select fykh,fwmc,sum(bdsl) from fy_bdjlb where lx='次数' and sj< :next group by "
                          "fykh,fwmc"),
           next);
    AddCounts(q, 1, prices, perService);
    q.Open(QStringLiteral("select fykh,spmc,sum(xhcs) from fy_xhmxb where xhcs<>0 and drq<= :d1 and fykh<> "
                          ":walkin%1 group by fykh,spmc")
               .arg(since.condition),
           upTo);
    AddCounts(q, -1, prices, perService);
    q.Close();
    SetCounts(l, perService);
    // Points are the change rows plus points earned on sales less points redeemed. Example: 100 +
    // 40 - 25 = 115.
    l.points =
        Sum(db, QStringLiteral("select coalesce(sum(bdsl),0) from fy_bdjlb where lx='积分' and sj< :next"),
            next) +
        Sum(db,
            QStringLiteral("select coalesce(sum(sdjf),0) from fy_xhhzb where drq<= :d1 and fykh<> :walkin%1")
                .arg(since.condition),
            upTo) -
        Sum(db,
            QStringLiteral("select coalesce(sum(dhjf),0) from fy_jfdhb where drq<= :d1 and fykh<> :walkin%1")
                .arg(since.condition),
            upTo);
    l.points = RoundTo(3, l.points);
}

// The threshold is half a unit of the last kept decimal: with 2 decimals, 0.005 counts as nonzero
// and 0.004 does not.
bool Nonzero(double v, int decimals) {
    return std::fabs(v) >= 0.5 * std::pow(10.0, -decimals);
}

// Each card number's figure less its history, grouped by card (and service).
template <typename F>
void EachGroup(Tdbhouse &db, const QString &sql, const Params &params, F &&row) {
    TQuery q(db, QStringLiteral("debt_gaps"));
    q.Open(sql, params);
    for (q.First(); !q.Eof(); q.Next()) row(q, q.RecNo());
    q.Close();
}
}  // namespace

StoredValueMoves StoredValueMovesBetween(Tdbhouse &db, const QDate &from, const QDate &to) {
    StoredValueMoves m;
    const Params days = Days(from, to);
    // Only the two top-up kinds count as credit; all date bounds include both ends.
    m.credited =
        Sum(db,
            QStringLiteral("select coalesce(sum(kxhje),0) from fy_czb where jfrq>= :d0 and jfrq<= :d1 and "
                           "ckbz in ('办卡充值','储值卡充值') and fykh<> :walkin"),
            days);
    m.converted =
        Sum(db,
            QStringLiteral("select coalesce(sum(zhje),0) from fy_zdzjeb where drq>= :d0 and drq<= :d1 "
                           "and fykh<> :walkin"),
            days);
    m.spent =
        Sum(db,
            QStringLiteral("select coalesce(sum(ckje),0) from fy_xhhzb where drq>= :d0 and drq<= :d1 and "
                           "fykh<> :walkin"),
            days);
    m.refunded =
        Sum(db,
            QStringLiteral("select coalesce(sum(tkje),0) from fy_tkb where tkrq>= :d0 and tkrq<= :d1 "
                           "and fykh<> :walkin"),
            days);
    // Adjustment rows are filtered by moment through m0/m1, since sj carries a time.
    m.adjusted =
        Sum(db,
            QStringLiteral("select coalesce(sum(bdsl),0) from fy_bdjlb where lx='余额' and sj>= :m0 and "
                           "sj< :m1 and fykh<> :walkin"),
            days);
    return m;
}

double Outstanding(const StoredValueMoves &m) {
    // Example: credited 500, converted 0, adjusted 20, spent 120.5, refunded 50 give 349.50.
    return Cents(m.credited + m.converted + m.adjusted - m.spent - m.refunded);
}

Liability ReadLiability(Tdbhouse &db, const QDate &day) {
    // The read lock keeps every sum on one view; the transaction is committed once the reading is
    // done.
    Transaction snapshot(db, QStringLiteral("储值负债"), Transaction::Lock::Read);
    Liability l;
    l.day = day;
    l.storedValue = Outstanding(StoredValueMovesBetween(db, kBeforeEverything, day));
    ReadCountsAndPoints(db, l);
    snapshot.commit();
    return l;
}

// The figures as the member rows hold them today, with counts taken from fy_csxhxmb_bak, not
// rebuilt from history.
Liability LiabilityOnFile(Tdbhouse &db) {
    Transaction snapshot(db, QStringLiteral("储值负债"), Transaction::Lock::Read);
    Liability l;
    l.day = Today();
    const Params walkIn{{"walkin", kWalkIn}};
    l.storedValue = Cents(
        Sum(db, QStringLiteral("select coalesce(sum(kxhje),0) from fy_khkhb where fykh<> :walkin"), walkIn));
    l.points = RoundTo(
        3,
        Sum(db, QStringLiteral("select coalesce(sum(fyjf),0) from fy_khkhb where fykh<> :walkin"), walkIn));
    const CountPrices prices(db);
    QMap<QString, CountDebt> perService;
    TQuery q(db, QStringLiteral("liability"));
    q.Open(QStringLiteral("select fykh,fwmc,sum(kycs) from fy_csxhxmb_bak where fykh<> :walkin group by "
                          "fykh,fwmc"),
           walkIn);
    AddCounts(q, 1, prices, perService);
    q.Close();
    SetCounts(l, perService);
    snapshot.commit();
    return l;
}

// Uses the same tolerances as the rounding in CardGaps: cents for stored value, three decimals for
// points and counts.
bool CardGap::IsZero() const {
    if (Nonzero(storedValue, 2) || Nonzero(points, 3)) return false;
    for (double c : counts)
        if (Nonzero(c, 3)) return false;
    return true;
}

QMap<QString, CardGap> CardGaps(Tdbhouse &db) {
    Transaction snapshot(db, QStringLiteral("储值负债"), Transaction::Lock::Read);
    const CountPrices prices(db);
    const RecordSince since = SinceRecordStart(db);
    const Params params = With({{"walkin", kWalkIn}}, since.params);
    QMap<QString, CardGap> gaps;
    QHash<QString, QString> shownAs;  // folded number → the number as the member row has it
    // Rows under a replaced number go to the card it now goes by, keyed by the member row's own
    // spelling; a card with no member row is keyed by the number as its rows give it.
    const auto gapOf = [&](const QString &card) -> CardGap & {
        const QString k = prices.Current(card);
        CardGap &g = gaps[shownAs.contains(k) ? shownAs.value(k) : card];
        if (g.card.isEmpty()) {
            g.card = shownAs.contains(k) ? shownAs.value(k) : card;
            g.level = prices.level.value(k);
        }
        return g;
    };
    {
        // Must be loaded before any group is read, since gapOf decides each card's key through it.
        TQuery q(db, QStringLiteral("debt_gaps"));
        q.Open(QStringLiteral("select fykh from fy_khkhb where fykh<> :walkin"), {{"walkin", kWalkIn}});
        for (q.First(); !q.Eof(); q.Next())
            shownAs.insert(Key(q.AsString(QStringLiteral("fykh"))), q.AsString(QStringLiteral("fykh")));
        q.Close();
    }
    // Each gap is the stored figure less what the history gives, so a positive gap means the
    // member row holds more. Example: kxhje 80, a top-up of 100 and 30 spent give 80 - 100 + 30 =
    // 10.
    EachGroup(db,
              QStringLiteral(
                  "select fykh,sum(v) from (select fykh,coalesce(kxhje,0) as v from fy_khkhb union all "
                  "select fykh,-coalesce(kxhje,0) from fy_czb where ckbz in ('办卡充值','储值卡充值') union "
                  "all select fykh,-coalesce(zhje,0) from fy_zdzjeb union all select fykh,coalesce(ckje,0) "
                  "from fy_xhhzb union all select fykh,coalesce(tkje,0) from fy_tkb union all select "
                  "fykh,-bdsl from fy_bdjlb where lx='余额') x where fykh<> :walkin group by fykh"),
              {{"walkin", kWalkIn}}, [&](const TQuery &q, int r) {
                  gapOf(q.Value(r, 0).toString()).storedValue += q.Value(r, 1).toDouble();
              });
    // The record start limits only sales and redemptions; points change rows are taken whole.
    EachGroup(db,
              QStringLiteral("select fykh,sum(v) from (select fykh,coalesce(fyjf,0) as v from fy_khkhb union "
                             "all select fykh,-bdsl from fy_bdjlb where lx='积分' union all select "
                             "fykh,-coalesce(sdjf,0) from fy_xhhzb where 1=1%1 union all select "
                             "fykh,coalesce(dhjf,0) from fy_jfdhb where 1=1%1) x where fykh<> :walkin group "
                             "by fykh")
                  .arg(since.condition),
              params, [&](const TQuery &q, int r) {
                  gapOf(q.Value(r, 0).toString()).points += q.Value(r, 1).toDouble();
              });
    // Here services are keyed by their spelling in each row, not folded.
    EachGroup(db,
              QStringLiteral("select fykh,fwmc,sum(v) from (select fykh,fwmc,coalesce(kycs,0) as v from "
                             "fy_csxhxmb_bak union all select fykh,fwmc,-bdsl from fy_bdjlb where lx='次数' "
                             "union all select fykh,spmc,xhcs from fy_xhmxb where xhcs<>0%1) x where fykh<> "
                             ":walkin group by fykh,fwmc")
                  .arg(since.condition),
              params, [&](const TQuery &q, int r) {
                  gapOf(q.Value(r, 0).toString()).counts[q.Value(r, 1).toString()] +=
                      q.Value(r, 2).toDouble();
              });
    snapshot.commit();
    // Rounding happens after the commit, and cards whose every figure rounds to zero are erased,
    // so only cards that differ are returned.
    for (auto g = gaps.begin(); g != gaps.end();) {
        g->storedValue = Cents(g->storedValue);
        g->points = RoundTo(3, g->points);
        for (double &c : g->counts) c = RoundTo(3, c);
        g = g->IsZero() ? gaps.erase(g) : std::next(g);
    }
    return gaps;
}

// Writes, for each card and figure, a row that takes the gap after the change back to its size in
// `before`; returns the number of rows written.
int KeepGaps(Tdbhouse &db, const QMap<QString, CardGap> &before) {
    const QMap<QString, CardGap> after = CardGaps(db);
    QSet<QString> cards;
    for (const QString &c : before.keys()) cards.insert(c);
    for (const QString &c : after.keys()) cards.insert(c);
    const QDateTime now = Now();
    int written = 0;
    // Rows carry no transaction number and no money amount; the operator is written as an empty
    // string when none is set.
    const auto write = [&](const CardGap &g, const QString &kind, const QString &service, double amount) {
        db.Exec(QStringLiteral("insert into fy_bdjlb(jylsh,fykh,fyxm,lx,fwmc,bdsl,bdje,fydj,lb,sj,czy) "
                               "values('',:fykh,'',:lx,:fwmc,:bdsl,0,:fydj,:lb,:sj,:czy)"),
                {{"fykh", g.card},
                 {"lx", kind},
                 {"fwmc", service},
                 {"bdsl", amount},
                 {"fydj", g.level},
                 {"lb", kCleared},
                 {"sj", now},
                 {"czy", CurrentOperator.isNull() ? QStringLiteral("") : CurrentOperator}});
        ++written;
    };
    for (const QString &card : cards) {
        // A card missing from one side reads as a gap of zero there.
        const CardGap was = before.value(card), is = after.value(card);
        // The card number and level written come from the current gaps when the card is still in
        // them.
        const CardGap &g = after.contains(card) ? is : was;
        // A row adds to the history, so it takes the gap back to what it was.
        if (Nonzero(is.storedValue - was.storedValue, 2))
            write(g, QStringLiteral("余额"), QString(), Cents(is.storedValue - was.storedValue));
        if (Nonzero(is.points - was.points, 3))
            write(g, QStringLiteral("积分"), QString(), RoundTo(3, is.points - was.points));
        QMap<QString, double> services = is.counts;
        // Adding 0 inserts services found only in `before`, so a gap that vanished is also offset.
        for (auto s = was.counts.cbegin(); s != was.counts.cend(); ++s) services[s.key()] += 0;
        for (auto s = services.cbegin(); s != services.cend(); ++s) {
            const double change = is.counts.value(s.key()) - was.counts.value(s.key());
            if (Nonzero(change, 3)) write(g, QStringLiteral("次数"), s.key(), RoundTo(3, change));
        }
    }
    // Opening rows need a marker row of their reason at their moment; it is written only when some
    // row was.
    if (written > 0) MarkOpenings(db, kCleared, now);
    return written;
}
