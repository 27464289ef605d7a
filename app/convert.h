#pragma once
// Shared conversions of numbers and amounts.

#include <QString>

// The general decimal form every screen shows numbers in: no thousands separator, no trailing zeros.
QString FormatGeneral(double value);

// Amount in Chinese capital-number words for vouchers ("123.50" → "壹佰贰拾叁元伍角整").
QString AmountInWords(const QString &decimalText);
// `value` rounded to `count` decimals, halves to even.
double RoundTo(int count, double value);
// Parses an amount typed as decimal text; false for anything that is not a number.
bool ParseAmount(const QString &text, double *value);
