#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QGroupBox;

// 输入短信内容 — the text of an SMS to one member or to the first members of a list
class TFormdxts : public QDialog {
    Q_OBJECT
  public:
    explicit TFormdxts(QWidget *parent = nullptr);

    // One recipient: the heading names the phone and the member.
    void SetRecipient(const QString &phone, const QString &name);
    // Several recipients: shows the choice between the first N and all of them.
    void SetBatch();

    QString Text() const;
    // How many rows of the list to walk: N ("" counts as 1) or 90000 for "发送全部".
    int Count() const;

    QLabel *lbRecipient = nullptr;
    QPlainTextEdit *Memo1 = nullptr;
    QGroupBox *gbCount = nullptr;
    QRadioButton *rbFirst = nullptr, *rbAll = nullptr;
    QLineEdit *edCount = nullptr;
    QPushButton *btnOk = nullptr, *btnCancel = nullptr;
};
