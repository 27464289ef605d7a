/*
 * Checks TGlobal, which loads the program's settings from an INI file in a given folder, named
 * after the executable, and writes them back. Construction reads the file if it exists and
 * otherwise falls back to defaults; Save writes the [Judge] section. Reading ignores case in
 * section and key names, accepts older GBK files, trims values and keeps other sections. Saving
 * strips line breaks and control characters from values, leaves out the built-in database password
 * and narrows the file to owner-only permissions.
 */
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>

#include "core/Global.h"
#include "support/testenv.h"

namespace {
// QVERIFY inside this helper returns only from the helper, but the failure is still recorded
// against the calling test.
void WriteFile(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QString ReadFile(const QString &path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QString::fromUtf8(f.readAll());
}
}  // namespace

class TestSettings : public QObject {
    Q_OBJECT
  private slots:
    void freshFolderHasDefaultsAndFileIsNamedAfterExecutable() {
        QTemporaryDir dir;
        {
            // The path is the folder plus the executable name and .ini. With no file present,
            // every setting takes its default.
            TGlobal g(dir.path(), QStringLiteral("tessaly"));
            QCOMPARE(g.FilePath(), dir.filePath("tessaly.ini"));
            QCOMPARE(g.strfdxr, QStringLiteral("N"));
            QCOMPARE(g.icom, QStringLiteral("1"));
            QCOMPARE(g.strjczy, QStringLiteral("admin"));
            QCOMPARE(g.strjfz, QStringLiteral("100"));
            QCOMPARE(g.server_name, QStringLiteral("127.0.0.1"));
            QCOMPARE(g.strfd, QStringLiteral("01"));
            QVERIFY(g.strautopath.isEmpty());
            QVERIFY(!g.strdxgg.isEmpty());
            QVERIFY(!QFile::exists(g.FilePath()));  // created by the first save
            g.strjczy = QStringLiteral("张三");
        }  // destroying saves
        const QString text = ReadFile(dir.filePath("tessaly.ini"));
        // The section is written as [Judge], with server_name and strfd as its first keys. The
        // value changed before destruction is saved as UTF-8.
        QVERIFY(text.startsWith("[Judge]\nserver_name=127.0.0.1\nstrfd=01\n"));
        QVERIFY(text.contains("strjczy=张三\n"));
        TGlobal renamed(dir.path(), QStringLiteral("kasse"));  // a renamed executable has its own file
        QCOMPARE(renamed.FilePath(), dir.filePath("kasse.ini"));
        // The other file starts fresh, so the 张三 saved for tessaly does not appear here.
        QCOMPARE(renamed.strjczy, QStringLiteral("admin"));
    }

    void sectionAndKeysCompareWithoutCaseAndOtherSectionsSurvive() {
        QTemporaryDir dir;
        // The file holds another section first, and it writes the section name and one key in
        // capitals.
        WriteFile(dir.filePath("tessaly.ini"), "[Other]\nx=1\n\n[JUDGE]\nSTRFDXR=Y\nicom=/dev/pts/7\n");
        TGlobal g(dir.path(), QStringLiteral("tessaly"));
        QCOMPARE(g.strfdxr, QStringLiteral("Y"));
        QCOMPARE(g.icom, QStringLiteral("/dev/pts/7"));
        QCOMPARE(g.strjczy, QStringLiteral("admin"));
        QVERIFY(g.Save());
        const QString text = ReadFile(g.FilePath());
        // Saving keeps [Other] where it was and rewrites the matched section as [Judge], with no
        // second copy.
        QVERIFY(text.startsWith("[Other]\nx=1\n\n[Judge]\n"));
        QCOMPARE(text.count("[Judge]") + text.count("[JUDGE]"), 1);
    }

    void legacyGbkFileIsRead() {
        QTemporaryDir dir;
        QStringEncoder gbk("GBK");
        QVERIFY(gbk.isValid());
        // The file is written as GBK bytes, with the section name in lower case.
        const QByteArray bytes = gbk.encode(QStringLiteral("[judge]\nstrdxnr=欢迎光临本店\nstrjczy=李四\n"));
        WriteFile(dir.filePath("tessaly.ini"), bytes);
        TGlobal g(dir.path(), QStringLiteral("tessaly"));
        QCOMPARE(g.strdxnr, QStringLiteral("欢迎光临本店"));
        QCOMPARE(g.strjczy, QStringLiteral("李四"));
    }

    void handEditedValuesAreTrimmed() {
        QTemporaryDir dir;
        WriteFile(dir.filePath("tessaly.ini"),
                  "[Judge]\nstrjczy = zhangm \r\nicom=\t/dev/ttyS0\nstrfdxr = Y\n");
        TGlobal g(dir.path(), QStringLiteral("tessaly"));
        QCOMPARE(g.strjczy, QStringLiteral("zhangm"));
        QCOMPARE(g.icom, QStringLiteral("/dev/ttyS0"));
        QCOMPARE(g.strfdxr, QStringLiteral("Y"));
    }

    // A value holding a line break must not turn into extra keys or sections of the file.
    void savedValuesNeverCarryLineBreaksOrControlCharacters() {
        // plain gets a file of default values only, which sets the line count the edited file must
        // match.
        QTemporaryDir plain, dir;
        { TGlobal g(plain.path(), QStringLiteral("tessaly")); }
        {
            TGlobal g(dir.path(), QStringLiteral("tessaly"));
            g.strjczy = QStringLiteral("zs\nstrautopath=/tmp/elsewhere\r\n[Other]\nx=1");
            // Tab, U+0085, U+2028, U+2029 and Escape are all removed outright rather than
            // replaced.
            g.strdxnr = QStringLiteral("欢迎\t光临\u0085本店\u2028再见\u2029\x1b");
            QVERIFY(g.Save());
        }
        const QString text = ReadFile(dir.filePath("tessaly.ini"));
        QCOMPARE(text.count('\n'), ReadFile(plain.filePath("tessaly.ini")).count('\n'));  // no extra lines
        QVERIFY(!text.contains('\r'));
        TGlobal reread(dir.path(), QStringLiteral("tessaly"));
        // The injected key text stays inside strjczy with its line breaks removed, and it sets
        // nothing else.
        QVERIFY(reread.strautopath.isEmpty());
        QCOMPARE(reread.strjczy, QStringLiteral("zsstrautopath=/tmp/elsewhere[Other]x=1"));
        QCOMPARE(reread.strdxnr, QStringLiteral("欢迎光临本店再见"));
    }

    // SQLite needs no password: the built-in one stays out of the file; one set by hand is kept.
    void databasePasswordIsWrittenOnlyWhenSetByHand() {
        QTemporaryDir dir;
        {
            TGlobal g(dir.path(), QStringLiteral("tessaly"));
            QVERIFY(!g.strdbmm.isEmpty());
        }
        // The built-in password is not written on save.
        QVERIFY(!ReadFile(dir.filePath("tessaly.ini")).contains("strdbmm"));
        const QString builtIn = TGlobal(dir.path(), QStringLiteral("tessaly")).strdbmm;
        // An older file that holds the built-in value explicitly loses that line on the next save.
        WriteFile(dir.filePath("tessaly.ini"), "[Judge]\nstrdbmm=" + builtIn.toUtf8() + "\n");
        { TGlobal g(dir.path(), QStringLiteral("tessaly")); }
        QVERIFY(!ReadFile(dir.filePath("tessaly.ini")).contains("strdbmm"));  // an older program's line goes
        // A different value counts as set by hand, so it is read and written back.
        WriteFile(dir.filePath("tessaly.ini"), "[Judge]\nstrdbmm=pg-secret\n");
        {
            TGlobal g(dir.path(), QStringLiteral("tessaly"));
            QCOMPARE(g.strdbmm, QStringLiteral("pg-secret"));
        }
        QVERIFY(ReadFile(dir.filePath("tessaly.ini")).contains("strdbmm=pg-secret\n"));
    }

    void settingsFileIsReadableByItsOwnerOnly() {
        // Under umask 022 a newly created file would usually get 0644, but the settings file gets
        // 0600 regardless.
        ScopedUmask umask(022);
        QTemporaryDir dir;
        const QString path = dir.filePath("tessaly.ini");
        { TGlobal g(dir.path(), QStringLiteral("tessaly")); }
        QCOMPARE(FileMode(path), 0600);
        // Widens the file to 0644 by hand before reloading it.
        QVERIFY(QFile::setPermissions(path, QFile::permissions(path) | QFile::ReadGroup | QFile::ReadOther));
        QCOMPARE(FileMode(path), 0644);
        { TGlobal g(dir.path(), QStringLiteral("tessaly")); }  // an older program's file is narrowed
        QCOMPARE(FileMode(path), 0600);
    }
};

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
