#pragma once
// Export of a grid's rows to a spreadsheet workbook (.xls or .xlsx), opened on the desktop afterwards.

#include <functional>

#include <QList>
#include <QString>
#include <QStringList>

class QAbstractItemModel;
class QTableView;
class QWidget;

// Which model columns reach the sheet, left to right, under which titles, and how cells are styled.
struct SheetLayout {
    QList<int> columns;
    QStringList titles;
    bool textFormat = true;  // every data cell, empty ones too, styled as text ("@")
};

// A grid's visible columns in display order; the first column is skipped when `skipFirst`.
SheetLayout GridSheetLayout(const QTableView *grid, bool skipFirst, bool textFormat);

enum class WriteOutcome { Written, EngineFailed, SaveFailed };
struct WriteResult {
    WriteOutcome outcome = WriteOutcome::Written;
    QString error;
    int rowsWritten = 0;  // data rows, the header not counted
};

// Writes the header row and the model's rows to `path` with no dialog: .xlsx when the name ends
// so, .xls otherwise (at most 65,535 data rows below the header). A null field leaves its cell
// empty. The file appears only once complete; an existing one is replaced.
WriteResult WriteGridWorkbook(const QAbstractItemModel &model, const SheetLayout &layout,
                              const QString &path);

// Asks for the file and writes the grid's rows (its first column, the drawn "序号", left out, every
// cell styled as text), then opens the workbook. False when stopped or failed; an empty grid
// stops silently, so buttons may call it without checking.
bool ExportGridToExcel(QTableView *grid);
// The same for grids without a "序号" column: every visible column, cells left in General style.
bool ExportGridToExcelAll(QTableView *grid);

// Asks where to save the workbook; an empty result means cancelled. The real one is a save dialog.
using WorkbookPathChooser = std::function<QString(QWidget *parent)>;
void SetWorkbookPathChooser(WorkbookPathChooser chooser);
