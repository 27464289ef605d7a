#include "support/workbooks.h"

#include <freexl.h>

#include <quazipfile.h>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QXmlStreamReader>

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
            if (freexl_get_cell_value(handle, r, c, &value) != FREEXL_OK) continue;
            if (value.type == FREEXL_CELL_TEXT || value.type == FREEXL_CELL_SST_TEXT)
                sheet.cells[{int(r), int(c)}].text = QString::fromUtf8(value.value.text_value);
            else if (value.type != FREEXL_CELL_NULL)
                sheet.cells[{int(r), int(c)}].text = QStringLiteral("<not text>");
        }
    }
    freexl_close(handle);
    return sheet;
}

ReadSheet ReadXlsWithXlrd(const QString &path) {
    static const char *script = R"(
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
        cells.append([r, c, cell.value if cell.ctype == xlrd.XL_CELL_TEXT else '', fmt])
print(json.dumps({'sheets': book.nsheets, 'rows': s.nrows, 'columns': s.ncols, 'cells': cells}))
)";
    ReadSheet sheet;
    QProcess python;
    // The distribution's interpreter, where python3-xlrd is installed.
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(script), path});
    if (!python.waitForFinished(120000) || python.exitCode() != 0) {
        sheet.error = QStringLiteral("xlrd: ") + QString::fromUtf8(python.readAllStandardError());
        return sheet;
    }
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

namespace {
QByteArray ZipEntry(const QString &zip, const QString &name, bool *found) {
    QuaZipFile file(zip, name);
    *found = file.open(QIODevice::ReadOnly);
    return *found ? file.readAll() : QByteArray();
}

// "AB12" → (11, 27): zero-based row and column.
std::pair<int, int> CellPosition(QStringView ref) {
    int column = 0, i = 0;
    for (; i < ref.size() && ref[i].isLetter(); ++i) column = column * 26 + (ref[i].unicode() - 'A' + 1);
    return {ref.mid(i).toInt() - 1, column - 1};
}

// The texts (<t>) and values (<v>) inside the current element, up to its end tag `end`.
QString ElementText(QXmlStreamReader &xml, const QString &end) {
    QString text;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement() && xml.name() == end) break;
        if (xml.isStartElement() && (xml.name() == QStringLiteral("t") || xml.name() == QStringLiteral("v")))
            text += xml.readElementText();
    }
    return text;
}

QStringList SharedStrings(const QByteArray &xmlText) {
    QStringList strings;
    QXmlStreamReader xml(xmlText);
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QStringLiteral("si"))
            strings << ElementText(xml, QStringLiteral("si"));
    return strings;
}

// Number format of each cell style, by style index.
QStringList CellFormats(const QByteArray &xmlText) {
    QHash<int, QString> codes{{0, QStringLiteral("General")}, {49, QStringLiteral("@")}};
    QStringList formats;
    bool inCellXfs = false;
    QXmlStreamReader xml(xmlText);
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::EndElement && xml.name() == QStringLiteral("cellXfs"))
            inCellXfs = false;
        if (token != QXmlStreamReader::StartElement) continue;
        const auto attrs = xml.attributes();
        if (xml.name() == QStringLiteral("numFmt"))
            codes[attrs.value(QStringLiteral("numFmtId")).toInt()] =
                attrs.value(QStringLiteral("formatCode")).toString();
        else if (xml.name() == QStringLiteral("cellXfs"))
            inCellXfs = true;
        else if (inCellXfs && xml.name() == QStringLiteral("xf"))
            formats << codes.value(attrs.value(QStringLiteral("numFmtId")).toInt(), QStringLiteral("?"));
    }
    return formats;
}
}  // namespace

ReadSheet ReadXlsx(const QString &path) {
    ReadSheet sheet;
    bool found = false;
    const QByteArray workbook = ZipEntry(path, QStringLiteral("xl/workbook.xml"), &found);
    if (!found) {
        sheet.error = QStringLiteral("not a workbook package");
        return sheet;
    }
    sheet.sheetCount = int(workbook.count("<sheet "));
    const QStringList strings = SharedStrings(ZipEntry(path, QStringLiteral("xl/sharedStrings.xml"), &found));
    const QStringList formats = CellFormats(ZipEntry(path, QStringLiteral("xl/styles.xml"), &found));
    QXmlStreamReader xml(ZipEntry(path, QStringLiteral("xl/worksheets/sheet1.xml"), &found));
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != QStringLiteral("c")) continue;
        const auto attrs = xml.attributes();
        const auto position = CellPosition(attrs.value(QStringLiteral("r")));
        const QString type = attrs.value(QStringLiteral("t")).toString();
        ReadCell &cell = sheet.cells[position];
        cell.format = formats.value(attrs.value(QStringLiteral("s")).toInt(), QStringLiteral("?"));
        const QString content = ElementText(xml, QStringLiteral("c"));
        cell.text = type == QStringLiteral("s") ? strings.value(content.toInt()) : content;
        if (type == QStringLiteral("n") || (type.isEmpty() && !content.isEmpty()))
            cell.text = QStringLiteral("<not text>");
        sheet.rows = std::max(sheet.rows, position.first + 1);
        sheet.columns = std::max(sheet.columns, position.second + 1);
    }
    if (xml.hasError()) sheet.error = xml.errorString();
    return sheet;
}
