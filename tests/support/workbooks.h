#pragma once
// Reads workbooks back with readers independent of the program's writers: freexl and python's
// xlrd for .xls, python's openpyxl for .xlsx. The first sheet is read. (QuaZip cannot be linked
// here: it exports minizip's symbols with another ABI, and libxlsxwriter would call into it.)

#include <map>
#include <utility>

#include <QList>
#include <QString>
#include <QStringList>

struct ReadCell {
    QString text;
    QString format;  // number format ("@", "General"); not known to every reader
};

struct ReadSheet {
    QString error;  // empty when the file was read
    int sheetCount = 0;
    int rows = 0, columns = 0;                      // extent of the sheet
    std::map<std::pair<int, int>, ReadCell> cells;  // cells present in the file, by (row, column)
    bool Has(int row, int column) const { return cells.count({row, column}) > 0; }
    QString Text(int row, int column) const;
    QString Format(int row, int column) const;
};

// freexl: texts only; blank cells are not reported.
ReadSheet ReadXlsWithFreexl(const QString &path);
// xlrd with formatting: texts, blank cells and their number formats (small files).
ReadSheet ReadXlsWithXlrd(const QString &path);
// openpyxl: texts, styled blank cells and number formats.
ReadSheet ReadXlsx(const QString &path);

// A sheet written by the program's own writers: the header row, then `rows`. Returns `path`.
QString WriteSheet(const QString &path, const QStringList &headers, const QList<QStringList> &rows);
