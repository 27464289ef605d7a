#pragma once

#include <QDialog>

#include "data/dbware.h"
#include "ui/records.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The product dialog's boxes, as typed.
struct ProductEntry {
    QString sslb, spmc, spdw;
    QString xsdj, jhdj, spsl;  // empty prices give 0, an empty stock gives 1
    QString sfcykc;            // "是" or "否"
    QString bzsm;
    QString tcfs;  // commission mode the dialog carries unseen: empty when adding, stored when modifying
};

// Saves a product by name: updates the product of that name, or inserts a new one with its
// pinyin initials. Refusals throw EntryError before anything is written.
SaveOutcome SaveProduct(Tdbhouse &db, const ProductEntry &e);

// 商品名称设置 — product dialog (add, or modify the product it was filled with).
class TFormspmcsz : public QDialog {
    Q_OBJECT
  public:
    explicit TFormspmcsz(QWidget *parent = nullptr);
    // Add mode: every box empty, stock-tracked "是".
    void Clear();
    // Modify mode: the boxes show the current row of `q`.
    void Fill(const TQuery &q);
    void Save();

    QComboBox *sslb = nullptr;  // editable: any typed category is accepted
    QLineEdit *spmc = nullptr, *spdw = nullptr, *xsdj = nullptr, *jhdj = nullptr, *spsl = nullptr;
    QComboBox *sfcykc = nullptr;
    QLineEdit *bzsm = nullptr;
    // The commission group the dialog carries but never shows.
    QComboBox *tcfs = nullptr;
    QLineEdit *tcValue = nullptr;
    QLabel *tcValueLabel = nullptr, *tcValueUnit = nullptr;
    QLineEdit *sfcyjf = nullptr;
    QPushButton *btnSave = nullptr;
    QPushButton *btnBack = nullptr;

  signals:
    void saved();

  private:
    void LoadCategories();
    void ShowCommissionAs(const QString &mode);
    ProductEntry Entry() const;
};
