#pragma once

#include <QDialog>

#include "data/dbware.h"
#include "ui/records.h"

class QLineEdit;
class QPushButton;

// The redemption dialog's boxes, as typed.
struct RedemptionEntry {
    QString spmc, kcsl, dhjf, pyzjh;
};

// Saves a redemption catalogue entry by name; an existing entry gets the typed quantity, points
// and initials. Refusals throw EntryError before anything is written.
SaveOutcome SaveRedemptionGoods(Tdbhouse &db, const RedemptionEntry &e);

// 商品设置 — one entry of the points-redemption catalogue.
class TFormdhspsz : public QDialog {
    Q_OBJECT
  public:
    explicit TFormdhspsz(QWidget *parent = nullptr);
    void Fill(const QString &name, double quantity, double points, const QString &initials);
    void Save();

    QLineEdit *spmc = nullptr, *kcsl = nullptr, *dhjf = nullptr, *pyzjh = nullptr;
    QPushButton *btnSave = nullptr, *btnBack = nullptr;

  signals:
    void saved();
};
