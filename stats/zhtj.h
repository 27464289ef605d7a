#pragma once
// 综合统计 / 交班统计 — the takings of a range: payments by method and kind, and card refunds.

#include <QDateTime>
#include <QString>

class Tdbhouse;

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
