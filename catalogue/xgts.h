#pragma once

#include <QDialog>

#include "data/dbware.h"

class QLineEdit;
class QPushButton;

// Changes the interval of one reminder row. An empty or non-numeric interval throws EntryError.
void ChangeReminderInterval(Tdbhouse &db, int iid, const QString &days);

// 修改天数 — change the reminder interval of a product.
class TFormxgts : public QDialog {
    Q_OBJECT
  public:
    TFormxgts(int iid, const QString &spmc, double tsjg, QWidget *parent = nullptr);
    void Confirm();

    QLineEdit *spmc = nullptr, *tsjg = nullptr;
    QPushButton *btnOk = nullptr, *btnBack = nullptr;

  signals:
    void saved();

  private:
    int iid_;
};
