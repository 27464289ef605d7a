#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>

class QLocalServer;

// One running program per program folder: the first instance holds a lock file in the folder
// (reached through its canonical path, so a symlinked folder is the same folder) and listens on a
// local socket; a later one asks it to come forward and ends.
class SingleInstance : public QObject {
    Q_OBJECT
  public:
    explicit SingleInstance(const QString &programDir, QObject *parent = nullptr);
    // True when this is the first instance; otherwise the running one has been asked to come forward.
    bool Claim();

  signals:
    void activateRequested();

  private:
    void AskRunningInstanceToComeForward();
    void Listen();

    QString folder_;
    QString key_;
    QLockFile lock_;
    QLocalServer *server_ = nullptr;
};
