#pragma once
// The numeric password input box.

#include <QDialog>

class QLineEdit;
class QPushButton;

// 对话输入框 — password input box
class TDialogfm : public QDialog {
    Q_OBJECT
  public:
    explicit TDialogfm(QWidget *parent = nullptr);
    // What the edit holds; the caller reads it whichever button closed the box.
    QString Password() const;

    QLineEdit *Edit1 = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;

  protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;
};
