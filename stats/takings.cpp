/*
 * Computes the comprehensive takings of a range. Payments are read from fy_sffsb grouped by kind
 * (bz) and method (sffs), and card refunds from fy_tkb. One grouped statement, kGroupedPayments,
 * serves both the totals and the per-day or per-month breakdown. ForOperator fills its %1 with the
 * optional operator condition; the caller fills %2 and %3 with nothing or with a date key.
 * BindRange supplies the matching parameters. AddPayments sorts each grouped row into the figures.
 * ReadTakingsReport reads totals and periods inside one read transaction. TakingsLines and
 * TakingsChartSeries only format figures already read.
 */
#include "stats/takings.h"

#include <functional>

#include <QHash>

#include "core/convert.h"
#include "data/dbware.h"

namespace {
// The bz of consumption rows; any other bz is counted as a top-up.
const QString kConsumption = QStringLiteral("消费");

// `sql` with the operator condition when the range names one.
QString ForOperator(const QString &sql, const TakingsRange &range) {
    return range.czy.isEmpty() ? sql.arg(QString()) : sql.arg(QStringLiteral(" and czy= :czy"));
}

// The caller chooses the types: moments for sj and jfsj, days for tkrq. :czy is bound only when
// ForOperator added its condition.
Params BindRange(const TakingsRange &range, const QVariant &from, const QVariant &to) {
    Params p{{"t0", from}, {"t1", to}};
    if (!range.czy.isEmpty()) p.append({QStringLiteral("czy"), range.czy});
    return p;
}
}  // namespace

// Captions and amounts are listed in the order of the screen, from cash consumption down to
// refunds.
QStringList TakingsLines(const Takings &t) {
    const std::pair<const char *, double> figures[] = {{"现金消费", t.cashConsumption},
                                                       {"充值交现金", t.cashTopUp},
                                                       {"微信消费", t.wechatConsumption},
                                                       {"支付宝消费", t.alipayConsumption},
                                                       {"微信充值交费", t.wechatTopUp},
                                                       {"支付宝充值交费", t.alipayTopUp},
                                                       {"储值卡消费", t.storedConsumption},
                                                       {"储值卡交费", t.storedTopUp},
                                                       {"信用卡消费", t.creditConsumption},
                                                       {"信用卡交费", t.creditTopUp},
                                                       {"代金卷消费", t.voucherConsumption},
                                                       {"代金卷交费", t.voucherTopUp},
                                                       {"总营业金额", t.turnover},
                                                       {"实收现金", t.cashReceived},
                                                       {"退卡金额", t.refunds}};
    QStringList lines;
    for (const auto &[caption, amount] : figures)
        lines << QString::fromUtf8(caption) + u'\t' + FormatMoney(amount);
    return lines;
}

// First tries a full moment. If that fails, tries a day and gives its 00:00:00, or its 23:59:59
// when `end`. Text that is neither gives a default QDateTime, which is invalid.
QDateTime TakingsBound(const QString &text, bool end) {
    const QString trimmed = text.trimmed();
    const QDateTime moment = QDateTime::fromString(trimmed, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (moment.isValid()) return moment;
    const QDate day = QDate::fromString(trimmed, QStringLiteral("yyyy-MM-dd"));
    if (!day.isValid()) return {};
    return QDateTime(day, end ? QTime(23, 59, 59) : QTime(0, 0));
}

namespace {
// For the totals, %2 and %3 are empty and rows group by bz and sffs alone. For the breakdown, they
// hold a date key with its comma, so rows also group by day or month.
const QString kGroupedPayments = QStringLiteral(
    "select %2 bz,sffs,sum(sfje) as sfje,sum(xsje) as xsje,sum(czkxhje) as czk,sum(xykxhje) as xyk,"
    "sum(djjxhje) as djj from fy_sffsb where sj>= :t0 and sj<= :t1%1 group by %3 bz,sffs");

// Adds one group of payments (one kind, one method) to `t`, unrounded.
void AddPayments(Takings &t, const TQuery &q) {
    const bool consumption = q.AsString(QStringLiteral("bz")) == kConsumption;
    const QString method = q.AsString(QStringLiteral("sffs"));
    const double received = q.AsFloat(QStringLiteral("xsje"));
    // 联合结帐 rows count as cash with 现金 rows.
    if (method == QStringLiteral("现金") || method == QStringLiteral("联合结帐"))
        (consumption ? t.cashConsumption : t.cashTopUp) += received;
    else if (method == QStringLiteral("微信"))
        (consumption ? t.wechatConsumption : t.wechatTopUp) += received;
    else if (method == QStringLiteral("支付宝"))
        (consumption ? t.alipayConsumption : t.alipayTopUp) += received;
    (consumption ? t.storedConsumption : t.storedTopUp) += q.AsFloat(QStringLiteral("czk"));
    (consumption ? t.creditConsumption : t.creditTopUp) += q.AsFloat(QStringLiteral("xyk"));
    (consumption ? t.voucherConsumption : t.voucherTopUp) += q.AsFloat(QStringLiteral("djj"));
    t.turnover += q.AsFloat(QStringLiteral("sfje"));
}

// Ranges longer than two months are charted by month: a bar a day would be too thin to read.
bool ByMonth(const TakingsRange &range) {
    // Compares calendar days: 62 days between from and to is still by day, 63 is by month.
    return range.from.date().daysTo(range.to.date()) > 62;
}

QString PeriodLabel(const QDate &day, bool byMonth) {
    return day.toString(byMonth ? QStringLiteral("yyyy-MM") : QStringLiteral("MM-dd"));
}
}  // namespace

// Also called from ReadTakingsReport, where it runs inside that report's transaction.
Takings ReadTakings(Tdbhouse &db, const TakingsRange &range) {
    Transaction snapshot(db, QStringLiteral("综合统计"), Transaction::Lock::Read);
    // One pass over the range's payments, grouped by kind and method.
    TQuery &q = db.qsum;
    // Fills %1 through ForOperator and leaves %2 and %3 empty, for one row per kind and method
    // over the whole range.
    q.Open(ForOperator(kGroupedPayments, range).arg(QString(), QString()),
           BindRange(range, range.from, range.to));
    Takings t;
    for (q.First(); !q.Eof(); q.Next()) AddPayments(t, q);
    q.Close();
    // Only these figures are rounded, to one decimal. Cash, WeChat and Alipay stay unrounded.
    for (double *figure : {&t.storedConsumption, &t.storedTopUp, &t.creditConsumption, &t.creditTopUp,
                           &t.voucherConsumption, &t.voucherTopUp, &t.turnover})
        *figure = RoundTo(1, *figure);
    // Derived from the unrounded cash figures, so it is the sum of exactly what the lines show
    // before formatting.
    t.cashReceived = t.cashConsumption + t.cashTopUp;
    // Refunds carry their day only: compared as dates, the first day of the range is in it.
    t.refunds = RoundTo(1, db.Scalar(ForOperator(QStringLiteral("select sum(tkje) from fy_tkb "
                                                                "where tkrq>= :t0 and tkrq<= :t1%1"),
                                                 range),
                                     BindRange(range, range.from.date(), range.to.date()))
                               .toDouble());
    snapshot.commit();
    return t;
}

// One read lock around both reads, so the chart's periods add up to the totals even while counters
// are writing.
TakingsReport ReadTakingsReport(Tdbhouse &db, const TakingsRange &range) {
    Transaction snapshot(db, QStringLiteral("综合统计"), Transaction::Lock::Read);
    TakingsReport r{ReadTakings(db, range), ReadTakingsByDay(db, range)};
    snapshot.commit();
    return r;
}

// Every period of the range is listed first, so days without payments still appear, with zeros.
// `index` maps each label to its position.
QList<TakingsPeriod> ReadTakingsByDay(Tdbhouse &db, const TakingsRange &range) {
    const bool byMonth = ByMonth(range);
    QList<TakingsPeriod> periods;
    QHash<QString, int> index;
    const QDate last = range.to.date();
    // By month, the first day is moved back to the 1st, and the following months step from the
    // 1st: a range starting on the 15th still labels its first month. An invalid `from` gives an
    // invalid date, and the list stays empty.
    for (QDate d = range.from.date(); d.isValid() && d <= last; d = byMonth ? d.addMonths(1) : d.addDays(1)) {
        if (byMonth) d = QDate(d.year(), d.month(), 1);
        index.insert(PeriodLabel(d, byMonth), int(periods.size()));
        periods << TakingsPeriod{PeriodLabel(d, byMonth), {}};
    }
    // Moments are stored as text: the first 7 or 10 characters are the month or the day.
    const QString key = byMonth ? QStringLiteral("substr(sj,1,7)") : QStringLiteral("substr(sj,1,10)");
    TQuery &q = db.qsum;
    q.Open(
        ForOperator(kGroupedPayments, range).arg(key + QStringLiteral(" as d,"), key + QStringLiteral(",")),
        BindRange(range, range.from, range.to));
    for (q.First(); !q.Eof(); q.Next()) {
        const QString d = q.AsString(QStringLiteral("d"));
        // The text key is turned back into a date and labelled like the list. A by-day range spans
        // at most 63 days, so no "MM-dd" label repeats.
        const QString label = PeriodLabel(
            QDate::fromString(byMonth ? d + QStringLiteral("-01") : d, QStringLiteral("yyyy-MM-dd")),
            byMonth);
        const auto it = index.constFind(label);
        // Rows whose label is not in the list are skipped.
        if (it != index.constEnd()) AddPayments(periods[*it].takings, q);
    }
    q.Close();
    for (TakingsPeriod &p : periods) p.takings.cashReceived = p.takings.cashConsumption + p.takings.cashTopUp;
    return periods;
}

// All adds consumption and top-up, Consumption takes only the first and TopUp only the second. For
// example, with All, cash of 100 consumption and 50 top-up gives 150.
QList<ChartSeries> TakingsChartSeries(const QList<TakingsPeriod> &periods, TakingsKind kind) {
    const bool consumption = kind != TakingsKind::TopUp, topUp = kind != TakingsKind::Consumption;
    // Returns a reader of one method's two figures. The flags and member pointers are captured by
    // value, so each reader outlives `pick`.
    const auto pick = [&](double Takings::*c, double Takings::*u) {
        return [=](const Takings &t) { return (consumption ? t.*c : 0) + (topUp ? t.*u : 0); };
    };
    const std::pair<const char *, std::function<double(const Takings &)>> methods[] = {
        {"现金", pick(&Takings::cashConsumption, &Takings::cashTopUp)},
        {"微信", pick(&Takings::wechatConsumption, &Takings::wechatTopUp)},
        {"支付宝", pick(&Takings::alipayConsumption, &Takings::alipayTopUp)},
        {"储值卡", pick(&Takings::storedConsumption, &Takings::storedTopUp)},
        {"信用卡", pick(&Takings::creditConsumption, &Takings::creditTopUp)},
        {"代金卷", pick(&Takings::voucherConsumption, &Takings::voucherTopUp)},
    };
    QList<ChartSeries> series;
    for (const auto &[name, amount] : methods) {
        ChartSeries s{QString::fromUtf8(name), {}};
        // One value per period, in the order of `periods`, so every series lines up with the
        // labels.
        for (const TakingsPeriod &p : periods) s.values << amount(p.takings);
        series << s;
    }
    return series;
}

// The list and the sums use one where clause and one set of parameters. Top-ups are taken by their
// jfsj moment, not by their day.
TopUpSums OpenRangeTopUps(Tdbhouse &db, TQuery &list, const TakingsRange &range) {
    const Params params = BindRange(range, range.from, range.to);
    const QString where = ForOperator(QStringLiteral(" where jfsj>= :t0 and jfsj<= :t1%1"), range);
    // The order fykh, iid keeps each card's top-ups together, in entry order.
    list.Open(QStringLiteral("select * from fy_czb") + where + QStringLiteral(" order by fykh,iid"), params);
    TQuery &q = db.qsum;
    q.Open(QStringLiteral("select sum(ckje) as ckje,sum(kxhje) as kxhje from fy_czb") + where, params);
    // Both sums are rounded to two decimals.
    const TopUpSums sums{RoundTo(2, q.AsFloat(QStringLiteral("ckje"))),
                         RoundTo(2, q.AsFloat(QStringLiteral("kxhje")))};
    q.Close();
    return sums;
}
