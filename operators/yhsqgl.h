/*
 * Declares the rights window. Its widget pointers are public, and active_ records which of the
 * three lists last took focus, and so whether the grant or the revoke buttons act.
 */
#pragma once
// 用户授权管理 — the menu entries each operator may open.

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class Tyhsqglfm : public QWidget {
    Q_OBJECT
  public:
    explicit Tyhsqglfm(QWidget *parent = nullptr);

    QComboBox *cbCode = nullptr;
    QLineEdit *edName = nullptr;
    QListWidget *lstMain = nullptr, *lstSub = nullptr, *lstGranted = nullptr;
    QLabel *lbMain = nullptr, *lbSub = nullptr, *lbGranted = nullptr;
    QPushButton *btnGrant = nullptr, *btnGrantAll = nullptr, *btnRevoke = nullptr, *btnRevokeAll = nullptr,
                *btnClose = nullptr;

  protected:
    bool eventFilter(QObject *o, QEvent *e) override;

  private:
    void ShowOperator();
    void ShowSubFunctions();
    void ShowGranted();
    void Activate(QListWidget *list);
    void Grant();
    void GrantAll();
    void Revoke();
    void RevokeAll();
    QString Code() const;
    // Null until a list first takes focus. Grant refuses while it is neither function list.
    QListWidget *active_ = nullptr;
};
