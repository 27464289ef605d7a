#pragma once
// Bar charts beside the statistics: takings per day stacked by payment method, the ranking's
// best members. The data comes from the same functions as the figures on the screen.

#include <QList>
#include <QString>
#include <QStringList>

class QChartView;
class QWidget;

struct ChartSeries {
    QString name;
    QList<double> values;  // one per category
};

// An empty chart view with antialiasing, sized for the side of a statistics window.
QChartView *NewChartView(QWidget *parent);

// One bar per category, one coloured part per series, the amounts on a value axis from 0 (or
// below, when reversals outweigh a day).
void ShowStackedBars(QChartView *view, const QString &title, const QStringList &categories,
                     const QList<ChartSeries> &series);
// Horizontal bars, the first category at the top.
void ShowBars(QChartView *view, const QString &title, const QStringList &categories,
              const ChartSeries &series);
