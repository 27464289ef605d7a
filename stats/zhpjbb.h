#pragma once
// 综合票据表 — the one-page takings report handed over at the end of a shift (B5 portrait).

#include <QDateTime>
#include <QList>
#include <QString>

#include "stats/takings.h"

class TFormzhpjbb {
  public:
    QString shop;       // the page header's first line: the shop name, as on the vouchers
    QString range;      // "统计时间：" as shown on the screen
    QString operator_;  // the operator the figures belong to
    Takings takings;
    QDateTime printed;

    // Label and value of each line under the title, in print order (the refunds are not printed).
    QList<std::pair<QString, QString>> Lines() const;
    // Sends the page to the default printer without a preview; false when it cannot print.
    bool Print() const;
};
