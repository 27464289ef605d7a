#pragma once
// Shared conversions of numbers and amounts.

#include <QString>

// The general decimal form every screen shows numbers in: no thousands separator, no trailing zeros.
QString FormatGeneral(double value);
