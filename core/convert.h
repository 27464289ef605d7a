#pragma once
// Shared conversions of numbers and amounts.

#include <QString>

// The general decimal form every screen shows numbers in: no thousands separator, no trailing zeros.
QString FormatGeneral(double value);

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
