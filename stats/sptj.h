#pragma once
// 商品查询统计 — what was sold: per product (quantity, amount, cost) and line by line.

#include <QDate>
#include <QString>
#include <QWidget>

class DateRangeBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class Tdbhouse;
class TQuery;

// The criteria of both tabs; a blank text or a null date is no criterion.
struct ProductFilter {
    QString product{};  // name or pinyin initials, by prefix
    QString category{};
    QDate from{}, to{};
};

struct ProductSums {
    double first = 0, second = 0;
};
// 商品汇总统计: lines grouped by product, unit price and category, in product order; the sums of
// amount and cost.
ProductSums OpenProductSummary(Tdbhouse &db, TQuery &list, const ProductFilter &f);
// 商品消费明细: the lines in the order they were sold, read a page at a time as the grid
// scrolls; the sums of quantity and amount over every line.
ProductSums OpenProductLines(Tdbhouse &db, TQuery &list, const ProductFilter &f);

// 商品消费统计
class TFormsptj : public QWidget {
    Q_OBJECT
  public:
    explicit TFormsptj(QWidget *parent = nullptr);
    ~TFormsptj() override;

    QTabWidget *PageControl1 = nullptr;
    struct Page {
        DateRangeBox *range = nullptr;
        QComboBox *cbCategory = nullptr;
        QLineEdit *edProduct = nullptr;
        QPushButton *btnQuery = nullptr, *btnExport = nullptr;
        QTableView *grid = nullptr;
        QLabel *panels[4] = {};
    };
    Page summary, lines;

  private:
    QWidget *BuildPage(Page &page, bool summaryPage);
    void Query(Page &page, bool summaryPage);
};
