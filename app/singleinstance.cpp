#include "app/singleinstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

namespace {
QString CanonicalFolder(const QString &dir) {
    const QString canonical = QFileInfo(dir).canonicalFilePath();
    return canonical.isEmpty() ? QDir(dir).absolutePath() : canonical;
}

QString SocketKey(const QString &folder) {
    const QByteArray digest = QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha1).toHex();
    return QStringLiteral("tessaly-") + QString::fromLatin1(digest.left(16));
}
}  // namespace

SingleInstance::SingleInstance(const QString &programDir, QObject *parent)
    : QObject(parent),
      folder_(CanonicalFolder(programDir)),
      key_(SocketKey(folder_)),
      lock_(QDir(folder_).filePath(QStringLiteral("tessaly.lock"))) {
    // Held for the whole run: only a holder that has died leaves a stale lock, whatever its age.
    lock_.setStaleLockTime(0);
}

bool SingleInstance::Claim() {
    if (!lock_.tryLock(0)) {
        if (lock_.error() != QLockFile::LockFailedError) return true;  // cannot guard; run anyway
        AskRunningInstanceToComeForward();
        return false;
    }
    Listen();
    return true;
}

void SingleInstance::AskRunningInstanceToComeForward() {
    QLocalSocket probe;
    probe.connectToServer(key_);
    if (!probe.waitForConnected(500)) return;  // still starting: it comes up in front anyway
    probe.write("activate\n");
    probe.waitForBytesWritten(500);
    probe.disconnectFromServer();
}

void SingleInstance::Listen() {
    QLocalServer::removeServer(key_);  // left behind by a crashed run; the lock says none is running
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(key_)) return;  // the lock still guards; only raising the window is lost
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *s = server_->nextPendingConnection()) {
            connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
            emit activateRequested();
        }
    });
}
