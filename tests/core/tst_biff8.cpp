/*
 * Checks that the BIFF8 workbook writer produces .xls files that two separate readers, freexl and
 * xlrd, load back with the same cells. Each test fills a Biff8Workbook through AddText, and
 * sometimes AddBlank, then turns it into bytes with ToFile. Save writes those bytes to a temporary
 * folder, and the path goes to ReadXlsWithFreexl or ReadXlsWithXlrd. The ReadSheet they return
 * carries an error text, sheet and cell counts, cell text and cell formats. Cells must be added in
 * row order, and the writer refuses cells past its row and column limits.
 */
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include "core/biff8.h"
#include "support/workbooks.h"

namespace {
// Writes the bytes to a file in the temporary folder and returns its path. A failed open or a
// short write aborts the whole run through qFatal, so no reader ever sees a partial file.
QString Save(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes) {
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// Strings of varied lengths so that record boundaries fall at many different offsets.
QStringList VariedStrings(int count, char16_t first, int alphabet) {
    QStringList strings;
    for (int i = 0; i < count; ++i) {
        QString s = QString::number(i) + QLatin1Char(':');
        // Lengths step by 37 modulo 600, so neighbouring strings differ widely. After its "i:"
        // prefix, string 0 gets 1 character, string 1 gets 38 and string 17 gets 629 % 600 + 1 =
        // 30. The characters cycle through the alphabet from first, shifted by i.
        const int length = (i * 37) % 600 + 1;
        for (int j = 0; j < length; ++j) s += QChar(char16_t(first + (i + j) % alphabet));
        strings << s;
    }
    return strings;
}
}  // namespace

class TestBiff8 : public QObject {
    Q_OBJECT
  private slots:
    void smallWorkbookReadsBackWithFormats() {
        Biff8Workbook book;
        QVERIFY(book.AddText(0, 0, QStringLiteral("卡号"), false));
        QVERIFY(book.AddText(0, 1, QStringLiteral("Café"), false));
        // The last argument marks a text-formatted cell. xlrd below reports such cells with format
        // "@" and the cells added with false as "General".
        QVERIFY(book.AddText(1, 0, QStringLiteral("0012"), true));
        QVERIFY(book.AddBlank(1, 1));
        QVERIFY(book.AddText(1, 2, QStringLiteral("张三"), true));
        QVERIFY(book.AddText(2, 0, QStringLiteral("0012"), true));
        QVERIFY(!book.AddText(1, 3, QStringLiteral("late"), true));  // rows go in order
        QVERIFY(book.WorkbookStream().size() < 4096);                // held in the mini stream
        QTemporaryDir dir;
        const QString path = Save(dir, QStringLiteral("small.xls"), book.ToFile());

        // freexl checks the dimensions and the text. The format codes and the blank cell are
        // checked through xlrd, which reports the blank at (1,1) with empty text and the text
        // format.
        const ReadSheet fx = ReadXlsWithFreexl(path);
        QVERIFY2(fx.error.isEmpty(), qPrintable(fx.error));
        QCOMPARE(fx.sheetCount, 1);
        QCOMPARE(fx.rows, 3);
        QCOMPARE(fx.columns, 3);
        QCOMPARE(fx.Text(0, 0), QStringLiteral("卡号"));
        QCOMPARE(fx.Text(0, 1), QStringLiteral("Café"));
        QCOMPARE(fx.Text(1, 0), QStringLiteral("0012"));
        QCOMPARE(fx.Text(1, 2), QStringLiteral("张三"));
        QCOMPARE(fx.Text(2, 0), QStringLiteral("0012"));
        QVERIFY(!fx.Has(1, 3));

        const ReadSheet xr = ReadXlsWithXlrd(path);
        QVERIFY2(xr.error.isEmpty(), qPrintable(xr.error));
        QCOMPARE(xr.Format(0, 0), QStringLiteral("General"));
        QCOMPARE(xr.Format(1, 0), QStringLiteral("@"));
        QVERIFY(xr.Has(1, 1));
        QCOMPARE(xr.Text(1, 1), QString());
        QCOMPARE(xr.Format(1, 1), QStringLiteral("@"));
        QCOMPARE(xr.Text(1, 2), QStringLiteral("张三"));
        QCOMPARE(xr.Format(1, 2), QStringLiteral("@"));
    }

    void sharedStringsSpanContinueRecords_data() {
        QTest::addColumn<QStringList>("strings");
        // freexl reads a string wrongly once it runs over more than one CONTINUE record.
        QTest::addColumn<bool>("freexlCanRead");
        // Han strings draw from 20000 code points starting at U+4E00, Latin ones from the 26
        // lowercase letters. The mixed list takes the Latin string where i is a multiple of 3 and
        // the Han one otherwise.
        const QStringList han = VariedStrings(300, u'\u4E00', 20000);
        const QStringList latin = VariedStrings(300, u'a', 26);
        QStringList mixed;
        for (int i = 0; i < 300; ++i) mixed << (i % 3 ? han[i] : latin[i]);
        QString longHan;
        // longHan holds 20000 distinct Han characters, far more than one record can carry, so this
        // one string has to continue across several records.
        for (int i = 0; i < 20000; ++i) longHan += QChar(char16_t(0x4E00 + i));
        QTest::newRow("Chinese") << han << true;
        QTest::newRow("single-byte") << latin << true;
        QTest::newRow("mixed") << mixed << true;
        QTest::newRow("one string over several records")
            << QStringList{QStringLiteral("前"), longHan, QStringLiteral("后")} << false;
    }

    void sharedStringsSpanContinueRecords() {
        QFETCH(QStringList, strings);
        QFETCH(bool, freexlCanRead);
        Biff8Workbook book;
        for (int i = 0; i < strings.size(); ++i) QVERIFY(book.AddText(i, 0, strings[i], true));
        QTemporaryDir dir;
        const QString path = Save(dir, QStringLiteral("strings.xls"), book.ToFile());
        QList<ReadSheet> readings{ReadXlsWithXlrd(path)};
        // xlrd reads every row. freexl is added only where the row says it can read the file.
        if (freexlCanRead) readings << ReadXlsWithFreexl(path);
        for (const ReadSheet &sheet : readings) {
            QVERIFY2(sheet.error.isEmpty(), qPrintable(sheet.error));
            QCOMPARE(sheet.sheetCount, 1);
            QCOMPARE(sheet.rows, int(strings.size()));
            for (int i = 0; i < strings.size(); ++i) QCOMPARE(sheet.Text(i, 0), strings[i]);
        }
    }

    void fullSheetStopsAtTheRowLimit() {
        constexpr int columns = 12;
        Biff8Workbook book;
        // Fills every allowed row with 12 cells. AddText results are not checked in this loop;
        // only the refusals after the limit are checked.
        for (int r = 0; r < Biff8Workbook::MaxRows; ++r)
            for (int c = 0; c < columns; ++c)
                book.AddText(r, c, QStringLiteral("行%1列%2").arg(r).arg(c), true);
        // A row one past MaxRows is refused, and so is a column one past the allowed columns in
        // the final allowed row.
        QVERIFY(!book.AddText(Biff8Workbook::MaxRows, 0, QStringLiteral("over"), true));
        QVERIFY(!book.AddText(Biff8Workbook::MaxRows - 1, Biff8Workbook::MaxColumns, QStringLiteral("over"),
                              true));
        const QByteArray file = book.ToFile();
        // More FAT sectors than the header lists, so the file needs DIFAT sectors.
        QVERIFY(qFromLittleEndian<quint32>(file.constData() + 72) > 0);
        QTemporaryDir dir;
        const ReadSheet sheet = ReadXlsWithFreexl(Save(dir, QStringLiteral("full.xls"), file));
        QVERIFY2(sheet.error.isEmpty(), qPrintable(sheet.error));
        QCOMPARE(sheet.sheetCount, 1);
        QCOMPARE(sheet.rows, Biff8Workbook::MaxRows);
        QCOMPARE(sheet.columns, columns);
        QCOMPARE(sheet.Text(0, 0), QStringLiteral("行0列0"));
        // Spot checks at rows 0, 40000 and 65535 confirm that no row was lost or shifted in the
        // large file.
        QCOMPARE(sheet.Text(40000, 7), QStringLiteral("行40000列7"));
        QCOMPARE(sheet.Text(65535, 11), QStringLiteral("行65535列11"));
    }
};

QTEST_GUILESS_MAIN(TestBiff8)
#include "tst_biff8.moc"
