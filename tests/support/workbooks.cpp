/*
 * Reads the first sheet of a workbook back into a ReadSheet, and writes test sheets through the
 * program's own grid writer. ReadXlsWithFreexl calls the freexl C library in process.
 * ReadXlsWithXlrd and ReadXlsx run an embedded Python script under /usr/bin/python3 that prints
 * JSON, which ReadWithPython parses into the same map of cells keyed by zero-based (row, column).
 * Each reader marks a cell holding a non-text value as "<not text>", so tests compare texts alike
 * whichever reader produced them.
 */
#include "support/workbooks.h"

#include <freexl.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardItemModel>

#include "ui/excelexport.h"

// A cell absent from the map yields a null QString, which compares equal to an empty one, so a
// missing cell and an empty text read alike here; Has tells them apart.
QString ReadSheet::Text(int row, int column) const {
    auto it = cells.find({row, column});
    return it == cells.end() ? QString() : it->second.text;
}

QString ReadSheet::Format(int row, int column) const {
    auto it = cells.find({row, column});
    return it == cells.end() ? QString() : it->second.format;
}

ReadSheet ReadXlsWithFreexl(const QString &path) {
    ReadSheet sheet;
    const void *handle = nullptr;
    // encodeName hands freexl the path in the file system's 8-bit encoding. A failed open may
    // still have set the handle, so it is closed before the error is returned.
    if (freexl_open(QFile::encodeName(path).constData(), &handle) != FREEXL_OK) {
        sheet.error = QStringLiteral("freexl_open failed");
        if (handle) freexl_close(handle);
        return sheet;
    }
    unsigned int count = 0, version = 0;
    freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &count);
    freexl_get_info(handle, FREEXL_BIFF_VERSION, &version);
    sheet.sheetCount = int(count);
    unsigned int rows = 0;
    unsigned short columns = 0;
    // Only BIFF8 files are read. On any other version rows and columns stay zero, so the loops
    // below read nothing and only sheetCount is filled.
    if (version != FREEXL_BIFF_VER_8)
        sheet.error = QStringLiteral("not BIFF8");
    else if (count == 0 || freexl_select_active_worksheet(handle, 0) != FREEXL_OK ||
             freexl_worksheet_dimensions(handle, &rows, &columns) != FREEXL_OK)
        sheet.error = QStringLiteral("no readable sheet");
    sheet.rows = int(rows);
    sheet.columns = columns;
    for (unsigned int r = 0; r < rows; ++r) {
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue value;
            // A cell freexl cannot read is skipped and so is absent, just as a blank one.
            if (freexl_get_cell_value(handle, r, c, &value) != FREEXL_OK) continue;
            // Inline and shared-string texts are both kept. Null cells are not recorded, so Has is
            // false for blanks. Numbers and other values get the same marker the Python scripts
            // print.
            if (value.type == FREEXL_CELL_TEXT || value.type == FREEXL_CELL_SST_TEXT)
                sheet.cells[{int(r), int(c)}].text = QString::fromUtf8(value.value.text_value);
            else if (value.type != FREEXL_CELL_NULL)
                sheet.cells[{int(r), int(c)}].text = QStringLiteral("<not text>");
        }
    }
    freexl_close(handle);
    return sheet;
}

namespace {
// Both readers print the same JSON: sheet count, extent, and every cell present in the file.
const char *kXlrdScript = R"(
import sys, json, xlrd
book = xlrd.open_workbook(sys.argv[1], formatting_info=True)
s = book.sheet_by_index(0)
cells = []
for r in range(s.nrows):
    for c in range(s.ncols):
        cell = s.cell(r, c)
        if cell.ctype == xlrd.XL_CELL_EMPTY:
            continue
        fmt = book.format_map[book.xf_list[cell.xf_index].format_key].format_str
        text = cell.value if cell.ctype == xlrd.XL_CELL_TEXT else ('' if cell.ctype == xlrd.XL_CELL_BLANK else '<not text>')
        cells.append([r, c, text, fmt])
print(json.dumps({'sheets': book.nsheets, 'rows': s.nrows, 'columns': s.ncols, 'cells': cells}))
)";

// openpyxl counts rows and columns from 1; the script subtracts 1 to match the zero-based keys of
// the other readers. It keeps a value-less cell only when that cell carries a style.
const char *kOpenpyxlScript = R"(
import sys, json, openpyxl
book = openpyxl.load_workbook(sys.argv[1])
s = book.worksheets[0]
cells = []
for row in s.iter_rows():
    for cell in row:
        if cell.value is None and not cell.has_style:
            continue
        text = '' if cell.value is None else (cell.value if isinstance(cell.value, str) else '<not text>')
        cells.append([cell.row - 1, cell.column - 1, text, cell.number_format])
print(json.dumps({'sheets': len(book.worksheets), 'rows': s.max_row, 'columns': s.max_column, 'cells': cells}))
)";

ReadSheet ReadWithPython(const char *script, const QString &path) {
    ReadSheet sheet;
    QProcess python;
    // The distribution's interpreter, where python3-xlrd and python3-openpyxl are installed.
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(script), path});
    // The script gets up to 300000 ms (five minutes). A failure to start, a timeout or a nonzero
    // exit each leave only the error, with whatever the script wrote to stderr.
    if (!python.waitForFinished(300000) || python.exitCode() != 0) {
        sheet.error = QStringLiteral("python reader: ") + QString::fromUtf8(python.readAllStandardError());
        return sheet;
    }
    // Each cell entry is [row, column, text, format]; an entry repeated for the same position
    // overwrites the earlier one in the map.
    const QJsonObject result = QJsonDocument::fromJson(python.readAllStandardOutput()).object();
    sheet.sheetCount = result[QStringLiteral("sheets")].toInt();
    sheet.rows = result[QStringLiteral("rows")].toInt();
    sheet.columns = result[QStringLiteral("columns")].toInt();
    for (const QJsonValue &v : result[QStringLiteral("cells")].toArray()) {
        const QJsonArray cell = v.toArray();
        sheet.cells[{cell[0].toInt(), cell[1].toInt()}] = {cell[2].toString(), cell[3].toString()};
    }
    return sheet;
}
}  // namespace

ReadSheet ReadXlsWithXlrd(const QString &path) {
    return ReadWithPython(kXlrdScript, path);
}
ReadSheet ReadXlsx(const QString &path) {
    return ReadWithPython(kOpenpyxlScript, path);
}

// The layout lists every model column in order, with its header as title. rows[r].value(c) gives
// an empty text where a row is shorter than the headers, and entries past the last header are left
// out.
QString WriteSheet(const QString &path, const QStringList &headers, const QList<QStringList> &rows) {
    QStandardItemModel model(int(rows.size()), int(headers.size()));
    SheetLayout layout;
    for (int c = 0; c < headers.size(); ++c) {
        layout.columns << c;
        layout.titles << headers[c];
        for (int r = 0; r < rows.size(); ++r) model.setItem(r, c, new QStandardItem(rows[r].value(c)));
    }
    // qFatal ends the whole test process, not just the calling test, when the writer reports
    // anything but Written.
    if (WriteGridWorkbook(model, layout, path).outcome != WriteOutcome::Written) qFatal("sheet not written");
    return path;
}
