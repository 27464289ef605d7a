#include "stats/liability.h"

#include <QHash>
#include <QMap>

#include "core/convert.h"
#include "data/dbware.h"
#include "settlement/membercard.h"

namespace {
// Dates are stored as yyyy-MM-dd text; this one precedes every stored day.
const QDate kBeforeEverything(1, 1, 1);

double Sum(Tdbhouse &db, const QString &sql, const Params &params) {
    return db.Scalar(sql, params).toDouble();
}

Params Days(const QDate &from, const QDate &to) {
    return {{"d0", from}, {"d1", to}, {"walkin", kWalkInCard}};
}

// Stored value credited by issues and top-ups; count top-ups credit nothing (their kxhje is the
// fee).
double Credited(Tdbhouse &db, const QDate &from, const QDate &to) {
    return Sum(db,
               QStringLiteral("select coalesce(sum(kxhje),0) from fy_czb where jfrq>= :d0 and jfrq<= :d1 and "
                              "ckbz in ('办卡充值','储值卡充值') and fykh<> :walkin"),
               Days(from, to));
}

// What was paid for that stored value: an issue's payment also covers the counts sold with it.
double Paid(Tdbhouse &db, const QDate &from, const QDate &to) {
    return Sum(
        db,
        QStringLiteral("select coalesce(sum(c.ckje),0)-coalesce(sum((select sum(b.bdje) from fy_bdjlb b "
                       "where b.jylsh=c.jylsh and b.lx='次数' and b.lb='办卡')),0) from fy_czb c where "
                       "c.jfrq>= :d0 and c.jfrq<= :d1 and c.ckbz in ('办卡充值','储值卡充值') and "
                       "c.fykh<> :walkin"),
        Days(from, to));
}

StoredValueMoves MovesBetween(Tdbhouse &db, const QDate &from, const QDate &to) {
    StoredValueMoves m;
    m.credited = Credited(db, from, to);
    m.converted =
        Sum(db,
            QStringLiteral("select coalesce(sum(zhje),0) from fy_zdzjeb where drq>= :d0 and drq<= :d1 "
                           "and fykh<> :walkin"),
            Days(from, to));
    m.spent =
        Sum(db,
            QStringLiteral("select coalesce(sum(ckje),0) from fy_xhhzb where drq>= :d0 and drq<= :d1 and "
                           "fykh<> :walkin"),
            Days(from, to));
    m.refunded =
        Sum(db,
            QStringLiteral("select coalesce(sum(tkje),0) from fy_tkb where tkrq>= :d0 and tkrq<= :d1 "
                           "and fykh<> :walkin"),
            Days(from, to));
    return m;
}

double Outstanding(const StoredValueMoves &m) {
    return Cents(m.credited + m.converted - m.spent - m.refunded);
}

QString Key(const QString &name) {
    return name.toCaseFolded();
}

// Prices, level discounts and each card's level, for valuing counts.
struct CountPrices {
    QHash<QString, double> price;     // service → sale price
    QHash<QString, double> discount;  // level → service discount
    QHash<QString, QString> level;    // card → level
    QHash<QString, QString> renamed;  // old card number → the one it was re-issued under

    explicit CountPrices(Tdbhouse &db) {
        TQuery q(db, QStringLiteral("liability"));
        q.Open(QStringLiteral("select spmc,xsdj from fy_spmcszb"));
        for (q.First(); !q.Eof(); q.Next())
            price.insert(Key(q.AsString(QStringLiteral("spmc"))), q.AsFloat(QStringLiteral("xsdj")));
        q.Open(QStringLiteral("select jbmc,fwzk from fy_zzszb"));
        for (q.First(); !q.Eof(); q.Next()) {
            const QVariant f = q.Field(QStringLiteral("fwzk"));
            discount.insert(Key(q.AsString(QStringLiteral("jbmc"))), f.isNull() ? 1.0 : f.toDouble());
        }
        // A returned card's level is on its forfeit rows; the member row is gone.
        q.Open(QStringLiteral("select fykh,fydj from fy_bdjlb where lb='退卡'"));
        for (q.First(); !q.Eof(); q.Next())
            level.insert(Key(q.AsString(QStringLiteral("fykh"))), q.AsString(QStringLiteral("fydj")));
        q.Open(QStringLiteral("select fykh,fydj from fy_khkhb"));
        for (q.First(); !q.Eof(); q.Next())
            level.insert(Key(q.AsString(QStringLiteral("fykh"))), q.AsString(QStringLiteral("fydj")));
        q.Open(QStringLiteral("select fykh,xfykh from fy_hkb"));
        for (q.First(); !q.Eof(); q.Next())
            renamed.insert(Key(q.AsString(QStringLiteral("fykh"))), Key(q.AsString(QStringLiteral("xfykh"))));
        q.Close();
    }

    // The value of `counts` uses of `service` held on `card`.
    double Value(const QString &card, const QString &service, double counts) const {
        QString k = Key(card);
        // A card's rows before a re-issue carry its old number: the member's level is under the new.
        for (int hops = 0; hops < 32 && !level.contains(k) && renamed.contains(k); ++hops)
            k = renamed.value(k);
        const QString l = level.value(k);
        const double d = discount.contains(Key(l)) ? discount.value(Key(l)) : 1.0;
        return counts * price.value(Key(service)) * d;
    }
};

// Adds the grouped rows of `q` (card, service, change) with `sign` to the per-service figures.
void AddCounts(TQuery &q, double sign, const CountPrices &prices, QMap<QString, CountDebt> &perService) {
    for (q.First(); !q.Eof(); q.Next()) {
        const QString service = q.Value(q.RecNo(), 1).toString();
        const double counts = sign * q.Value(q.RecNo(), 2).toDouble();
        CountDebt &d = perService[Key(service)];
        if (d.fwmc.isEmpty()) d.fwmc = service;
        d.counts += counts;
        d.value += prices.Value(q.Value(q.RecNo(), 0).toString(), service, counts);
    }
}

void SetCounts(Liability &l, const QMap<QString, CountDebt> &perService) {
    for (CountDebt d : perService) {
        d.counts = RoundTo(3, d.counts);
        d.value = Cents(d.value);
        if (d.counts == 0) continue;
        l.counts << d;
        l.countTotal += d.counts;
        l.countValue += d.value;
    }
    l.countTotal = RoundTo(3, l.countTotal);
    l.countValue = Cents(l.countValue);
}

void ReadCountsAndPoints(Tdbhouse &db, Liability &l) {
    const QDateTime start = ChangeRecordStart(db);
    if (start.isValid() && l.day < start.date()) {
        l.countsKnown = false;
        return;
    }
    // Uses and points before the record began are inside its opening rows.
    const QString since = start.isValid() ? QStringLiteral(" and sj>= :start") : QString();
    Params p{{"next", QDateTime(l.day.addDays(1), QTime(0, 0))}, {"d1", l.day}, {"walkin", kWalkInCard}};
    if (start.isValid()) p.append({QStringLiteral("start"), start});
    const auto bind = [&p](std::initializer_list<const char *> names) {
        Params used;
        for (const auto &[name, value] : p)
            for (const char *n : names)
                if (name == QLatin1String(n)) used.append({name, value});
        return used;
    };
    const CountPrices prices(db);
    QMap<QString, CountDebt> perService;
    TQuery q(db, QStringLiteral("liability"));
    q.Open(QStringLiteral("select fykh,fwmc,sum(bdsl) from fy_bdjlb where lx='次数' and sj< :next group by "
                          "fykh,fwmc"),
           bind({"next"}));
    AddCounts(q, 1, prices, perService);
    q.Open(QStringLiteral("select fykh,spmc,sum(xhcs) from fy_xhmxb where xhcs<>0 and drq<= :d1 and fykh<> "
                          ":walkin%1 group by fykh,spmc")
               .arg(since),
           bind({"d1", "walkin", "start"}));
    AddCounts(q, -1, prices, perService);
    q.Close();
    SetCounts(l, perService);
    l.points =
        Sum(db, QStringLiteral("select coalesce(sum(bdsl),0) from fy_bdjlb where lx='积分' and sj< :next"),
            bind({"next"})) +
        Sum(db,
            QStringLiteral("select coalesce(sum(sdjf),0) from fy_xhhzb where drq<= :d1 and fykh<> :walkin%1")
                .arg(since),
            bind({"d1", "walkin", "start"})) -
        Sum(db,
            QStringLiteral("select coalesce(sum(dhjf),0) from fy_jfdhb where drq<= :d1 and fykh<> :walkin%1")
                .arg(since),
            bind({"d1", "walkin", "start"}));
    l.points = RoundTo(3, l.points);
}
}  // namespace

Liability ReadLiability(Tdbhouse &db, const QDate &day) {
    Liability l;
    l.day = day;
    l.storedValue = Outstanding(MovesBetween(db, kBeforeEverything, day));
    ReadCountsAndPoints(db, l);
    return l;
}

Liability LiabilityOnFile(Tdbhouse &db) {
    Liability l;
    const Params walkIn{{"walkin", kWalkInCard}};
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
    return l;
}

LiabilityPeriod ReadLiabilityPeriod(Tdbhouse &db, const QDate &from, const QDate &to) {
    LiabilityPeriod p;
    p.from = from;
    p.to = to;
    p.opening = ReadLiability(db, from.addDays(-1));
    p.closing = ReadLiability(db, to);
    p.moves = MovesBetween(db, from, to);
    p.moves.paid = Cents(Paid(db, from, to));
    for (double *m : {&p.moves.credited, &p.moves.converted, &p.moves.spent, &p.moves.refunded})
        *m = Cents(*m);
    p.difference = Cents(p.closing.storedValue - (p.opening.storedValue + p.moves.credited +
                                                  p.moves.converted - p.moves.spent - p.moves.refunded));
    return p;
}

QList<MonthFigure> StoredValueByMonth(Tdbhouse &db, const QDate &day, int months) {
    // One pass over each table in the order of its days (grouped without sorting), the days then
    // added up into months.
    QMap<QString, double> change;
    const auto add = [&](const QString &sql, double sign) {
        TQuery q(db, QStringLiteral("liability"));
        q.Open(sql, {{"d1", day}, {"walkin", kWalkInCard}});
        for (q.First(); !q.Eof(); q.Next())
            change[q.Value(q.RecNo(), 0).toString().left(7)] += sign * q.Value(q.RecNo(), 1).toDouble();
        q.Close();
    };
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
    QList<MonthFigure> figures;
    const QDate first = QDate(day.year(), day.month(), 1).addMonths(1 - months);
    double running = 0;
    auto next = change.cbegin();
    for (int i = 0; i < months; ++i) {
        const QString label = first.addMonths(i).toString(QStringLiteral("yyyy-MM"));
        for (; next != change.cend() && next.key() <= label; ++next) running += next.value();
        figures.append({label, Cents(running)});
    }
    return figures;
}

QStringList ReconciliationLines(const LiabilityPeriod &p) {
    const StoredValueMoves &m = p.moves;
    const std::pair<QString, double> lines[] = {
        {QStringLiteral("期初储值余额"), p.opening.storedValue},
        {QStringLiteral("加：充值实收"), m.paid},
        {QStringLiteral("加：赠送金额"), Cents(m.credited - m.paid)},
        {QStringLiteral("加：消费金额转现金"), m.converted},
        {QStringLiteral("减：储值卡消费"), m.spent},
        {QStringLiteral("减：退卡退款"), m.refunded},
        {QStringLiteral("期末储值余额"), p.closing.storedValue},
        {QStringLiteral("差额"), p.difference},
    };
    QStringList out;
    for (const auto &[caption, amount] : lines) out << caption + u'\t' + FormatGeneral(amount);
    return out;
}
