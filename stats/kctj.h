#pragma once
// 库存查询统计 — the stock on hand with its value, and the journal of purchases and returns,
// each with its report.

#include <QDate>
#include <QString>
#include <QWidget>

#include "ui/listreport.h"

class DateRangeBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class TQuery;

// 商品库存情况: the products (name or pinyin prefix, category) by category, each with its stock
// value kcje = purchase price × stock.
void OpenStock(TQuery &list, const QString &product, const QString &category);
// 商品时退货情况: purchases and returns (negative) by product, within the days.
void OpenPurchases(TQuery &list, const QString &product, const QString &category, const QDate &from,
                   const QDate &to);
// 库存统计报表 and 进货统计报表 over the opened lists, with their sums.
ListReport StockReport(const TQuery &stock);
ListReport PurchaseReport(const TQuery &purchases);

// 库存商品统计
class TFormkctj : public QWidget {
    Q_OBJECT
  public:
    explicit TFormkctj(QWidget *parent = nullptr);
    ~TFormkctj() override;

    QTabWidget *PageControl1 = nullptr;
    QLineEdit *edStockProduct = nullptr, *edPurchaseProduct = nullptr;
    QComboBox *cbStockCategory = nullptr, *cbPurchaseCategory = nullptr;
    DateRangeBox *range = nullptr;
    QPushButton *btnStockQuery = nullptr, *btnStockReport = nullptr, *btnStockExport = nullptr;
    QPushButton *btnPurchaseQuery = nullptr, *btnPurchaseReport = nullptr, *btnPurchaseExport = nullptr;
    QTableView *gridStock = nullptr, *gridPurchases = nullptr;

  private:
    QWidget *BuildStockPage();
    QWidget *BuildPurchasePage();
    void QueryStock();
    void QueryPurchases();
};
