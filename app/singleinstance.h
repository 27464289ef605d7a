#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

// One running program per program folder: the first instance listens on a local socket; a later
// one asks it to come forward and ends.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(const QString &programDir, QObject *parent = nullptr);
    // True when this is the first instance; otherwise the running one has been asked to come forward.
    bool Claim();

signals:
    void activateRequested();

private:
    QString key_;
    QLocalServer *server_ = nullptr;
};
