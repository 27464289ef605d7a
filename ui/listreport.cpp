/*
 * Lays out and paints a tabular report on A4 pages. Measure tries font sizes from 10 points down
 * to 6 until the columns' natural widths fit the page width. Line draws one ruled row of cells.
 * PaintListReport pages through the rows with a title block on the first page, a header row and
 * page number on every page, and a sum line at the end when any column is summed.
 * PreviewListReport passes the painting to the print preview.
 */
#include "ui/listreport.h"

#include <algorithm>

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>

#include "core/convert.h"
#include "ui/printout.h"

namespace {
constexpr double kMarginMm = 15;
constexpr double kSmallestPoints = 6;

struct Metrics {
    QFont font, titleFont;
    QList<double> widths;  // per column, device units
    double padding = 0, rowHeight = 0;
};

// The type and column widths that fit `report` into `pageWidth`.
Metrics Measure(const ListReport &report, const QStringList &sums, QPaintDevice *device, double pageWidth) {
    Metrics m;
    // Steps down by half a point; when even 6 points is too wide, the loop ends keeping the
    // 6-point metrics.
    for (double points = 10; points >= kSmallestPoints; points -= 0.5) {
        m.font = QFont(QStringLiteral("宋体"));
        m.font.setPointSizeF(points);
        const QFontMetricsF fm(m.font, device);
        // Padding is one average character on each side of every cell, and each row is 1.6 font
        // heights tall.
        m.padding = fm.averageCharWidth();
        m.rowHeight = fm.height() * 1.6;
        m.widths.clear();
        double total = 0;
        for (int c = 0; c < report.columns.size(); ++c) {
            double w = fm.horizontalAdvance(report.columns[c].title);
            // Each column is as wide as its widest text among title, rows and sum, plus padding;
            // row.value(c) gives empty text for a short row.
            for (const QStringList &row : report.rows) w = std::max(w, fm.horizontalAdvance(row.value(c)));
            w = std::max(w, fm.horizontalAdvance(sums.value(c))) + 2 * m.padding;
            m.widths << w;
            total += w;
        }
        if (total <= pageWidth) break;
    }
    m.titleFont = QFont(QStringLiteral("宋体"));
    m.titleFont.setPointSizeF(16);
    m.titleFont.setBold(true);
    return m;
}

// One ruled line of cells at `y`; returns the next line's top.
double Line(QPainter &p, const Metrics &m, const ListReport &report, const QStringList &cells, double left,
            double y) {
    double x = left;
    for (int c = 0; c < m.widths.size(); ++c) {
        // Text is inset by the padding on both sides while the column advance uses the full width.
        const QRectF cell(x + m.padding, y, m.widths[c] - 2 * m.padding, m.rowHeight);
        const Qt::Alignment align = report.columns[c].number ? Qt::AlignRight : Qt::AlignLeft;
        p.drawText(cell, int(align | Qt::AlignVCenter), cells.value(c));
        x += m.widths[c];
    }
    // The rule runs under the row across every column.
    p.drawLine(QPointF(left, y + m.rowHeight), QPointF(x, y + m.rowHeight));
    return y + m.rowHeight;
}
}  // namespace

QStringList ReportSums(const ListReport &report) {
    QStringList sums;
    for (int c = 0; c < report.columns.size(); ++c) {
        if (!report.columns[c].summed) {
            sums << QString();
            continue;
        }
        double sum = 0;
        for (const QStringList &row : report.rows) {
            double v = 0;
            // A cell that ParseAmount rejects adds nothing to the total.
            if (ParseAmount(row.value(c), &v)) sum += v;
        }
        // Unsummed columns get an empty entry, so sums lines up with columns by index.
        sums << FormatGeneral(sum);
    }
    return sums;
}

QPageLayout ListReportPage(const ListReport &report) {
    return QPageLayout(QPageSize(QPageSize::A4), report.orientation,
                       QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm), QPageLayout::Millimeter);
}

void PaintListReport(const ListReport &report, QPrinter &printer, QPainter &painter) {
    // Only the size of the printable area is used; moving it to the origin matches the painter's
    // coordinates, which start at the top left of that area.
    const QRectF page =
        printer.pageLayout()
            .paintRectPixels(printer.resolution())
            .translated(-printer.pageLayout().paintRectPixels(printer.resolution()).topLeft());
    // A report whose columns add up to nothing has no sum line.
    const bool summed = std::any_of(report.columns.cbegin(), report.columns.cend(),
                                    [](const ReportColumn &c) { return c.summed; });
    QStringList sums = summed ? ReportSums(report) : QStringList();
    // The label goes in front of the first column's sum, which is empty unless that column is
    // summed; Measure sees the labelled text, so column 0 widens to fit it.
    if (!sums.isEmpty()) sums[0] = QStringLiteral("合计栏：") + sums[0];
    const Metrics m = Measure(report, sums, &printer, page.width());
    QStringList titles;
    for (const ReportColumn &c : report.columns) titles << c.title;
    // Pen width 0 draws cosmetic lines one device pixel wide.
    painter.setPen(QPen(Qt::black, 0));

    int pageNumber = 0;
    double y = 0;
    const auto startPage = [&] {
        // The first call uses the page the printer starts on; each later call opens a new one.
        if (pageNumber > 0) printer.newPage();
        ++pageNumber;
        y = 0;
        if (pageNumber == 1) {
            painter.setFont(m.titleFont);
            const double h = QFontMetricsF(m.titleFont, &printer).height() * 1.5;
            painter.drawText(QRectF(0, y, page.width(), h), Qt::AlignCenter, report.title);
            y += h;
            painter.setFont(m.font);
            for (const QString &about : report.about) {
                painter.drawText(QRectF(0, y, page.width(), m.rowHeight),
                                 int(Qt::AlignLeft | Qt::AlignVCenter), about);
                y += m.rowHeight;
            }
        }
        painter.setFont(m.font);
        double tableWidth = 0;
        for (double w : m.widths) tableWidth += w;
        painter.drawLine(QPointF(0, y), QPointF(tableWidth, y));
        y = Line(painter, m, report, titles, 0, y);
        // The page number sits in a strip one row high at the foot of every page.
        painter.drawText(QRectF(0, page.height() - m.rowHeight, page.width(), m.rowHeight), Qt::AlignCenter,
                         QStringLiteral("当前页数：%1").arg(pageNumber));
    };
    // Rows stop half a row above that strip.
    const double bottom = page.height() - 1.5 * m.rowHeight;
    startPage();
    for (const QStringList &row : report.rows) {
        // A new page repeats the header row before the next row is drawn.
        if (y + m.rowHeight > bottom) startPage();
        y = Line(painter, m, report, row, 0, y);
    }
    if (sums.isEmpty()) return;
    // The sum line may land alone on a fresh page, below its own header row.
    if (y + m.rowHeight > bottom) startPage();
    Line(painter, m, report, sums, 0, y);
}

void PreviewListReport(const ListReport &report) {
    // The report is captured by reference, so it must stay alive while PrintPreview can still call
    // the painter.
    PrintPreview(ListReportPage(report), [&report](QPrinter &printer, QPainter &painter) {
        PaintListReport(report, printer, painter);
    });
}
