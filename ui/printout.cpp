#include "ui/printout.h"

#include <algorithm>
#include <memory>

#include <QAction>
#include <QDir>
#include <QGraphicsView>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QScrollBar>

#include "ui/messages.h"

namespace {
QString pdfFolder;
QList<PrintJob> jobs;

// No printer puts ink on the paper's very edge; a margin of 0 keeps text a little inside it.
constexpr double kMinMarginMm = 3;
// Pages narrower than this are receipt rolls.
constexpr double kRollWidthMm = 120;

// The layout with every margin at least the floor and the printer's own minimum.
void SetPrintableLayout(QPrinter &printer, const QPageLayout &layout) {
    printer.setPageLayout(layout);
    QPageLayout fitted = printer.pageLayout();
    const QMarginsF least = fitted.minimumMargins();
    const QMarginsF m = fitted.margins();
    const auto atLeast = [](double v, double min) { return std::max({v, min, kMinMarginMm}); };
    fitted.setMargins(QMarginsF(atLeast(m.left(), least.left()), atLeast(m.top(), least.top()),
                                atLeast(m.right(), least.right()), atLeast(m.bottom(), least.bottom())));
    printer.setPageLayout(fitted);
}

bool Paint(QPrinter &printer, const PagePainter &paint) {
    QPainter painter;
    if (!painter.begin(&printer)) return false;
    paint(printer, painter);
    painter.end();
    return true;
}

void PrintToPdf(const QPageLayout &layout, const PagePainter &paint, bool preview) {
    QPrinter printer(QPrinter::HighResolution);
    const QString file = QDir(pdfFolder).filePath(QStringLiteral("print-%1.pdf").arg(jobs.size() + 1));
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    SetPrintableLayout(printer, layout);
    if (Paint(printer, paint)) jobs << PrintJob{file, preview};
}
}  // namespace

bool PrintDirect(const QPageLayout &layout, const PagePainter &paint) {
    if (!pdfFolder.isEmpty()) {
        PrintToPdf(layout, paint, false);
        return true;
    }
    QPrinter printer(QPrinter::HighResolution);
    SetPrintableLayout(printer, layout);
    if (Paint(printer, paint)) return true;
    ShowError(QStringLiteral("打印机不可用，请检查打印机设置！"));
    return false;
}

void PrintPreview(const QPageLayout &layout, const PagePainter &paint) {
    if (!pdfFolder.isEmpty()) {
        PrintToPdf(layout, paint, true);
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    SetPrintableLayout(printer, layout);
    QPrintPreviewDialog dialog(&printer);
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested,
                     [&paint](QPrinter *p) { Paint(*p, paint); });
    OpenAtPageWidth(dialog);
    dialog.exec();
}

void OpenAtPageWidth(QPrintPreviewDialog &dialog) {
    dialog.setWindowState(dialog.windowState() | Qt::WindowMaximized);
    auto *preview = dialog.findChild<QPrintPreviewWidget *>();
    if (!preview) return;
    // A roll's page, zoomed to its width, would show a few lines three times their size: the
    // whole voucher is shown instead.
    if (dialog.printer()->pageLayout().fullRect(QPageLayout::Millimeter).width() < kRollWidthMm) {
        preview->fitInView();
        return;
    }
    preview->fitToWidth();
    // Zoomed to the width, the view centres on the page and does so again at every layout: it is
    // held at the top of the page, where a voucher's text is, until the reader scrolls or uses the
    // preview's own tools.
    auto *view = preview->findChild<QGraphicsView *>();
    if (!view) return;
    QScrollBar *bar = view->verticalScrollBar();
    auto settled = std::make_shared<bool>(false);
    const auto top = [bar, settled] {
        if (!*settled) bar->setValue(bar->minimum());
    };
    QObject::connect(bar, &QScrollBar::rangeChanged, view, top);
    QObject::connect(bar, &QScrollBar::valueChanged, view, top);
    QObject::connect(bar, &QAbstractSlider::actionTriggered, view, [settled] { *settled = true; });
    for (QAction *action : dialog.findChildren<QAction *>())
        QObject::connect(action, &QAction::triggered, view, [settled] { *settled = true; });
}

void SetPrintToPdf(const QString &folder) {
    pdfFolder = folder;
    jobs.clear();
}

QList<PrintJob> PrintJobs() {
    return jobs;
}
