#include "ui/printout.h"

#include <QDir>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include "ui/messages.h"

namespace {
QString pdfFolder;
QList<PrintJob> jobs;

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
    printer.setPageLayout(layout);
    if (Paint(printer, paint)) jobs << PrintJob{file, preview};
}
}  // namespace

bool PrintDirect(const QPageLayout &layout, const PagePainter &paint) {
    if (!pdfFolder.isEmpty()) {
        PrintToPdf(layout, paint, false);
        return true;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(layout);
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
    printer.setPageLayout(layout);
    QPrintPreviewDialog dialog(&printer);
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested,
                     [&paint](QPrinter *p) { Paint(*p, paint); });
    dialog.exec();
}

void SetPrintToPdf(const QString &folder) {
    pdfFolder = folder;
    jobs.clear();
}

QList<PrintJob> PrintJobs() {
    return jobs;
}
