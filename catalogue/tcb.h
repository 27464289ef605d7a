#pragma once

#include <QWidget>

#include "data/dbware.h"
#include "ui/records.h"

class QLineEdit;
class QPushButton;
class QTableView;

// Package names in name order, and the rows of one package.
ListStatement PackageNames();
ListStatement PackageItems(const QString &tcmc);

// One item typed into the entry panel.
struct PackageItemEntry {
    QString tcmc, fwxm, kycs, jfje;
};

// Adds one item row to a package (a package is the rows that share its name). Refusals throw
// EntryError before anything is written.
void AddPackageItem(Tdbhouse &db, const PackageItemEntry &e);
void DeletePackage(Tdbhouse &db, const QString &tcmc);
// Deletes every row of the package that names this service.
void DeletePackageItem(Tdbhouse &db, const QString &tcmc, const QString &fwxm);

// 套餐设置 — packages of count-based services.
class TFormtcb : public QWidget {
    Q_OBJECT
  public:
    explicit TFormtcb(QWidget *parent = nullptr);
    ~TFormtcb() override;

    QLineEdit *tcmc = nullptr, *fwxm = nullptr, *kycs = nullptr, *jfje = nullptr;
    QPushButton *btnPick = nullptr;  // ">>>", shown while the service box has the focus
    QPushButton *btnSave = nullptr, *btnBack = nullptr;
    QTableView *gridNames = nullptr, *gridItems = nullptr;
    QPushButton *btnDeletePackage = nullptr, *btnDeleteItem = nullptr;

    void Save();
    void PickService();
    void ShowItemsOfCurrent();
    void DeletePackage();
    void DeleteItem();

  private:
    QWidget *BuildEntry();
    void LoadNames();
};
