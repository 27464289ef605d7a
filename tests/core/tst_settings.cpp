#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>

#include "core/Global.h"

namespace {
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
        QVERIFY(text.startsWith("[Judge]\nserver_name=127.0.0.1\nstrfd=01\n"));
        QVERIFY(text.contains("strjczy=张三\n"));
        TGlobal renamed(dir.path(), QStringLiteral("kasse"));  // a renamed executable has its own file
        QCOMPARE(renamed.FilePath(), dir.filePath("kasse.ini"));
        QCOMPARE(renamed.strjczy, QStringLiteral("admin"));
    }

    void sectionAndKeysCompareWithoutCaseAndOtherSectionsSurvive() {
        QTemporaryDir dir;
        WriteFile(dir.filePath("tessaly.ini"), "[Other]\nx=1\n\n[JUDGE]\nSTRFDXR=Y\nicom=/dev/pts/7\n");
        TGlobal g(dir.path(), QStringLiteral("tessaly"));
        QCOMPARE(g.strfdxr, QStringLiteral("Y"));
        QCOMPARE(g.icom, QStringLiteral("/dev/pts/7"));
        QCOMPARE(g.strjczy, QStringLiteral("admin"));
        QVERIFY(g.Save());
        const QString text = ReadFile(g.FilePath());
        QVERIFY(text.startsWith("[Other]\nx=1\n\n[Judge]\n"));
        QCOMPARE(text.count("[Judge]") + text.count("[JUDGE]"), 1);
    }

    void legacyGbkFileIsRead() {
        QTemporaryDir dir;
        QStringEncoder gbk("GBK");
        QVERIFY(gbk.isValid());
        const QByteArray bytes = gbk.encode(QStringLiteral("[judge]\nstrdxnr=欢迎光临本店\nstrjczy=李四\n"));
        WriteFile(dir.filePath("tessaly.ini"), bytes);
        TGlobal g(dir.path(), QStringLiteral("tessaly"));
        QCOMPARE(g.strdxnr, QStringLiteral("欢迎光临本店"));
        QCOMPARE(g.strjczy, QStringLiteral("李四"));
    }
};

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
