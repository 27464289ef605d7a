#pragma once

#include <QDialog>

#include "data/dbware.h"
#include "ui/records.h"

class QLineEdit;
class QPushButton;

// The employee dialog's boxes, as typed.
struct EmployeeEntry {
    QString ygxm, lxdh, lxdz, bzsm, pyzjh;
};

// Saves an employee by name. An existing employee gets the phone, address and remark and keeps
// the initials; a new one gets the typed initials, or the name's when the box is empty.
SaveOutcome SaveEmployee(Tdbhouse &db, const EmployeeEntry &e);

// 新增员工 — employee dialog (add, or change the employee it was filled with).
class TFormxzyg : public QDialog {
    Q_OBJECT
  public:
    explicit TFormxzyg(QWidget *parent = nullptr);
    void Fill(const EmployeeEntry &e);
    void Save();

    QLineEdit *ygxm = nullptr, *lxdh = nullptr, *lxdz = nullptr, *bzsm = nullptr, *pyzjh = nullptr;
    QPushButton *btnSave = nullptr, *btnBack = nullptr;

  signals:
    void saved();
};
