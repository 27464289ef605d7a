#pragma once
// Writer of legacy .xls workbooks: BIFF8 records in a compound file, one sheet of text cells.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

class Biff8Workbook {
  public:
    static constexpr int MaxRows = 65536;
    static constexpr int MaxColumns = 256;
    static constexpr int MaxTextLength = 32767;  // longer texts are cut, as the spreadsheet would

    explicit Biff8Workbook(QString sheetName = QStringLiteral("Sheet1"));

    // Cells are added row by row, columns ascending within a row. A cell outside the sheet or out
    // of that order is refused (false). `textFormat` styles the cell as text ("@"), else General.
    bool AddText(int row, int column, const QString &text, bool textFormat);
    // An empty cell styled as text.
    bool AddBlank(int row, int column);

    // The "Workbook" stream: global records, then the sheet.
    QByteArray WorkbookStream() const;
    // The whole .xls file.
    QByteArray ToFile() const;

  private:
    bool Accept(int row, int column);
    QByteArray Globals(quint32 *boundSheetPos) const;
    QByteArray Sheet() const;

    QString sheetName_;
    QHash<QString, quint32> stringIndex_;
    QList<QString> strings_;
    quint32 labelCount_ = 0;
    QByteArray cells_;
    int firstRow_ = -1, lastRow_ = -1, lastColumn_ = -1, minColumn_ = MaxColumns, maxColumn_ = -1;
};

// A compound file (512-byte sectors) holding one stream `streamName` under its root.
QByteArray CompoundFile(const QString &streamName, const QByteArray &stream);
