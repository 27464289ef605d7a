#pragma once

#include <QWidget>

#include "data/dbware.h"
#include "ui/records.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QTableView;

// The product list's statement for a category filter ("所有" or a category) and a search text
// matched anywhere in the name or its pinyin initials.
ListStatement ProductListStatement(const QString &category, const QString &search);

// Deletes a product row by name; consumption, purchases and packages keep the name they recorded.
void DeleteProduct(Tdbhouse &db, const QString &spmc);

// 商品信息设置 — product information: categories, redemption goods, products, reminder intervals.
class TFormspsz : public QWidget {
    Q_OBJECT
  public:
    explicit TFormspsz(QWidget *parent = nullptr);
    ~TFormspsz() override;

    // Categories
    QTableView *gridCategories = nullptr;
    QPushButton *btnAddCategory = nullptr, *btnDeleteCategory = nullptr;
    // Redemption goods
    QTableView *gridRedemption = nullptr;
    QPushButton *btnAddRedemption = nullptr, *btnModifyRedemption = nullptr, *btnDeleteRedemption = nullptr;
    // Products
    QComboBox *cbCategory = nullptr;
    QLineEdit *edSearch = nullptr;
    QTableView *gridProducts = nullptr;
    QPushButton *btnAddProduct = nullptr, *btnModifyProduct = nullptr, *btnDeleteProduct = nullptr;
    QPushButton *btnStock = nullptr, *btnRefresh = nullptr;
    // Reminder intervals
    QTableView *gridReminders = nullptr;
    QPushButton *btnAddReminder = nullptr, *btnDeleteReminder = nullptr, *btnChangeReminder = nullptr;

    void AddCategory();
    void DeleteCategory();
    void FilterByCategory();
    void Search();
    void RefreshAll();
    void AddProduct();
    void ModifyProduct();
    void DeleteProduct();
    void BookStock();
    void AddRedemption();
    void ModifyRedemption();
    void DeleteRedemption();
    void AddReminder();
    void DeleteReminder();
    void ChangeReminder();

  private:
    QWidget *BuildCategories();
    QWidget *BuildRedemption();
    QWidget *BuildProducts();
    QWidget *BuildReminders();
    void LoadCategories();
    void LoadProducts(const ListStatement &s);
    void ReloadProductsKeeping(const QVariant &iid);
    void LoadRedemption();
    void LoadReminders();
};
