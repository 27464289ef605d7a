/*
 * Exports a table view's model to a spreadsheet workbook. The suffix picks the writer: the
 * in-house Biff8Workbook writer for .xls, or libxlsxwriter for .xlsx. ExportGrid loads every row
 * the model can fetch, asks for a path through the installed chooser or a save dialog, and
 * confirms size and overwrite. It then calls WriteGridWorkbook, which writes into a temporary file
 * beside the target and renames it over the target only after the write succeeded. Both writers
 * share FillSheet, which puts the header titles in row 0 and the model's rows below, each cell
 * taken from CellText. The result is shown as an error message, or as a status line followed by
 * opening the file.
 */
#include "ui/excelexport.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>

#include <xlsxwriter.h>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QTableView>
#include <QTemporaryFile>

#include "core/biff8.h"
#include "ui/messages.h"

namespace {
// Set through SetWorkbookPathChooser; while it is empty, ExportGrid shows the save dialog instead.
WorkbookPathChooser chooser;

// The .xlsx row limit, header included, so FillSheet writes at most 1,048,575 data rows to such a
// sheet.
constexpr int kXlsxMaxRows = 1048576;
constexpr uint8_t kTextNumberFormat = 49;  // built-in "@"

const QString kXlsFilter = QStringLiteral("Excel文件(*.xls)");
const QString kXlsxFilter = QStringLiteral("Excel 2007文件(*.xlsx)");

// Compared case-insensitively, so "A.XLSX" counts; any other name, such as "a.csv", gets ".xls"
// appended in ExportGrid.
bool HasWorkbookSuffix(const QString &path) {
    return path.endsWith(QStringLiteral(".xls"), Qt::CaseInsensitive) ||
           path.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive);
}

// The text a cell shows, or nothing for a null field or empty text.
std::optional<QString> CellText(const QAbstractItemModel &model, int row, int column) {
    const QModelIndex index = model.index(row, column);
    // EditRole is read first to tell a null field from an empty one; a model that gives nothing
    // for EditRole falls back to DisplayRole.
    QVariant raw = model.data(index, Qt::EditRole);
    if (!raw.isValid()) raw = model.data(index, Qt::DisplayRole);
    if (raw.isNull()) return std::nullopt;
    // Whatever role decided nullness, the written text is the displayed one, cut to
    // Biff8Workbook::MaxTextLength in both formats.
    const QString text = model.data(index, Qt::DisplayRole).toString();
    if (text.isEmpty()) return std::nullopt;
    return text.left(Biff8Workbook::MaxTextLength);
}

// Header in sheet row 0, data rows below, up to `sheetRows` rows in all; returns the data rows.
template <typename Sheet>
int FillSheet(const QAbstractItemModel &model, const SheetLayout &layout, int sheetRows, Sheet &sheet) {
    for (int c = 0; c < layout.titles.size(); ++c)
        if (!layout.titles[c].isEmpty()) sheet.AddText(0, c, layout.titles[c], false);
    // The header takes one of `sheetRows`, so a model of 70,000 rows written as .xls yields
    // MaxRows - 1 data rows; the rest are dropped here, and ExportGrid has asked about that
    // beforehand.
    const int rows = std::min(model.rowCount(), sheetRows - 1);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < layout.columns.size(); ++c) {
            const std::optional<QString> text = CellText(model, r, layout.columns[c]);
            // Under text style an empty cell still gets a blank cell carrying the text format;
            // under General style it is left out entirely.
            if (text)
                sheet.AddText(r + 1, c, *text, layout.textFormat);
            else if (layout.textFormat)
                sheet.AddBlank(r + 1, c);
        }
    }
    return rows;
}

// Adapts libxlsxwriter to FillSheet's AddText/AddBlank calls; writing goes on after a failure, and
// Keep holds only the first error.
struct XlsxSheet {
    lxw_worksheet *sheet;
    lxw_format *text;
    lxw_error error = LXW_NO_ERROR;

    void AddText(int row, int column, const QString &s, bool textFormat) {
        // Header cells arrive with textFormat false and get a null format, which is the default
        // style.
        Keep(worksheet_write_string(sheet, lxw_row_t(row), lxw_col_t(column), s.toUtf8().constData(),
                                    textFormat ? text : nullptr));
    }
    void AddBlank(int row, int column) {
        Keep(worksheet_write_blank(sheet, lxw_row_t(row), lxw_col_t(column), text));
    }
    void Keep(lxw_error e) {
        if (error == LXW_NO_ERROR) error = e;
    }
};

WriteResult WriteXlsx(const QAbstractItemModel &model, const SheetLayout &layout, const QString &file) {
    lxw_workbook_options options{};
    // In libxlsxwriter's constant-memory mode rows must be written in ascending order, which
    // FillSheet's row-by-row loop keeps.
    options.constant_memory = LXW_TRUE;  // rows go to disk as they are written
    const QByteArray name = QFile::encodeName(file);
    lxw_workbook *workbook = workbook_new_opt(name.constData(), &options);
    if (!workbook) return {WriteOutcome::EngineFailed, QStringLiteral("workbook_new"), 0};
    lxw_worksheet *worksheet = workbook_add_worksheet(workbook, nullptr);
    lxw_format *text = workbook_add_format(workbook);
    if (!worksheet || !text) {
        workbook_close(workbook);
        return {WriteOutcome::EngineFailed, QStringLiteral("workbook_add_worksheet"), 0};
    }
    format_set_num_format_index(text, kTextNumberFormat);
    XlsxSheet sheet{worksheet, text};
    const int rows = FillSheet(model, layout, kXlsxMaxRows, sheet);
    // Closing always happens first so the workbook is freed; a write error is then reported as
    // EngineFailed ahead of a close failure, which counts as SaveFailed.
    const lxw_error closed = workbook_close(workbook);
    if (sheet.error != LXW_NO_ERROR)
        return {WriteOutcome::EngineFailed, QString::fromUtf8(lxw_strerror(sheet.error)), 0};
    if (closed != LXW_NO_ERROR) return {WriteOutcome::SaveFailed, QString::fromUtf8(lxw_strerror(closed)), 0};
    return {WriteOutcome::Written, {}, rows};
}

// The whole file is built in memory and written at once; a failed open, a short write or a failed
// flush is SaveFailed with QFile's message.
WriteResult WriteXls(const QAbstractItemModel &model, const SheetLayout &layout, const QString &file) {
    Biff8Workbook book;
    const int rows = FillSheet(model, layout, Biff8Workbook::MaxRows, book);
    const QByteArray bytes = book.ToFile();
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bytes) != bytes.size() ||
        !out.flush())
        return {WriteOutcome::SaveFailed, out.errorString(), 0};
    return {WriteOutcome::Written, {}, rows};
}

std::filesystem::path FsPath(const QString &path) {
    // Built from UTF-16 text so Chinese file names do not pass through the narrow local encoding.
    return std::filesystem::path(path.toStdU16String());
}

// Writes through a temporary file beside `path`, renamed over it only once complete, so a failure
// leaves neither a half-written workbook nor a lost old one.
template <typename Write>
WriteResult WriteReplacing(const QString &path, Write write) {
    const QFileInfo target(path);
    // The temporary name ".<name>.XXXXXX" sits in the target's own directory, so the rename below
    // stays within one filesystem.
    QTemporaryFile temp(target.absolutePath() + QStringLiteral("/.") + target.fileName() +
                        QStringLiteral(".XXXXXX"));
    if (!temp.open()) return {WriteOutcome::SaveFailed, temp.errorString(), 0};
    // Opening only creates the file under a unique name; it is closed at once so the writer can
    // open the path itself.
    temp.close();
    WriteResult result = write(temp.fileName());
    // On failure the temporary file is removed when `temp` goes out of scope.
    if (result.outcome != WriteOutcome::Written) return result;
    const QFileDevice::Permissions ordinary =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    // The replacement takes the old file's permissions, or owner read/write plus read for group
    // and others when there was no old file.
    QFile::setPermissions(temp.fileName(), target.exists() ? QFile::permissions(path) : ordinary);
    std::error_code error;
    // The error_code overload reports failure instead of throwing; an existing target is replaced
    // by the rename.
    std::filesystem::rename(FsPath(temp.fileName()), FsPath(path), error);
    if (error) return {WriteOutcome::SaveFailed, QString::fromStdString(error.message()), 0};
    // After the rename the temporary path no longer exists, so automatic removal is turned off.
    temp.setAutoRemove(false);
    return result;
}

QString DialogPath(QWidget *parent) {
    QString selected;
    // Overwrite is not confirmed here because ExportGrid asks its own question once the suffix is
    // settled.
    QString path = QFileDialog::getSaveFileName(parent, QStringLiteral("另存为"), QString(),
                                                kXlsFilter + QStringLiteral(";;") + kXlsxFilter, &selected,
                                                QFileDialog::DontConfirmOverwrite);
    // A bare name typed under the newer format's filter takes that format.
    if (!path.isEmpty() && selected == kXlsxFilter && !HasWorkbookSuffix(path))
        path += QStringLiteral(".xlsx");
    return path;
}

// Shows the wait cursor for the lifetime of the object and restores the previous cursor when it
// goes out of scope, even when an exception leaves the scope.
class WaitCursor {
  public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

bool ExportGrid(QTableView *grid, bool skipFirst, bool textFormat) {
    QAbstractItemModel *model = grid ? grid->model() : nullptr;
    if (!model) return false;
    while (model->canFetchMore({})) model->fetchMore({});
    if (model->rowCount() == 0) return false;
    // Below the header an .xls sheet holds 65,535 rows.
    if (model->rowCount() >= Biff8Workbook::MaxRows &&
        !AskYesNo(QStringLiteral("需要导出的数据过大，Excel最大只能容纳65536行,是否还要继续？")))
        return false;

    QString path = chooser ? chooser(grid) : DialogPath(grid);
    // An empty path means the choice was cancelled; nothing is written and true is returned.
    if (path.isEmpty()) return true;
    // The suffix comes first so that the overwrite question is about the file really written.
    if (!HasWorkbookSuffix(path)) path += QStringLiteral(".xls");
    if (QFileInfo::exists(path) && !AskDestructive(QStringLiteral("该文件已经存在，要覆盖吗？")))
        return false;

    WriteResult result;
    {
        WaitCursor wait;
        result = WriteGridWorkbook(*model, GridSheetLayout(grid, skipFirst, textFormat), path);
    }
    // Both failures return false after a message; only SaveFailed shows result.error.
    switch (result.outcome) {
        case WriteOutcome::EngineFailed:
            ShowError(QStringLiteral("无法调用Excel/Excel没有安装office办公软件Excel或没有安装正确！"));
            return false;
        case WriteOutcome::SaveFailed:
            ShowError(
                QStringLiteral("文件保存失败：%1\n%2").arg(QDir::toNativeSeparators(path), result.error));
            return false;
        case WriteOutcome::Written:
            break;
    }
    // Said before the workbook opens: a machine without a spreadsheet program opens nothing.
    ShowStatus(QStringLiteral("已导出到：") + QDir::toNativeSeparators(path));
    OpenDocument(path);
    return true;
}
}  // namespace

SheetLayout GridSheetLayout(const QTableView *grid, bool skipFirst, bool textFormat) {
    SheetLayout layout;
    layout.textFormat = textFormat;
    const QHeaderView *header = grid->horizontalHeader();
    // Walks header positions, so moved columns come out in the order shown; skipFirst drops visual
    // position 0, whichever model column is there.
    for (int visual = skipFirst ? 1 : 0; visual < header->count(); ++visual) {
        const int column = header->logicalIndex(visual);
        if (grid->isColumnHidden(column)) continue;
        layout.columns << column;
        layout.titles << grid->model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    }
    return layout;
}

WriteResult WriteGridWorkbook(const QAbstractItemModel &model, const SheetLayout &layout,
                              const QString &path) {
    // Every path not ending in ".xlsx" is written as .xls, whatever its suffix.
    const bool xlsx = path.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive);
    return WriteReplacing(path, [&](const QString &file) {
        return xlsx ? WriteXlsx(model, layout, file) : WriteXls(model, layout, file);
    });
}

bool ExportGridToExcel(QTableView *grid) {
    // skipFirst and textFormat both true: the numbering column is left out and every data cell is
    // styled as text.
    return ExportGrid(grid, true, true);
}
bool ExportGridToExcelAll(QTableView *grid) {
    return ExportGrid(grid, false, false);
}

void SetWorkbookPathChooser(WorkbookPathChooser c) {
    // Passing an empty function brings the save dialog back.
    chooser = std::move(c);
}
