#include "app/convert.h"

QString FormatGeneral(double value)
{
    if (value == 0) return QStringLiteral("0");  // also turns -0 into 0
    return QString::number(value, 'g', 15);
}
