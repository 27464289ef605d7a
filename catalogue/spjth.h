#pragma once

#include <QDialog>

#include "data/dbware.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The product being booked, as the product list shows it.
struct StockProduct {
    QString spmc, spdw, sslb;
    double jhdj = 0;
    double xsdj = 0;
};

enum class StockMove { Purchase, Return };

struct StockBookingInput {
    StockProduct product;
    StockMove move = StockMove::Purchase;
    QString quantity;  // as typed
    QString remark;    // replaces the product's remark
};

// What the journal row received; a return is negative.
struct StockBooking {
    double jhsl = 0;
    double jhje = 0;
};

// Books a purchase or a return: the product's stock and remark, and one journal row, together
// or not at all. A missing, negative or non-numeric quantity throws EntryError first.
StockBooking BookStock(Tdbhouse &db, const StockBookingInput &in);

// 商品进退货 — stock purchase and return of one product.
class TFormspjth : public QDialog {
    Q_OBJECT
  public:
    TFormspjth(const StockProduct &product, const QString &remark, QWidget *parent = nullptr);
    void Book();

    QRadioButton *rbPurchase = nullptr, *rbReturn = nullptr;
    QLineEdit *cpmc = nullptr, *cpdw = nullptr;
    QLabel *quantityLabel = nullptr;
    QLineEdit *quantity = nullptr;
    QLineEdit *bzsm = nullptr;
    QPushButton *btnOk = nullptr, *btnBack = nullptr;

  private:
    StockProduct product_;
};
