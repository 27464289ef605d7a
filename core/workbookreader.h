#pragma once
// Reads the first sheet of a workbook (.xls through freexl, .xlsx through minizip and an XML
// reader) as rows of cell texts, for the import of base data.

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// One row of a sheet: only the cells that hold text are kept, so a cell far to the right costs
// nothing for the columns before it.
class SheetRow {
  public:
    QString value(int column) const { return cells_.value(column); }
    void Set(int column, const QString &text) { cells_.insert(column, text); }
    // Whether every cell is empty or spaces only.
    bool IsBlank() const;
    // The texts from the first column to the last that holds one; for the header row and tests.
    QStringList Texts() const;

  private:
    QMap<int, QString> cells_;
};

struct SheetRows {
    QString error;         // empty when the file was read
    QList<SheetRow> rows;  // from the sheet's first row
};

// Cell texts as a clerk typed them: a whole number without ".0" (13800138000, not 1.38e10), other
// numbers as written, a date cell of an .xls as yyyy-MM-dd. The kind of file is told by its
// content, not its name.
SheetRows ReadFirstSheet(const QString &path);
