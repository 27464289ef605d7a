/*
 * Draws bar charts into chart views made by NewChartView. Each Show function gets a fresh chart
 * from NewChart, turns each ChartSeries into a QBarSet and calls AddAxes. AddAxes attaches a
 * category axis and a value axis that reaches down to at least 0 and up to at least 10.
 * ShowStackedBars sums positive and negative parts per category to find the stack's top and
 * bottom. ShowBars reverses its data so the first category ends up on top.
 */
#include "ui/charts.h"

#include <algorithm>

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QHorizontalBarSeries>
#include <QStackedBarSeries>
#include <QValueAxis>

namespace {
QFont ChartFont(int points, bool bold = false) {
    QFont f(QStringLiteral("宋体"));
    f.setPointSize(points);
    f.setBold(bold);
    return f;
}

// A fresh chart for `view` (the old one is freed by the view).
QChart *NewChart(QChartView *view, const QString &title) {
    auto *chart = new QChart;
    chart->setTitle(title);
    chart->setTitleFont(ChartFont(10, true));
    chart->legend()->setFont(ChartFont(8));
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setMargins(QMargins(4, 4, 4, 4));
    view->setChart(chart);
    return chart;
}

QBarSet *BarSet(const ChartSeries &s) {
    auto *set = new QBarSet(s.name);
    // Values are appended in order, one per category; a short series leaves the later categories
    // without a part.
    for (double v : s.values) set->append(v);
    return set;
}

void AddAxes(QChart *chart, QAbstractBarSeries *series, const QStringList &categories,
             Qt::Alignment categorySide, Qt::Alignment valueSide, double low, double high) {
    auto *categoryAxis = new QBarCategoryAxis;
    categoryAxis->append(categories);
    categoryAxis->setLabelsFont(ChartFont(7));
    // A month of days under the bars: upright labels, or they shrink to "...".
    if (categorySide == Qt::AlignBottom && categories.size() > 12) {
        categoryAxis->setLabelsAngle(-90);
        categoryAxis->setTruncateLabels(false);
    }
    auto *valueAxis = new QValueAxis;
    // The range always includes 0 and reaches at least 10: data from 0 to 3 gives 0..10, and data
    // from -25 to 140 gives -25..140. applyNiceNumbers then widens both ends to round tick values.
    valueAxis->setRange(std::min(0.0, low), std::max(high, 10.0));
    // Labels are whole numbers, whatever fraction the data has.
    valueAxis->setLabelFormat(QStringLiteral("%.0f"));
    valueAxis->setLabelsFont(ChartFont(7));
    valueAxis->applyNiceNumbers();
    chart->addAxis(categoryAxis, categorySide);
    chart->addAxis(valueAxis, valueSide);
    series->attachAxis(categoryAxis);
    series->attachAxis(valueAxis);
}
}  // namespace

QChartView *NewChartView(QWidget *parent) {
    auto *view = new QChartView(parent);
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumSize(360, 260);
    view->setFocusPolicy(Qt::NoFocus);
    return view;
}

void ShowStackedBars(QChartView *view, const QString &title, const QStringList &categories,
                     const QList<ChartSeries> &series) {
    QChart *chart = NewChart(view, title);
    auto *bars = new QStackedBarSeries;
    // The up and down lists start at zero, one per category. Within a category, positive parts
    // stack upwards and negative parts downwards. A day with +120 cash, +40 card and -30 refunds
    // spans -30 to 160.
    QList<double> up(categories.size()), down(categories.size());
    for (const ChartSeries &s : series) {
        bars->append(BarSet(s));
        // Values beyond the number of categories are left out of the range sums.
        for (int i = 0; i < s.values.size() && i < categories.size(); ++i)
            (s.values[i] >= 0 ? up : down)[i] += s.values[i];
    }
    chart->addSeries(bars);
    // With no categories both ends are 0, so AddAxes draws 0..10.
    const double high = up.isEmpty() ? 0 : *std::max_element(up.cbegin(), up.cend());
    const double low = down.isEmpty() ? 0 : *std::min_element(down.cbegin(), down.cend());
    AddAxes(chart, bars, categories, Qt::AlignBottom, Qt::AlignLeft, low, high);
}

void ShowBars(QChartView *view, const QString &title, const QStringList &categories,
              const ChartSeries &series) {
    QChart *chart = NewChart(view, title);
    auto *bars = new QHorizontalBarSeries;
    // The series draws its first category at the bottom: reversed, the best member is on top.
    QStringList names = categories;
    ChartSeries values = series;
    std::reverse(names.begin(), names.end());
    std::reverse(values.values.begin(), values.values.end());
    QBarSet *set = BarSet(values);
    set->setLabelColor(Qt::black);
    bars->append(set);
    bars->setLabelsVisible(true);
    // A single set needs no legend; each bar's value is printed just past its end.
    bars->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
    chart->addSeries(bars);
    chart->legend()->hide();
    // On an empty list both iterators are end(), so they are dereferenced only when values exist.
    const auto [low, high] = std::minmax_element(values.values.cbegin(), values.values.cend());
    AddAxes(chart, bars, names, Qt::AlignLeft, Qt::AlignBottom, values.values.isEmpty() ? 0 : *low,
            values.values.isEmpty() ? 0 : *high);
}
