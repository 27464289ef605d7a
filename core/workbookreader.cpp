#include "core/workbookreader.h"

#include <cmath>

#include <freexl.h>
#include <unzip.h>

#include <QFile>
#include <QHash>
#include <QXmlStreamReader>

namespace {
const QByteArray kZipMagic("PK\x03\x04", 4);
const QByteArray kCompoundMagic = QByteArray::fromHex("D0CF11E0A1B11AE1");
// A sheet's extent in the newer format; a reference beyond it is a damaged file, not a reason
// to allocate rows by the billion.
constexpr int kMaxRows = 1048576;
constexpr int kMaxColumns = 16384;

QString NumberText(double v) {
    if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 1e15) return QString::number(qint64(v));
    return QString::number(v, 'g', 15);
}

void Put(SheetRows *sheet, int row, int column, const QString &text) {
    if (text.isEmpty()) return;
    while (sheet->rows.size() <= row) sheet->rows << QStringList();
    QStringList &cells = sheet->rows[row];
    while (cells.size() <= column) cells << QString();
    cells[column] = text;
}

SheetRows ReadXls(const QString &path) {
    SheetRows sheet;
    const void *handle = nullptr;
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (freexl_open(QFile::encodeName(path).constData(), &handle) != FREEXL_OK ||
        freexl_select_active_worksheet(handle, 0) != FREEXL_OK ||
        freexl_worksheet_dimensions(handle, &rows, &columns) != FREEXL_OK) {
        if (handle) freexl_close(handle);
        sheet.error = QStringLiteral("文件已损坏或不是Excel工作簿");
        return sheet;
    }
    for (unsigned int r = 0; r < rows; ++r)
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue cell;
            if (freexl_get_cell_value(handle, r, c, &cell) != FREEXL_OK) continue;
            switch (cell.type) {
                case FREEXL_CELL_INT:
                    Put(&sheet, int(r), c, QString::number(cell.value.int_value));
                    break;
                case FREEXL_CELL_DOUBLE:
                    Put(&sheet, int(r), c, NumberText(cell.value.double_value));
                    break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME:
                case FREEXL_CELL_TIME:
                    Put(&sheet, int(r), c, QString::fromUtf8(cell.value.text_value));
                    break;
                default:
                    break;
            }
        }
    freexl_close(handle);
    return sheet;
}

// One member of the zip archive, or nothing when it is missing or unreadable.
bool ZipEntry(unzFile zip, const char *name, QByteArray *data) {
    if (unzLocateFile(zip, name, 1) != UNZ_OK || unzOpenCurrentFile(zip) != UNZ_OK) return false;
    data->clear();
    char chunk[65536];
    int n = 0;
    while ((n = unzReadCurrentFile(zip, chunk, sizeof chunk)) > 0) data->append(chunk, n);
    return unzCloseCurrentFile(zip) == UNZ_OK && n == 0;
}

// The texts of the shared-string table; rich-text runs are joined, phonetic guides left out.
QStringList SharedStrings(const QByteArray &xml) {
    QStringList strings;
    QXmlStreamReader reader(xml);
    int phonetic = 0;
    while (!reader.atEnd()) {
        reader.readNext();
        const auto name = reader.name();
        if (reader.isStartElement()) {
            if (name == QLatin1String("si"))
                strings << QString();
            else if (name == QLatin1String("rPh"))
                ++phonetic;
            else if (name == QLatin1String("t") && !phonetic && !strings.isEmpty())
                strings.last() += reader.readElementText();
        } else if (reader.isEndElement() && name == QLatin1String("rPh")) {
            --phonetic;
        }
    }
    return strings;
}

// The path of the workbook's first sheet, as its relationships name it.
QByteArray FirstSheetPath(unzFile zip) {
    QByteArray workbook, relations;
    QString id;
    if (ZipEntry(zip, "xl/workbook.xml", &workbook)) {
        QXmlStreamReader reader(workbook);
        while (!reader.atEnd() && id.isEmpty())
            if (reader.readNextStartElement() && reader.name() == QLatin1String("sheet"))
                for (const QXmlStreamAttribute &a : reader.attributes())
                    if (a.name() == QLatin1String("id")) id = a.value().toString();
    }
    if (!id.isEmpty() && ZipEntry(zip, "xl/_rels/workbook.xml.rels", &relations)) {
        QXmlStreamReader reader(relations);
        while (!reader.atEnd())
            if (reader.readNextStartElement() && reader.name() == QLatin1String("Relationship") &&
                reader.attributes().value(QStringLiteral("Id")) == id) {
                QString target = reader.attributes().value(QStringLiteral("Target")).toString();
                return (target.startsWith(QLatin1Char('/')) ? target.mid(1) : QStringLiteral("xl/") + target)
                    .toUtf8();
            }
    }
    return "xl/worksheets/sheet1.xml";
}

// "BC12" → column 54 (from 0); -1 without letters, kMaxColumns beyond the sheet.
int ColumnOf(QStringView reference) {
    int column = 0, letters = 0;
    for (const QChar ch : reference) {
        const char16_t c = QChar::toUpper(ch.unicode());
        if (c < u'A' || c > u'Z') break;
        if (++letters > 3) return kMaxColumns;
        column = column * 26 + (c - u'A' + 1);
    }
    return letters ? qMin(column - 1, kMaxColumns) : -1;
}

void ReadCells(const QByteArray &xml, const QStringList &strings, SheetRows *sheet) {
    QXmlStreamReader reader(xml);
    int row = -1, column = -1;
    QString type, value;
    while (!reader.atEnd()) {
        reader.readNext();
        if (row >= kMaxRows || column >= kMaxColumns) {
            sheet->error = QStringLiteral("工作表内容有误：单元格超出工作表范围");
            return;
        }
        if (reader.isStartElement()) {
            const auto name = reader.name();
            if (name == QLatin1String("row")) {
                bool ok = false;
                const int r = reader.attributes().value(QStringLiteral("r")).toInt(&ok);
                row = ok ? r - 1 : row + 1;
                column = -1;
            } else if (name == QLatin1String("c")) {
                const int c = ColumnOf(reader.attributes().value(QStringLiteral("r")));
                column = c >= 0 ? c : column + 1;
                type = reader.attributes().value(QStringLiteral("t")).toString();
                value.clear();
            } else if (name == QLatin1String("v") || name == QLatin1String("t")) {
                value += reader.readElementText();
            }
        } else if (reader.isEndElement() && reader.name() == QLatin1String("c") && row >= 0) {
            QString text = value;
            if (type == QLatin1String("s")) {
                text = strings.value(value.toInt());
            } else if (type.isEmpty() || type == QLatin1String("n")) {
                bool ok = false;
                const double v = value.toDouble(&ok);
                if (ok) text = NumberText(v);
            }
            Put(sheet, row, column, text);
        }
    }
    if (reader.hasError()) sheet->error = QStringLiteral("工作表内容有误：") + reader.errorString();
}

SheetRows ReadXlsx(const QString &path) {
    SheetRows sheet;
    unzFile zip = unzOpen64(QFile::encodeName(path).constData());
    if (!zip) {
        sheet.error = QStringLiteral("文件已损坏或不是Excel工作簿");
        return sheet;
    }
    QByteArray shared, cells;
    ZipEntry(zip, "xl/sharedStrings.xml", &shared);
    if (!ZipEntry(zip, FirstSheetPath(zip).constData(), &cells))
        sheet.error = QStringLiteral("文件已损坏或不是Excel工作簿");
    else
        ReadCells(cells, SharedStrings(shared), &sheet);
    unzClose(zip);
    return sheet;
}
}  // namespace

SheetRows ReadFirstSheet(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {QStringLiteral("无法打开文件：") + file.errorString(), {}};
    const QByteArray head = file.read(8);
    file.close();
    if (head.startsWith(kZipMagic)) return ReadXlsx(path);
    if (head == kCompoundMagic) return ReadXls(path);
    return {QStringLiteral("不是Excel工作簿（.xls或.xlsx）"), {}};
}
