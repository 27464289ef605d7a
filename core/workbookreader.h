#pragma once
// Reads the first sheet of a workbook (.xls through freexl, .xlsx through minizip and an XML
// reader) as rows of cell texts, for the import of base data.

#include <QList>
#include <QString>
#include <QStringList>

struct SheetRows {
    QString error;            // empty when the file was read
    QList<QStringList> rows;  // from the sheet's first row; missing cells are empty texts
};

// Cell texts as a clerk typed them: a whole number without ".0" (13800138000, not 1.38e10), other
// numbers as written, a date cell of an .xls as yyyy-MM-dd. The kind of file is told by its
// content, not its name.
SheetRows ReadFirstSheet(const QString &path);
