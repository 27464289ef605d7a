#pragma once

#include <QDialog>

#include "data/dbware.h"

class QLabel;
class QLineEdit;
class QPushButton;

// Gives a product its reminder interval in days. An empty or non-numeric interval throws EntryError.
void AddReminderInterval(Tdbhouse &db, const QString &spmc, const QString &days);

// 提醒间隔 — the interval for the product chosen in the picker.
class TFormtsspjg : public QDialog {
    Q_OBJECT
  public:
    TFormtsspjg(const QString &spmc, QWidget *parent = nullptr);
    void Confirm();

    QLabel *spmc = nullptr;
    QLineEdit *tsjg = nullptr;
    QPushButton *btnOk = nullptr, *btnCancel = nullptr;

  private:
    QString product_;
};
