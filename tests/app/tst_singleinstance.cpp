/*
 * Checks that a folder can be claimed by only one SingleInstance at a time, both within one
 * process and across separate processes. For the cross-process cases the test binary runs itself
 * with "--claim <folder>" and acts as a child. ClaimAndHold prints "first" or "second". When it is
 * first, it prints "activated" for each activateRequested and holds its claim until its standard
 * input closes. StartClaim launches such a child, NextLine reads its answers one line at a time,
 * and Release closes the child's input and waits for it to end.
 */
#include <cstdio>
#include <memory>
#include <vector>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QtTest>

#include "app/singleinstance.h"

namespace {
// Child mode: claims `folder`, says "first" or "second"; a first instance reports every
// request to come forward and holds on until its standard input closes.
int ClaimAndHold(const QString &folder) {
    SingleInstance instance(folder);
    const bool first = instance.Claim();
    std::printf(first ? "first\n" : "second\n");
    std::fflush(stdout);
    // A second instance exits at once with status 0; only the first stays to report requests.
    if (!first) return 0;
    QObject::connect(&instance, &SingleInstance::activateRequested, [] {
        std::printf("activated\n");
        std::fflush(stdout);
    });
    // Watches descriptor 0 so the event loop wakes when the parent writes or closes the pipe;
    // fread returning 0 means end of input and ends the loop.
    QSocketNotifier input(0, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&input] {
        char c;
        if (std::fread(&c, 1, 1, stdin) == 0) {
            // Disabled first so the notifier stops firing on the closed descriptor while the loop
            // winds down.
            input.setEnabled(false);
            QCoreApplication::quit();
        }
    });
    return QCoreApplication::exec();
}

// A separate program claiming `folder`.
std::unique_ptr<QProcess> StartClaim(const QString &folder) {
    auto p = std::make_unique<QProcess>();
    // Child errors go straight to this process's stderr, so only the answers on stdout reach
    // NextLine.
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->start(QCoreApplication::applicationFilePath(), {QStringLiteral("--claim"), folder});
    return p;
}

QByteArray NextLine(QProcess &p) {
    // Waits up to 10 s for each chunk; a silent child yields "(no answer)", which then fails the
    // caller's comparison instead of hanging it.
    while (!p.canReadLine())
        if (!p.waitForReadyRead(10000)) return "(no answer)";
    return p.readLine().trimmed();
}

void Release(QProcess &p) {
    p.closeWriteChannel();
    // A second instance has usually exited already, and then there is nothing to wait for.
    if (p.state() != QProcess::NotRunning) QVERIFY(p.waitForFinished(10000));
}
}  // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT
  private slots:
    void secondInstanceAsksFirstToComeForward() {
        QTemporaryDir dir;
        SingleInstance first(dir.path());
        QVERIFY(first.Claim());
        QSignalSpy spy(&first, &SingleInstance::activateRequested);
        SingleInstance second(dir.path());
        QVERIFY(!second.Claim());
        // The request arrives through the event loop, so the spy waits up to 2 s for it.
        QVERIFY(spy.wait(2000));
        QTemporaryDir otherFolder;
        SingleInstance elsewhere(otherFolder.path());
        QVERIFY(elsewhere.Claim());
    }

    void simultaneousStartsLeaveOneInstance() {
        QTemporaryDir dir;
        std::vector<std::unique_ptr<QProcess>> starts;
        // Eight children race for one folder; exactly one may answer "first".
        for (int i = 0; i < 8; ++i) starts.push_back(StartClaim(dir.path()));
        QByteArrayList answers;
        for (auto &p : starts) answers << NextLine(*p);
        QCOMPARE(answers.count("first"), 1);
        QCOMPARE(answers.count("second"), 7);
        for (auto &p : starts) Release(*p);
    }

    // The same folder reached through a symlink is the same folder; a killed holder frees it.
    void symlinkedFolderIsTheSameFolder() {
        QTemporaryDir dir;
        const QString real = dir.filePath("shop");
        const QString link = dir.filePath("link");
        QVERIFY(QDir().mkdir(real));
        QVERIFY(QFile::link(real, link));
        auto holder = StartClaim(real);
        QCOMPARE(NextLine(*holder), QByteArray("first"));
        // Reached through the link and with a trailing slash, the path must resolve to the folder
        // the holder claimed.
        auto throughLink = StartClaim(link + "/");
        QCOMPARE(NextLine(*throughLink), QByteArray("second"));
        QCOMPARE(NextLine(*holder), QByteArray("activated"));
        Release(*throughLink);

        // A kill gives the holder no chance to release, so this checks that the claim does not
        // outlive its process.
        holder->kill();
        QVERIFY(holder->waitForFinished(10000));
        auto next = StartClaim(link);
        QCOMPARE(NextLine(*next), QByteArray("first"));
        Release(*next);
    }
};

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    // Child mode for StartClaim; any other arguments run the test slots.
    if (argc == 3 && qstrcmp(argv[1], "--claim") == 0) return ClaimAndHold(QString::fromLocal8Bit(argv[2]));
    TestSingleInstance test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_singleinstance.moc"
