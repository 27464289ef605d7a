#pragma once
// Where printed pages go: the default printer or the print preview in the program, PDF files
// in tests (read back with pdftotext).

#include <functional>

#include <QList>
#include <QPageLayout>
#include <QString>

class QPainter;
class QPrinter;
class QPrintPreviewDialog;

// Paints every page of one job; call printer.newPage() between pages.
using PagePainter = std::function<void(QPrinter &printer, QPainter &painter)>;

// Prints on the default printer without a dialog. False (after ShowError) when it cannot start.
bool PrintDirect(const QPageLayout &layout, const PagePainter &paint);
// Shows the pages in the print preview; printing happens from there.
void PrintPreview(const QPageLayout &layout, const PagePainter &paint);

// The preview opens maximised at page width, where a voucher is readable; a roll's page whole.
void OpenAtPageWidth(QPrintPreviewDialog &dialog);

// Tests: every job, printed or previewed, becomes a PDF file in `folder`; empty restores the printer.
void SetPrintToPdf(const QString &folder);
struct PrintJob {
    QString file;
    bool preview = false;
};
// The jobs sent to PDF files since SetPrintToPdf.
QList<PrintJob> PrintJobs();
