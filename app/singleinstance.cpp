#include "app/singleinstance.h"

#include <QCryptographicHash>
#include <QLocalServer>
#include <QLocalSocket>

SingleInstance::SingleInstance(const QString &programDir, QObject *parent) : QObject(parent)
{
    const QByteArray digest = QCryptographicHash::hash(programDir.toUtf8(), QCryptographicHash::Sha1).toHex();
    key_ = QStringLiteral("tessaly-") + QString::fromLatin1(digest.left(16));
}

bool SingleInstance::Claim()
{
    QLocalSocket probe;
    probe.connectToServer(key_);
    if (probe.waitForConnected(500)) {
        probe.write("activate\n");
        probe.waitForBytesWritten(500);
        probe.disconnectFromServer();
        return false;
    }
    QLocalServer::removeServer(key_);  // left behind by a crashed run
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(key_)) return true;  // cannot guard; run anyway
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *s = server_->nextPendingConnection()) {
            connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
            emit activateRequested();
        }
    });
    return true;
}
