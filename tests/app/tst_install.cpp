#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <QtTest>

#include <unistd.h>

#include "app/main.h"
#include "app/screens.h"
#include "consumption/dhsp.h"
#include "support/testenv.h"
#include "ui/helpwindow.h"

namespace {
// The help as the build lays it out beside the program: pages, and the pictures under images/.
QString BuiltHelp() {
    return QFileInfo(QStringLiteral(TESSALY_BINARY)).absolutePath() + QStringLiteral("/help");
}

QString Read(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Why `target` ("page.html#anchor", relative to the help) leads nowhere; empty when it leads somewhere.
QString BrokenTarget(const QString &target) {
    const QString page = target.section(u'#', 0, 0), anchor = target.section(u'#', 1);
    const QString html = Read(BuiltHelp() + u'/' + page);
    if (html.isEmpty()) return QStringLiteral("no page ") + page;
    if (!anchor.isEmpty() && !html.contains(QStringLiteral("id=\"%1\"").arg(anchor)))
        return QStringLiteral("no anchor ") + target;
    return {};
}

THelpWindow *OpenHelpWindow() {
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *help = qobject_cast<THelpWindow *>(w); help && help->isVisible()) return help;
    return nullptr;
}

// The program at `exe` (a link to the built one), run with `args` in a home of its own.
int RunProgram(const QString &exe, const QString &home, const QStringList &args,
               const QProcessEnvironment &extra = {}, QString *output = nullptr) {
    if (!QFileInfo::exists(exe)) {
        QDir().mkpath(QFileInfo(exe).absolutePath());
        if (::link(TESSALY_BINARY, QFile::encodeName(exe).constData()) != 0) QFile::copy(TESSALY_BINARY, exe);
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("TESSALY_HOME");
    env.remove("XDG_DATA_HOME");
    env.insert("HOME", home);
    env.insert(extra);
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(exe, args);
    if (!p.waitForFinished(60000)) p.kill();
    if (output) *output = QString::fromUtf8(p.readAllStandardOutput());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

void PressF1() {
    QWidget *target =
        QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
    QVERIFY(target);
    QTest::keyClick(target, Qt::Key_F1);
    QCoreApplication::processEvents();
}
}  // namespace

class TestInstall : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() { SetHelpDir(BuiltHelp()); }

    // Installed (its files under share/tessaly beside its bin), the program keeps its data in the
    // user's folder; --home and TESSALY_HOME still win; a copy that is not installed keeps its data
    // beside itself.
    void installedProgramKeepsItsDataInTheUsersFolder() {
        QTemporaryDir root;
        const QString home = root.filePath("home"), installed = root.filePath("usr/bin/tessaly");
        QVERIFY(QDir().mkpath(root.filePath("usr/share/tessaly/help")));
        QVERIFY(QDir().mkpath(home));
        QCOMPARE(RunProgram(installed, home, {"--create-database"}), 0);
        QVERIFY(QFileInfo::exists(home + "/.local/share/tessaly/dat/devuzov.db"));
        QCOMPARE(RunProgram(installed, home, {"--audit"}), 0);  // and opens it
        QCOMPARE(QDir(root.filePath("usr/bin")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                 QStringList{"tessaly"});

        QProcessEnvironment named;
        named.insert("TESSALY_HOME", root.filePath("named"));
        QCOMPARE(RunProgram(installed, home, {"--create-database"}, named), 0);
        QVERIFY(QFileInfo::exists(root.filePath("named/dat/devuzov.db")));
        QCOMPARE(RunProgram(installed, home, {"--home", root.filePath("given"), "--create-database"}, named),
                 0);
        QVERIFY(QFileInfo::exists(root.filePath("given/dat/devuzov.db")));

        QProcessEnvironment xdg;
        xdg.insert("XDG_DATA_HOME", root.filePath("xdg"));
        QCOMPARE(RunProgram(installed, home, {"--create-database"}, xdg), 0);
        QVERIFY(QFileInfo::exists(root.filePath("xdg/tessaly/dat/devuzov.db")));

        // Started from the desktop menu by a new user: an empty shop, the login dialog.
        const QString newcomer = root.filePath("newcomer");
        QProcessEnvironment probe;
        probe.insert("TESSALY_STARTUP_PROBE", "1");
        QString output;
        QCOMPARE(RunProgram(installed, newcomer, {}, probe, &output), 0);
        QVERIFY2(output.startsWith("login "), qPrintable(output));
        QVERIFY(QFileInfo::exists(newcomer + "/.local/share/tessaly/dat/devuzov.db"));

        const QString plain = root.filePath("plain/tessaly");
        QCOMPARE(RunProgram(plain, home, {"--create-database"}), 0);
        QVERIFY(QFileInfo::exists(root.filePath("plain/dat/devuzov.db")));
    }

    // Every link leads to a page and anchor that exist, every picture is an image, and the
    // contents lead to every page.
    void everyLinkAndPictureLeadsSomewhere() {
        const QStringList pages = QDir(BuiltHelp()).entryList({"*.html"}, QDir::Files);
        QVERIFY2(pages.size() > 10, qPrintable(BuiltHelp()));
        static const QRegularExpression link("href=\"([^\"]+)\""), picture("<img src=\"([^\"]+)\"");
        QStringList faults;
        int pictures = 0;
        for (const QString &page : pages) {
            const QString html = Read(BuiltHelp() + u'/' + page);
            QVERIFY2(html.contains("<title>"), qPrintable(page));
            for (const auto &m : link.globalMatch(html)) {
                QString target = m.captured(1);
                if (target.startsWith("http")) continue;
                if (target.startsWith(u'#')) target.prepend(page);
                if (const QString fault = BrokenTarget(target); !fault.isEmpty())
                    faults << page + ": " + fault;
            }
            for (const auto &m : picture.globalMatch(html)) {
                ++pictures;
                if (QImage(BuiltHelp() + u'/' + m.captured(1)).isNull())
                    faults << page + ": no picture " + m.captured(1);
            }
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
        QVERIFY(pictures > 40);
        const QString contents = Read(BuiltHelp() + "/index.html");
        for (const QString &page : pages)
            QVERIFY2(page == "index.html" || contents.contains("href=\"" + page), qPrintable(page));
    }

    void everyScreenHasItsPage() {
        QStringList entries{"main", "s_xtts"};
        for (const Screen &s : Screens()) entries << s.entry;
        for (const QString &entry : entries) {
            const QString target = HelpPageFor(BuiltHelp(), entry);
            QVERIFY2(entry == "main" || target != "index.html", qPrintable(entry));
            QVERIFY2(BrokenTarget(target).isEmpty(), qPrintable(entry + " -> " + target));
        }
        QCOMPARE(HelpPageFor(BuiltHelp(), "no_such_screen"), QStringLiteral("index.html"));
        // The dialogs' own lines too.
        for (const QString &line : Read(BuiltHelp() + "/pages.tsv").split('\n')) {
            const QStringList cells = line.split('\t');
            if (line.startsWith('#') || cells.size() != 2) continue;
            QVERIFY2(BrokenTarget(cells[1]).isEmpty(), qPrintable(line));
        }
    }

    void searchListsThePagesHoldingTheText() {
        const auto pagesOf = [](const QString &text) {
            QStringList pages;
            for (const HelpHit &h : SearchHelp(BuiltHelp(), text)) pages << h.page;
            return pages;
        };
        QVERIFY(pagesOf("冲正").contains("counter.html"));
        QCOMPARE(pagesOf("XLSX"), pagesOf("xlsx"));
        QVERIFY(pagesOf("xlsx").contains("settings.html"));
        QVERIFY(pagesOf("备份").contains("backup.html"));
        QVERIFY(pagesOf("没有这样的内容xyz").isEmpty());
        QVERIFY(pagesOf("  ").isEmpty());
        QVERIFY(pagesOf("href").isEmpty());  // the text, not the markup
        const QList<HelpHit> hits = SearchHelp(BuiltHelp(), "退卡");
        QVERIFY(!hits.isEmpty() && !hits.first().title.isEmpty());
    }

    // F1 opens the help at the page of the window the clerk works in, with its pictures; in a
    // dialog of that window too; Esc closes it.
    void f1OpensTheWindowsPage() {
        TestHome home;
        TFormmain main;
        QVERIFY(main.StartUp());
        main.Timer1->stop();
        ApplyMenuRights(main, "admin");
        main.show();
        QVERIFY(QTest::qWaitForWindowActive(&main));

        PressF1();
        THelpWindow *help = OpenHelpWindow();
        QVERIFY(help);
        QCOMPARE(help->browser->source(), QUrl("index.html"));
        QCOMPARE(QApplication::focusWidget(), help->edSearch);
        QTest::keyClick(help, Qt::Key_Escape);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!OpenHelpWindow());

        main.OpenEntry("s_fyxh");
        QVERIFY(main.MdiArea()->activeSubWindow());
        QWidget *counter = main.MdiArea()->activeSubWindow()->widget();
        QApplication::setActiveWindow(&main);
        PressF1();
        help = OpenHelpWindow();
        QVERIFY(help);
        QCOMPARE(help->browser->source(), QUrl("counter.html#window"));
        QVERIFY(help->browser->toPlainText().contains("会员消费窗口"));
        const QVariant picture =
            help->browser->document()->resource(QTextDocument::ImageResource, QUrl("images/fykh.png"));
        const QImage image = picture.typeId() == QMetaType::QByteArray
                                 ? QImage::fromData(picture.toByteArray())
                                 : picture.value<QImage>();
        QVERIFY(!image.isNull());

        // Searching from the help window: Enter lists the pages, the first one opens.
        help->edSearch->setText("冲正");
        QTest::keyClick(help->edSearch, Qt::Key_Return);
        QVERIFY(help->listHits->count() > 0);
        QVERIFY(help->browser->textCursor().hasSelection());
        QTest::mouseClick(help->btnBack, Qt::LeftButton);
        QCOMPARE(help->browser->source(), QUrl("counter.html#window"));

        // The counter's redemption dialog has its own section; the help still open over the
        // counter moves over the dialog.
        {
            TFormdhsp redeem({.fykh = "0000", .fyxm = "散客"}, counter);
            redeem.open();
            QApplication::setActiveWindow(&redeem);  // offscreen, the help window would stay active
            QVERIFY(QTest::qWaitForWindowActive(&redeem));
            PressF1();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            help = OpenHelpWindow();
            QVERIFY(help);
            QCOMPARE(help->parentWidget(), &redeem);
            QCOMPARE(help->browser->source(), QUrl("counter.html#redeem"));
            help->close();
        }

        // A dialog without a section of its own: the help opens over it, at the counter's page.
        auto *dialog = new QDialog(counter);
        auto *box = new QLineEdit(dialog);
        (new QVBoxLayout(dialog))->addWidget(box);
        dialog->open();
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        box->setFocus();
        PressF1();
        help = OpenHelpWindow();
        QVERIFY(help);
        QCOMPARE(help->parentWidget(), dialog);
        QCOMPARE(help->browser->source(), QUrl("counter.html#window"));
        dialog->close();
        delete dialog;
        SetHelpDir("/nonexistent");
        main.OpenEntry("s_fyxh");
        QApplication::setActiveWindow(&main);
        PressF1();
        help = OpenHelpWindow();
        QVERIFY(help);
        QVERIFY(help->browser->toPlainText().contains("找不到帮助文件"));
        SetHelpDir(BuiltHelp());
    }
};

QTEST_MAIN(TestInstall)
#include "tst_install.moc"
