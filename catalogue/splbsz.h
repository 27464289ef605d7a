#pragma once

#include <QDialog>

#include "data/dbware.h"

class QLineEdit;
class QPushButton;

// The built-in category that holds the services; it cannot be deleted.
QString ServiceCategory();

// Adds a category. Refuses an empty name and a name that exists (EntryError).
void AddCategory(Tdbhouse &db, const QString &lbmc);
// Deletes a category by name; products that name it keep it.
void DeleteCategory(Tdbhouse &db, const QString &lbmc);

// 商品类别设置 — category dialog; stays open for the next name.
class TFormsplbsz : public QDialog {
    Q_OBJECT
  public:
    explicit TFormsplbsz(QWidget *parent = nullptr);
    QLineEdit *lbmc = nullptr;
    QPushButton *btnSave = nullptr;
    QPushButton *btnBack = nullptr;
    void Save();

  signals:
    void saved();
};
