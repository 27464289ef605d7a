#pragma once
// The list reports of the statistics: a title, lines about the selection, ruled column titles,
// one ruled line per row, a "合计栏：" line with the sums of chosen columns, and the page number at
// the foot of every page; A4, portrait or landscape, shown in the print preview.

#include <QList>
#include <QPageLayout>
#include <QString>
#include <QStringList>

class QPainter;
class QPrinter;

struct ReportColumn {
    QString title;
    bool number = false;  // right-aligned
    bool summed = false;  // its sum goes into the "合计栏：" line
};

struct ListReport {
    QString title;
    QStringList about;  // lines under the title: range, operator, ...
    QList<ReportColumn> columns;
    QList<QStringList> rows;  // cell texts, one list per row
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
};

// The sums of the summed columns in general form, empty for the others. A cell that is no number
// counts as 0.
QStringList ReportSums(const ListReport &report);

QPageLayout ListReportPage(const ListReport &report);
// Paints every page. Columns are as wide as their widest text; a report too wide for the page is
// set in a smaller type rather than cut.
void PaintListReport(const ListReport &report, QPrinter &printer, QPainter &painter);
void PreviewListReport(const ListReport &report);
