#pragma once
// Shared conversions of numbers and amounts.

#include <QString>

// The general decimal form every screen shows numbers in: at most 15 significant digits, no
// thousands separator, no trailing zeros, and never an exponent (1e-05 is "0.00001"), so that
// ParseAmount reads back what is shown.
QString FormatGeneral(double value);
// Money as reports and commands print it: rounded to the cent, always two decimals ("1234.50").
QString FormatMoney(double amount);

// Amount in Chinese capital-number words for vouchers ("123.50" → "壹佰贰拾叁元伍角整",
// "0.05" → "元零伍分"). Only the first two decimals are spoken (角, 分); a leading "-" is
// spoken as "负". Text that is not a plain decimal number gives an empty result.
QString AmountInWords(const QString &decimalText);
// `value` rounded to `count` decimals, halves to even (2.5 → 2, 0.125 → 0.12).
double RoundTo(int count, double value);
// Parses an amount typed as decimal text: an optional "-", digits with at most one ".", at
// least one digit ("12", "-3.5", ".5", "5."); spaces around it are ignored. False, and
// `*value` untouched, for anything else (empty, letters, exponents, "1.2.3", "--1", inf, nan).
bool ParseAmount(const QString &text, double *value);

// Money is kept in cents: every amount written goes through Cents first (halves to even; -0
// becomes 0).
double Cents(double amount);
// Doubles drift below a cent (100.3 - 50.1 = 50.199999999999996), so an amount is compared with
// a balance at half a cent: true when `amount` is more than `balance` by half a cent or more.
bool ExceedsBalance(double amount, double balance);
// No car-care sale reaches a billion yuan, and amounts in words go wrong from ten integer digits:
// entries refuse such an amount with "<caption>不能达到十亿元！", otherwise this is empty.
QString AmountLimitRefusal(const QString &caption, double value);
