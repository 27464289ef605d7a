#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// 用户登录 — operator login (also every shift change).
class Tloginfm : public QDialog {
    Q_OBJECT
  public:
    explicit Tloginfm(QWidget *parent);

    int FailedLogins = 0;
    bool LoginAccepted = false;
    bool LoginAttempted = false;

    QLineEdit *Edit1 = nullptr;  // operator code
    QLineEdit *Edit2 = nullptr;  // password
    QLabel *lts = nullptr;       // factory-password hint
    QPushButton *btnLogin = nullptr;
    QPushButton *btnExit = nullptr;

    void Login();

  signals:
    // The operator is known (CurrentOperator set); sent before the log line and accept().
    void LoggedIn();
    // Closed without any login attempt: the program ends.
    void Abandoned();

  protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

  private:
    void WriteOperatorLog();
};
