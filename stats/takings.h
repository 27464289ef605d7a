#pragma once
// The takings of a range: payments by method and kind, and card refunds; per day for the chart.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include "ui/charts.h"

class Tdbhouse;
class TQuery;

// What the figures are taken over: payments stamped from..to (both included), of one operator
// when `czy` is not empty. Card refunds carry a date only and count by the two days.
struct TakingsRange {
    QDateTime from, to;
    QString czy;
};

// The figures of the comprehensive statistics, as the screen and the shift report show them.
// Cash includes the cash part of combined payments, so that cashReceived is the cash actually
// taken. The card, voucher, turnover and refund figures are rounded to one decimal (halves to
// even); the others are exact.
struct Takings {
    double cashConsumption = 0, cashTopUp = 0;
    double wechatConsumption = 0, alipayConsumption = 0, wechatTopUp = 0, alipayTopUp = 0;
    double storedConsumption = 0, storedTopUp = 0;
    double creditConsumption = 0, creditTopUp = 0;
    double voucherConsumption = 0, voucherTopUp = 0;
    double turnover = 0;      // every payment and top-up, refunds not taken off
    double cashReceived = 0;  // cashConsumption + cashTopUp
    double refunds = 0;
};
Takings ReadTakings(Tdbhouse &db, const TakingsRange &range);

// One line per figure, in the order of the screen: its caption as the screen shows it (without
// the colon), a tab, and the amount with two decimals.
QStringList TakingsLines(const Takings &t);

// A bound typed as a moment ("2026-03-01 08:00:00") or a day ("2026-03-01": its first second, or
// its last when `end`); an invalid moment when the text is neither.
QDateTime TakingsBound(const QString &text, bool end);

// The takings of each day of the range (of each month when it spans more than 62 days), every
// day listed, not rounded: the chart's bars add up to the figures.
struct TakingsPeriod {
    QString label;  // "MM-dd" or "yyyy-MM"
    Takings takings;
};
QList<TakingsPeriod> ReadTakingsByDay(Tdbhouse &db, const TakingsRange &range);

// The figures and the days of their chart, read at one moment while counters go on writing.
struct TakingsReport {
    Takings takings;
    QList<TakingsPeriod> periods;
};
TakingsReport ReadTakingsReport(Tdbhouse &db, const TakingsRange &range);

enum class TakingsKind { All, Consumption, TopUp };
// One series per payment method (cash with the cash of combined payments, WeChat, Alipay,
// stored value, credit card, voucher), one value per period.
QList<ChartSeries> TakingsChartSeries(const QList<TakingsPeriod> &periods, TakingsKind kind);

// Opens the top-ups of the range in card order and sums what was paid and credited (in cents).
struct TopUpSums {
    double paid = 0, credited = 0;
};
TopUpSums OpenRangeTopUps(Tdbhouse &db, TQuery &list, const TakingsRange &range);
