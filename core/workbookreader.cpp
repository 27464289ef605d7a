/*
 * Reads the first sheet of a workbook into SheetRows, with any failure returned as a message in
 * its error field rather than thrown. ReadFirstSheet tells the kind of file from its first bytes
 * and hands it to ReadXls (freexl) or ReadXlsx (minizip and an XML reader). ReadXlsx loads the
 * shared-string table first, finds the first sheet through the workbook's relationships, and then
 * walks that sheet's XML in ReadCells. Both readers store cells through Put, which counts
 * non-empty cells against one cap per sheet. When that cap is passed, Put drops every row so that
 * only the error comes back.
 */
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
// What the file may make the program hold, whatever it declares: the import of a large shop's
// members is a few hundred thousand cells and some megabytes of XML.
constexpr int kMaxCells = 5'000'000;
constexpr qsizetype kMaxMemberBytes = 200 * 1024 * 1024;
const QString kTooLarge = QStringLiteral("工作表过大（超过500万个单元格或200MB），请分成几个文件导入");
const QString kDamaged = QStringLiteral("文件已损坏或不是Excel工作簿");

QString NumberText(double v) {
    // Below 1e15 a whole double is exact and fits qint64, so it prints without exponent or ".0"
    // (1.38e10 → "13800138000"); anything else gets 15 significant digits.
    if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 1e15) return QString::number(qint64(v));
    return QString::number(v, 'g', 15);
}

// False once the sheet holds more cells than the program takes.
bool Put(SheetRows *sheet, int row, int column, const QString &text, int *cells) {
    // Empty cells are neither stored nor counted against the cap.
    if (text.isEmpty()) return true;
    // `cells` runs across the whole sheet read; once it passes the cap, the rows are cleared so
    // the caller gets the error and no partial sheet.
    if (++*cells > kMaxCells) {
        sheet->error = kTooLarge;
        sheet->rows.clear();
        return false;
    }
    // Rows between the last one stored and `row` are filled in as empty rows, so list index equals
    // sheet row.
    if (sheet->rows.size() <= row) sheet->rows.resize(row + 1);
    sheet->rows[row].Set(column, text);
    return true;
}

SheetRows ReadXls(const QString &path) {
    SheetRows sheet;
    const void *handle = nullptr;
    unsigned int rows = 0;
    unsigned short columns = 0;
    // The chain stops at its first failure; `handle` may already be open by then, hence the close
    // below.
    if (freexl_open(QFile::encodeName(path).constData(), &handle) != FREEXL_OK ||
        freexl_select_active_worksheet(handle, 0) != FREEXL_OK ||
        freexl_worksheet_dimensions(handle, &rows, &columns) != FREEXL_OK) {
        if (handle) freexl_close(handle);
        sheet.error = kDamaged;
        return sheet;
    }
    int cells = 0;
    // The check is per row, so reading stops after the row in which Put set an error.
    for (unsigned int r = 0; r < rows && sheet.error.isEmpty(); ++r)
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue cell;
            // A cell freexl cannot read is skipped rather than failing the sheet.
            if (freexl_get_cell_value(handle, r, c, &cell) != FREEXL_OK) continue;
            switch (cell.type) {
                case FREEXL_CELL_INT:
                    Put(&sheet, int(r), c, QString::number(cell.value.int_value), &cells);
                    break;
                case FREEXL_CELL_DOUBLE:
                    Put(&sheet, int(r), c, NumberText(cell.value.double_value), &cells);
                    break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                // Date and time cells are taken through their text form.
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME:
                case FREEXL_CELL_TIME:
                    Put(&sheet, int(r), c, QString::fromUtf8(cell.value.text_value), &cells);
                    break;
                default:
                    break;
            }
        }
    freexl_close(handle);
    return sheet;
}

// Missing is kept apart from Damaged because a workbook may lack a member, such as its shared
// strings.
enum class Entry { Read, Missing, Damaged, TooLarge };

// One member of the zip archive, inflated no further than the program takes.
Entry ZipEntry(unzFile zip, const char *name, QByteArray *data) {
    data->clear();
    // The third argument asks for a case-sensitive match of the member name.
    if (unzLocateFile(zip, name, 1) != UNZ_OK) return Entry::Missing;
    if (unzOpenCurrentFile(zip) != UNZ_OK) return Entry::Damaged;
    char chunk[65536];
    int n = 0;
    while ((n = unzReadCurrentFile(zip, chunk, sizeof chunk)) > 0) {
        // The check runs before appending, so `data` never passes kMaxMemberBytes; a larger member
        // is abandoned instead of inflated whole.
        if (data->size() + n > kMaxMemberBytes) {
            unzCloseCurrentFile(zip);
            data->clear();
            return Entry::TooLarge;
        }
        data->append(chunk, n);
    }
    // The checksum is compared on closing: a stream cut short or altered fails here.
    const bool whole = unzCloseCurrentFile(zip) == UNZ_OK && n == 0;
    if (!whole) data->clear();
    return whole ? Entry::Read : Entry::Damaged;
}

// The texts of the shared-string table; rich-text runs are joined, phonetic guides left out.
// False when the table is no well-formed XML.
bool SharedStrings(const QByteArray &xml, QStringList *out) {
    QStringList strings;
    QXmlStreamReader reader(xml);
    // A counter and not a flag, so text anywhere inside a phonetic run, however nested, is left
    // out.
    int phonetic = 0;
    while (!reader.atEnd()) {
        reader.readNext();
        const auto name = reader.name();
        if (reader.isStartElement()) {
            // Each `si` opens a new entry, so list positions match the indexes cells use; a `t`
            // before any `si` is ignored.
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
    *out = std::move(strings);
    return !reader.hasError();
}

// The path of the workbook's first sheet, as its relationships name it.
QByteArray FirstSheetPath(unzFile zip) {
    QByteArray workbook, relations;
    QString id;
    // The `sheet` elements are read only until the first one carries an id; its attribute is
    // matched by local name.
    if (ZipEntry(zip, "xl/workbook.xml", &workbook) == Entry::Read) {
        QXmlStreamReader reader(workbook);
        while (!reader.atEnd() && id.isEmpty())
            if (reader.readNextStartElement() && reader.name() == QLatin1String("sheet"))
                for (const QXmlStreamAttribute &a : reader.attributes())
                    if (a.name() == QLatin1String("id")) id = a.value().toString();
    }
    if (!id.isEmpty() && ZipEntry(zip, "xl/_rels/workbook.xml.rels", &relations) == Entry::Read) {
        QXmlStreamReader reader(relations);
        while (!reader.atEnd())
            if (reader.readNextStartElement() && reader.name() == QLatin1String("Relationship") &&
                reader.attributes().value(QStringLiteral("Id")) == id) {
                QString target = reader.attributes().value(QStringLiteral("Target")).toString();
                // A target is relative to "xl/" unless it starts with '/': "worksheets/a.xml" →
                // "xl/worksheets/a.xml", "/xl/b.xml" → "xl/b.xml".
                return (target.startsWith(QLatin1Char('/')) ? target.mid(1) : QStringLiteral("xl/") + target)
                    .toUtf8();
            }
    }
    // Used whenever the workbook, its relationships or a matching id is missing.
    return "xl/worksheets/sheet1.xml";
}

// "BC12" → column 54 (from 0); -1 without letters, kMaxColumns beyond the sheet.
int ColumnOf(QStringView reference) {
    // Letters count in base 26 with A = 1: "BC12" → 2·26 + 3 = 55 → 54. "XFE" → 16385 → 16384 =
    // kMaxColumns, which ReadCells refuses.
    int column = 0, letters = 0;
    for (const QChar ch : reference) {
        // Lower-case letters count as well.
        const char16_t c = QChar::toUpper(ch.unicode());
        if (c < u'A' || c > u'Z') break;
        if (++letters > 3) return kMaxColumns;
        column = column * 26 + (c - u'A' + 1);
    }
    return letters ? qMin(column - 1, kMaxColumns) : -1;
}

void ReadCells(const QByteArray &xml, const QStringList &strings, SheetRows *sheet) {
    QXmlStreamReader reader(xml);
    int row = -1, column = -1, cells = 0;
    QString type, value;
    while (!reader.atEnd()) {
        reader.readNext();
        // This runs on the token after a `row` or `c` start, so an out-of-range reference is
        // refused before that cell is stored.
        if (row >= kMaxRows || column >= kMaxColumns) {
            sheet->error = QStringLiteral("工作表内容有误：单元格超出工作表范围");
            return;
        }
        if (reader.isStartElement()) {
            const auto name = reader.name();
            if (name == QLatin1String("row")) {
                bool ok = false;
                const int r = reader.attributes().value(QStringLiteral("r")).toInt(&ok);
                // A row without a readable `r` follows the previous one; resetting the column
                // makes its first reference-less cell column 0.
                row = ok ? r - 1 : row + 1;
                column = -1;
            } else if (name == QLatin1String("c")) {
                const int c = ColumnOf(reader.attributes().value(QStringLiteral("r")));
                // A cell without letters in its reference takes the next column.
                column = c >= 0 ? c : column + 1;
                type = reader.attributes().value(QStringLiteral("t")).toString();
                value.clear();
            } else if (name == QLatin1String("v") || name == QLatin1String("t")) {
                // `v` holds a stored value; `t` holds the text of an inline string.
                value += reader.readElementText();
            }
        } else if (reader.isEndElement() && reader.name() == QLatin1String("c") && row >= 0) {
            QString text = value;
            if (type == QLatin1String("s")) {
                // An index outside the table gives an empty text, which Put skips.
                text = strings.value(value.toInt());
            } else if (type.isEmpty() || type == QLatin1String("n")) {
                bool ok = false;
                const double v = value.toDouble(&ok);
                if (ok) text = NumberText(v);
            }
            // Put has already set the error and cleared the rows.
            if (!Put(sheet, row, column, text, &cells)) return;
        }
    }
    // Malformed XML sets the error; the rows read before it stay.
    if (reader.hasError()) sheet->error = QStringLiteral("工作表内容有误：") + reader.errorString();
}

SheetRows ReadXlsx(const QString &path) {
    SheetRows sheet;
    unzFile zip = unzOpen64(QFile::encodeName(path).constData());
    if (!zip) {
        sheet.error = kDamaged;
        return sheet;
    }
    QByteArray shared, cells;
    QStringList strings;
    // A workbook may have no shared strings; one whose table cannot be read is damaged, not a
    // sheet of empty names.
    const Entry sharedRead = ZipEntry(zip, "xl/sharedStrings.xml", &shared);
    // The sheet is read only when the shared strings were read or are absent; otherwise their
    // outcome stands for both.
    const Entry cellsRead = sharedRead == Entry::Read || sharedRead == Entry::Missing
                                ? ZipEntry(zip, FirstSheetPath(zip).constData(), &cells)
                                : sharedRead;
    // Too large is reported before damaged, since only the size message tells the user what to do.
    if (sharedRead == Entry::TooLarge || cellsRead == Entry::TooLarge)
        sheet.error = kTooLarge;
    else if (cellsRead != Entry::Read)
        sheet.error = kDamaged;
    else if (sharedRead == Entry::Read && !SharedStrings(shared, &strings))
        sheet.error = QStringLiteral("文件已损坏：共享字符串表无法读取");
    else
        ReadCells(cells, strings, &sheet);
    // Reached on every path once the archive is open.
    unzClose(zip);
    return sheet;
}
}  // namespace

bool SheetRow::IsBlank() const {
    for (const QString &text : cells_)
        if (!text.trimmed().isEmpty()) return false;
    return true;
}

QStringList SheetRow::Texts() const {
    QStringList texts;
    // Texts: gaps are filled with empty strings, so a row holding only column 3 gives four
    // entries.
    if (cells_.isEmpty()) return texts;
    texts.resize(cells_.lastKey() + 1);
    for (auto it = cells_.cbegin(); it != cells_.cend(); ++it) texts[it.key()] = it.value();
    return texts;
}

SheetRows ReadFirstSheet(const QString &path) {
    QFile file(path);
    // The brace form sets the error and leaves the rows empty.
    if (!file.open(QIODevice::ReadOnly)) return {QStringLiteral("无法打开文件：") + file.errorString(), {}};
    // The file is only sniffed and then closed; both readers open it again by path.
    const QByteArray head = file.read(8);
    file.close();
    // The kind is taken from the content: four leading bytes for .xlsx, all eight for .xls.
    if (head.startsWith(kZipMagic)) return ReadXlsx(path);
    if (head == kCompoundMagic) return ReadXls(path);
    return {QStringLiteral("不是Excel工作簿（.xls或.xlsx）"), {}};
}
