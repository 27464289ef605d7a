/*
 * Exercises the Excel export of a table view bound to a query. GridFixture creates the table and
 * grid in a TestHome and replaces the save dialog with a lambda that counts calls and returns
 * typedPath. Each test fills rows, sets typedPath and the answer given to questions, and calls
 * ExportGridToExcel or ExportGridToExcelAll. It then checks the recorded messages, the documents
 * recorded as opened, the files left in the program folder, and the workbook read back by a
 * spreadsheet reader. Only saveDialogOffersBothFormats clears the chooser and drives the real file
 * dialog.
 */
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QTableView>
#include <QtTest>

#include "support/testenv.h"
#include "support/workbooks.h"
#include "ui/excelexport.h"
#include "ui/grid.h"

namespace {
// Exact question texts the export is expected to ask. The tests compare them word for word with
// the messages the test home records, so a wording change must be made here as well.
const QString kOverwriteQuestion = QStringLiteral("该文件已经存在，要覆盖吗？");
const QString kSizeQuestion = QStringLiteral("需要导出的数据过大，Excel最大只能容纳65536行,是否还要继续？");

// A member grid as the list screens show it: "序号" (unless unnumbered), a hidden key, four fields.
struct GridFixture {
    TestHome home;
    TQuery q{home.db(), QStringLiteral("qexport")};
    QTableView view;
    // The path the replaced save dialog returns. An empty value stands for a cancelled dialog.
    QString typedPath;
    // Counts how often the save dialog was asked for, so a test can tell whether the export
    // stopped before reaching it.
    int dialogs = 0;

    explicit GridFixture(bool numbered = true) {
        home.db().Exec(
            QStringLiteral("create table t_export(id integer, kh text, xm text, je real, bz text)"));
        q.Open(QStringLiteral("select * from t_export order by id"));
        BindGrid(&view, q,
                 {{QStringLiteral("id"), QStringLiteral("编号")},
                  {QStringLiteral("kh"), QStringLiteral("卡号")},
                  {QStringLiteral("xm"), QStringLiteral("姓名")},
                  {QStringLiteral("je"), QStringLiteral("金额")},
                  {QStringLiteral("bz"), QStringLiteral("备注")}},
                 numbered);
        // With numbering, column 0 holds the row number and column 1 the id; without it, id is
        // column 0. Hiding the id leaves the four fields as the visible columns.
        view.setColumnHidden(numbered ? 1 : 0, true);
        // The chooser stands in for the save dialog in every export until it is reset. It captures
        // this, so the destructor must clear it before the fixture is gone.
        SetWorkbookPathChooser([this](QWidget *) {
            ++dialogs;
            return typedPath;
        });
    }
    ~GridFixture() { SetWorkbookPathChooser({}); }

    void AddMembers() {
        // Three members: a null amount, a comma inside text, a non-ASCII name, an amount of 1e6,
        // an empty remark, and card numbers with leading zeros that the read-back must keep.
        home.db().Exec(
            QStringLiteral("insert into t_export values(1, '0012', '张三', 12.5, null), "
                           "(2, '0013', '李四', null, '洗车, 打蜡'), (3, '0100', 'Zoë', 1e6, '')"));
        // Reopening the same SQL makes the grid see the rows just inserted.
        q.Open(q.Sql());
    }
    void AddNumberedMembers(int count) {
        // A recursive CTE makes count rows with ids 1..count. The card number is the last six
        // characters of '00000' followed by i. For example, i = 12 gives '0000012', which starts
        // at 2 to give '000012'; i = 70000 gives '070000'. These match the zero-padded check in
        // rowLimit.
        home.db().Exec(
            QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < :count) "
                           "insert into t_export(id, kh, xm) select i, substr('00000' || i, length('00000' "
                           "|| i) - 5), '会员' || i from n"),
            {{QStringLiteral("count"), count}});
        q.Open(q.Sql());
    }
    // Files in the program folder besides the database folder and the settings file.
    QStringList Leftovers() const {
        // Lists the folder's entries, hidden ones included, so any temporary or partial file the
        // export leaves shows up.
        QStringList names =
            QDir(home.Path()).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
        names.removeAll(QStringLiteral("dat"));
        names.removeAll(QStringLiteral("tessaly.ini"));
        return names;
    }
};

ReadSheet ReadBack(const QString &path) {
    // Any path not ending in .xlsx is read as the older binary format.
    return path.endsWith(QStringLiteral(".xlsx")) ? ReadXlsx(path) : ReadXlsWithXlrd(path);
}

QByteArray FileBytes(const QString &path) {
    QFile f(path);
    // An unreadable file yields an empty array, which never equals the non-empty old contents it
    // is compared with.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
}  // namespace

class TestExcelExport : public QObject {
    Q_OBJECT
  private slots:
    void exportsVisibleColumnsAsText_data() {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<bool>("all");
        QTest::newRow("xls") << "xls" << false;
        QTest::newRow("xlsx") << "xlsx" << false;
        QTest::newRow("xls, every column") << "xls" << true;
        QTest::newRow("xlsx, every column") << "xlsx" << true;
    }

    void exportsVisibleColumnsAsText() {
        QFETCH(QString, suffix);
        QFETCH(bool, all);
        // The every-column case uses an unnumbered grid. The expected sheet still has exactly the
        // four visible fields.
        GridFixture f(!all);
        f.AddMembers();
        f.typedPath = f.home.File(QStringLiteral("会员.") + suffix);
        QVERIFY(all ? ExportGridToExcelAll(&f.view) : ExportGridToExcel(&f.view));
        QCOMPARE(f.home.openedDocuments, QStringList{f.typedPath});
        // The clerk is told where the workbook went, whether or not a program opens it.
        QCOMPARE(f.home.messages.texts, QStringList{"已导出到：" + QDir::toNativeSeparators(f.typedPath)});
        QCOMPARE(f.home.messages.kinds, QList<MessageKind>{MessageKind::Status});
        // Only the workbook is left in the program folder; no temporary file remains beside it.
        QCOMPARE(f.Leftovers(), QStringList{QStringLiteral("会员.") + suffix});

        const ReadSheet sheet = ReadBack(f.typedPath);
        QVERIFY2(sheet.error.isEmpty(), qPrintable(sheet.error));
        QCOMPARE(sheet.sheetCount, 1);
        QCOMPARE(sheet.rows, 4);
        QCOMPARE(sheet.columns, 4);
        // The expected values show 1e6 written as 1000000, null amounts and empty remarks both
        // read as empty, and the leading zeros of card numbers kept.
        const QStringList expected[] = {{"卡号", "姓名", "金额", "备注"},
                                        {"0012", "张三", "12.5", ""},
                                        {"0013", "李四", "", "洗车, 打蜡"},
                                        {"0100", "Zoë", "1000000", ""}};
        // Data cells carry the text format "@" in the visible-columns export and General in the
        // other. The header row is General in both.
        const QString dataFormat = all ? QStringLiteral("General") : QStringLiteral("@");
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 4; ++c) {
                const QString &text = expected[r][c];
                QCOMPARE(sheet.Text(r, c), text);
                // Empty cells exist (styled as text) only where every cell gets the text style.
                QCOMPARE(sheet.Has(r, c), !text.isEmpty() || !all);
                if (sheet.Has(r, c))
                    QCOMPARE(sheet.Format(r, c), r == 0 ? QStringLiteral("General") : dataFormat);
            }
        }
    }

    void rowLimit_data() {
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<int>("written");  // data rows, -1: nothing written
        // 65535 data rows plus the header fill the 65536 rows an .xls sheet holds. With 65535 rows
        // nothing is asked. With 65536 or 70000 rows the question is asked, and going on writes
        // the first 65535. For xlsx the question is still asked, but all 70000 rows are written.
        QTest::newRow("too many, go on") << 70000 << "xls" << true << true << 65535;
        QTest::newRow("too many, stop") << 70000 << "xls" << false << true << -1;
        QTest::newRow("just fits") << 65535 << "xls" << true << false << 65535;
        QTest::newRow("one more than fits") << 65536 << "xls" << true << true << 65535;
        QTest::newRow("newer format holds all") << 70000 << "xlsx" << true << true << 70000;
    }

    void rowLimit() {
        QFETCH(int, rows);
        QFETCH(QString, suffix);
        QFETCH(bool, answer);
        QFETCH(bool, asked);
        QFETCH(int, written);
        GridFixture f;
        f.AddNumberedMembers(rows);
        f.typedPath = f.home.File(QStringLiteral("all.") + suffix);
        f.home.messages.AnswerUnscripted(answer);
        // The export returns true exactly when a file is written; refusing the size question
        // returns false.
        QCOMPARE(ExportGridToExcel(&f.view), written >= 0);
        QStringList said = asked ? QStringList{kSizeQuestion} : QStringList();
        if (written >= 0) said << "已导出到：" + QDir::toNativeSeparators(f.typedPath);
        QCOMPARE(f.home.messages.texts, said);
        if (written < 0) {
            // Refusing stops the export before the save dialog is ever requested.
            QCOMPARE(f.dialogs, 0);
            QCOMPARE(f.Leftovers(), QStringList());
            return;
        }
        const ReadSheet sheet =
            suffix == QStringLiteral("xls") ? ReadXlsWithFreexl(f.typedPath) : ReadXlsx(f.typedPath);
        QVERIFY2(sheet.error.isEmpty(), qPrintable(sheet.error));
        QCOMPARE(sheet.sheetCount, 1);
        // The header comes first, so the last data row sits at index written. For example, 65535
        // data rows give a sheet of 65536 rows.
        QCOMPARE(sheet.rows, written + 1);
        QCOMPARE(sheet.Text(0, 0), QStringLiteral("卡号"));
        // The card in that row is the id padded to six digits, which shows that the rows kept are
        // the first ones in id order.
        QCOMPARE(sheet.Text(written, 0), QStringLiteral("%1").arg(written, 6, 10, QLatin1Char('0')));
        QCOMPARE(sheet.Text(written, 1), QStringLiteral("会员%1").arg(written));
    }

    void fileNameAndOverwrite_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("existing");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QString>("written");  // empty: the old file stays
        // A name without a suffix is written with .xls. When that .xls already exists, the
        // overwrite question is asked before anything is written.
        QTest::newRow("bare name gets .xls") << "report"
                                             << "" << true << "report.xls";
        QTest::newRow("existing, keep it") << "report.xls"
                                           << "report.xls" << false << "";
        QTest::newRow("existing, replace it") << "report.xls"
                                              << "report.xls" << true << "report.xls";
        QTest::newRow("bare name of an existing file") << "report"
                                                       << "report.xls" << false << "";
    }

    void fileNameAndOverwrite() {
        QFETCH(QString, typed);
        QFETCH(QString, existing);
        QFETCH(bool, answer);
        QFETCH(QString, written);
        GridFixture f;
        f.AddMembers();
        const QByteArray old("old contents");
        if (!existing.isEmpty()) {
            QFile file(f.home.File(existing));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(old);
        }
        f.typedPath = f.home.File(typed);
        f.home.messages.AnswerUnscripted(answer);

        // Declining the overwrite makes the export return false and leaves the old bytes as they
        // were.
        QCOMPARE(ExportGridToExcel(&f.view), !written.isEmpty());
        QStringList said = existing.isEmpty() ? QStringList() : QStringList{kOverwriteQuestion};
        if (!written.isEmpty()) said << "已导出到：" + QDir::toNativeSeparators(f.home.File(written));
        QCOMPARE(f.home.messages.texts, said);
        if (written.isEmpty()) {
            QCOMPARE(FileBytes(f.home.File(existing)), old);
            QCOMPARE(f.home.openedDocuments, QStringList());
        } else {
            QCOMPARE(f.home.openedDocuments, QStringList{f.home.File(written)});
            const ReadSheet sheet = ReadXlsWithFreexl(f.home.File(written));
            QVERIFY2(sheet.error.isEmpty(), qPrintable(sheet.error));
            QCOMPARE(sheet.Text(1, 1), QStringLiteral("张三"));
        }
        // The only entry in the folder is either the untouched old file or the new workbook.
        QCOMPARE(f.Leftovers(), QStringList{existing.isEmpty() ? written : existing});
    }

    void cancelledOrEmptyWritesNothing() {
        GridFixture f;
        f.typedPath = f.home.File(QStringLiteral("a.xls"));
        QVERIFY(!ExportGridToExcel(&f.view));  // no rows: stops before the dialog
        QCOMPARE(f.dialogs, 0);
        f.AddMembers();
        f.typedPath.clear();
        // A cancel still returns true, yet nothing is said, opened or written.
        QVERIFY(ExportGridToExcel(&f.view));  // cancelled dialog
        QCOMPARE(f.dialogs, 1);
        QCOMPARE(f.home.messages.texts, QStringList());
        QCOMPARE(f.home.openedDocuments, QStringList());
        QCOMPARE(f.Leftovers(), QStringList());
    }

    void failedSaveIsReportedAndLeavesNothing_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("targetIsFolder");
        // Two cases have no folder to write into. The third puts a folder where the file would go,
        // so the path exists but cannot be written.
        QTest::newRow("missing folder") << "无此目录/a.xls" << false;
        QTest::newRow("xlsx into missing folder") << "无此目录/a.xlsx" << false;
        QTest::newRow("a folder in the way") << "a.xls" << true;
    }

    void failedSaveIsReportedAndLeavesNothing() {
        QFETCH(QString, typed);
        QFETCH(bool, targetIsFolder);
        GridFixture f;
        f.AddMembers();
        if (targetIsFolder) QVERIFY(QDir(f.home.Path()).mkdir(typed));
        f.typedPath = f.home.File(typed);
        // A failed save returns false and ends with an Error-kind message that carries the
        // save-failure prefix.
        QVERIFY(!ExportGridToExcel(&f.view));
        QVERIFY2(f.home.messages.Last().startsWith(QStringLiteral("文件保存失败：")),
                 qPrintable(f.home.messages.Last()));
        QCOMPARE(f.home.messages.kinds.last(), MessageKind::Error);
        QCOMPARE(f.home.openedDocuments, QStringList());
        // Only the folder the test created may remain; no partial workbook is left behind.
        QCOMPARE(f.Leftovers(), targetIsFolder ? QStringList{typed} : QStringList());
    }

    void saveDialogOffersBothFormats() {
        GridFixture f;
        f.AddMembers();
        // Clearing the chooser makes the export open the real QFileDialog, which the OnNextModal
        // handler then fills in and accepts.
        SetWorkbookPathChooser({});
        QStringList filters;
        OnNextModal([&](QWidget *w) {
            auto *dialog = qobject_cast<QFileDialog *>(w);
            // Any other modal window is closed so it cannot block the test.
            if (!dialog) return w->close();
            filters = dialog->nameFilters();
            // Choosing the second filter and a name without a suffix checks that the filter's
            // .xlsx suffix is added to the file name.
            dialog->selectNameFilter(filters.value(1));
            dialog->selectFile(f.home.File(QStringLiteral("book")));
            QMetaObject::invokeMethod(dialog, "accept");
            return true;
        });
        QVERIFY(ExportGridToExcel(&f.view));
        QCOMPARE(filters,
                 (QStringList{QStringLiteral("Excel文件(*.xls)"), QStringLiteral("Excel 2007文件(*.xlsx)")}));
        const ReadSheet sheet = ReadXlsx(f.home.File(QStringLiteral("book.xlsx")));
        QVERIFY2(sheet.error.isEmpty(), qPrintable(sheet.error));
        // Row 2, column 3 is the second member's remark, so this checks that a comma inside text
        // survives in xlsx.
        QCOMPARE(sheet.Text(2, 3), QStringLiteral("洗车, 打蜡"));
    }
};

QTEST_MAIN(TestExcelExport)
#include "tst_excelexport.moc"
