// Bounded random drivers: typed amounts, amounts in words, pinyin, both spreadsheet readers and the
// check of a file to restore, fed random and mutated input. Nothing may crash, every parser must
// agree with an independent description of what it accepts, and a refused restore leaves the
// live database as it was. TESSALY_FUZZ_RUNS sets the runs per target (longer runs by hand).
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QtTest>

#include "cards/fykgl.h"
#include "consumption/fykh.h"
#include "consumption/xzxh.h"
#include "core/convert.h"
#include "core/pinyin.h"
#include "core/workbookreader.h"
#include "data/dbware.h"
#include "data/paths.h"
#include "maintenance/dyzl.h"
#include "maintenance/xtbf.h"
#include "support/testenv.h"
#include "ui/keyfilters.h"

namespace {
int Runs(int ci) {
    const int asked = qEnvironmentVariableIntValue("TESSALY_FUZZ_RUNS");
    return asked > 0 ? asked : ci;
}

// The seed is printed so that a failure can be run again.
QRandomGenerator &Random() {
    static QRandomGenerator generator = [] {
        const quint32 seed = qEnvironmentVariableIsSet("TESSALY_FUZZ_SEED")
                                 ? quint32(qEnvironmentVariableIntValue("TESSALY_FUZZ_SEED"))
                                 : QRandomGenerator::system()->generate();
        qInfo("fuzz seed %u", seed);
        return QRandomGenerator(seed);
    }();
    return generator;
}

QString RandomText(const QString &alphabet, int maxLength) {
    QString text;
    const int n = Random().bounded(maxLength + 1);
    for (int i = 0; i < n; ++i) text += alphabet.at(Random().bounded(int(alphabet.size())));
    return text;
}

QByteArray Mutated(QByteArray bytes) {
    const int edits = 1 + Random().bounded(8);
    for (int e = 0; e < edits && !bytes.isEmpty(); ++e) {
        const int at = Random().bounded(int(bytes.size()));
        switch (Random().bounded(4)) {
            case 0:
                bytes[at] = char(Random().bounded(256));
                break;
            case 1:
                bytes.truncate(at);
                break;
            case 2:
                bytes.insert(at, QByteArray(1 + Random().bounded(16), char(Random().bounded(256))));
                break;
            default:
                bytes.remove(at, 1 + Random().bounded(64));
                break;
        }
    }
    return bytes;
}

QByteArray Read(const QString &path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

void Write(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}
}  // namespace

class TestFuzz : public QObject {
    Q_OBJECT
  private slots:
    // ParseAmount against the grammar it promises; what FormatGeneral shows reads back.
    void amounts() {
        static const QRegularExpression grammar(QStringLiteral("^\\s*-?(\\d+\\.?\\d*|\\.\\d+)\\s*$"));
        for (int i = 0; i < Runs(20000); ++i) {
            const QString text = RandomText(QStringLiteral("0123456789..--+ eEx,\t１"), 12);
            double value = -12345;
            const bool parsed = ParseAmount(text, &value);
            QVERIFY2(parsed == grammar.match(text).hasMatch(), qPrintable(text));
            if (parsed) QCOMPARE(value, text.trimmed().toDouble());
            if (!parsed) QCOMPARE(value, -12345.0);
            const QString words = AmountInWords(text.trimmed());
            if (parsed && text.trimmed().section('.', 0, 0).remove('-').size() <= 9)
                QVERIFY2(!words.isEmpty(), qPrintable(text));
            if (!parsed) QVERIFY2(words.isEmpty(), qPrintable(text));
            const double x = (Random().generateDouble() - 0.5) * std::pow(10.0, Random().bounded(-6, 13));
            double back = 0;
            QVERIFY2(ParseAmount(FormatGeneral(x), &back), qPrintable(FormatGeneral(x)));
            QVERIFY2(std::abs(back - x) <= std::abs(x) * 1e-14, qPrintable(FormatGeneral(x)));
        }
    }

    // Any text, surrogates and all: one initial at most per character.
    void pinyin() {
        for (int i = 0; i < Runs(5000); ++i) {
            QString text;
            const int n = Random().bounded(20);
            for (int k = 0; k < n; ++k) text += QChar(char16_t(Random().bounded(0x10000)));
            QVERIFY(PinyinInitials(text).size() <= text.size());
            QVERIFY(PinyinInitialsByCharacter(text).size() <= text.size());
            QByteArray bytes(Random().bounded(24), Qt::Uninitialized);
            for (char &c : bytes) c = char(Random().bounded(256));
            QVERIFY(PinyinInitialsOfBytes(bytes).size() <= bytes.size());
        }
    }

    // Key filters: a text passes exactly when each of its characters would have been typed.
    void keyFilters() {
        for (int i = 0; i < Runs(20000); ++i) {
            const QString text = RandomText(QStringLiteral("0123456789.-+e a中"), 8);
            for (const KeyFilter f : {KeyFilter::SignedDecimal, KeyFilter::UnsignedDecimal,
                                      KeyFilter::SignedDecimalEsc, KeyFilter::UnsignedDecimalEsc}) {
                bool each = true;
                for (const QChar c : text) each = each && KeyAccepted(f, c);
                QVERIFY2(TextAccepted(f, text) == each, qPrintable(text));
            }
        }
    }

    // Random text in the member and catalogue searches: what the counter finds holds the text as
    // typed, and no text changes the schema or a row.
    void searches() {
        TestHome home;
        Tdbhouse &db = home.db();
        db.Exec(
            "insert into fy_khkhb(fykh,fyxm,cphm,lxdh,pyzjh) "
            "values('1001','张三','粤B1%_1','13800000001','zs'),"
            "('1002','李\\四''','粤A2''2','13800000002','ls'),('1003','王五','粤C3\\3','13900000003','ww')");
        const QString before = DatabaseText(db);
        const QString alphabet = QStringLiteral("%_\\'\"-;()*01239张三粤BAzs ");
        TQuery q(db, QStringLiteral("search"));
        for (int i = 0; i < Runs(3000); ++i) {
            const QString text = RandomText(alphabet, 6);
            OpenMemberLookup(q, text);
            for (int r = 0; r < q.RecordCount(); ++r) {
                const QString row =
                    db.Scalar(
                          "select "
                          "fykh||'|'||coalesce(pyzjh,'')||'|'||coalesce(lxdh,'')||'|'||coalesce(cphm,'') "
                          "from fy_khkhb where fykh= :k",
                          {{"k", q.Value(r, QStringLiteral("fykh"))}})
                        .toString();
                QVERIFY2(row.contains(text, Qt::CaseInsensitive), qPrintable(text + " → " + row));
            }
            OpenMemberSearch(q, {text, QString(), false});
            OpenCatalogueSearch(q, text);
        }
        QCOMPARE(DatabaseText(db), before);
    }

    // Mutated sample workbooks: read, or refused with a reason.
    void spreadsheetReaders() {
        TestHome home;
        for (const QString suffix : {".xls", ".xlsx"}) {
#if defined(__SANITIZE_ADDRESS__)
            // The system's freexl reads past a stack buffer of its own (in its call to iconv) on
            // some mutated .xls files, which AddressSanitizer reports and ends on. Known and left
            // open: the plain build still runs these.
            if (suffix == QLatin1String(".xls")) continue;
#endif
            const QString sample = home.File("sample" + suffix);
            QVERIFY(WriteSampleWorkbook(SampleWorkbook::Members, sample));
            const QByteArray original = Read(sample);
            int refused = 0;
            for (int i = 0; i < Runs(400); ++i) {
                const QString path = home.File("mutated" + suffix);
                Write(path, Mutated(original));
                const SheetRows sheet = ReadFirstSheet(path);
                refused += !sheet.error.isEmpty();
                QVERIFY(sheet.rows.size() <= 1048576);
            }
            qInfo("%s: %d of %d mutated workbooks refused", qPrintable(suffix), refused, Runs(400));
        }
    }

    // Mutated backups: refused with the live database byte for byte as it was, or put in place
    // and usable.
    void restoreValidation() {
        SQLITE_FILE_ONLY();
        TestHome home;
        home.db().Exec("insert into fy_khkhb(fykh,fyxm) values('1001','张三')");
        QDir().mkpath(home.File("backup"));
        const QString backup = BackupTo(home.db(), home.File("backup"));
        const QByteArray original = Read(backup);
        int restored = 0;
        for (int i = 0; i < Runs(60); ++i) {
            const QString candidate = home.File("candidate.db");
            Write(candidate, Mutated(original));
            home.db().Exec("PRAGMA wal_checkpoint(TRUNCATE)");
            const QByteArray live =
                QCryptographicHash::hash(Read(DatabasePath()), QCryptographicHash::Sha256);
            const QString refusal =
                Refusal([&] { RestoreDatabase(home.db(), candidate, home.File("safety")); });
            if (refusal.isEmpty()) {
                ++restored;
                QCOMPARE(home.db().Scalar("PRAGMA integrity_check").toString(), QString("ok"));
                QVERIFY(CountRows(home.db(), "select * from userk") > 0);
            } else {
                QCOMPARE(QCryptographicHash::hash(Read(DatabasePath()), QCryptographicHash::Sha256), live);
            }
            QDir(home.File("safety")).removeRecursively();
        }
        qInfo("restore: %d of %d mutated backups accepted as sound", restored, Runs(60));
    }
};

QTEST_MAIN(TestFuzz)
#include "tst_fuzz.moc"
