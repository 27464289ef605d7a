#pragma once
// Grids over query objects: a drawn "序号" column, chosen fields with Chinese titles.

#include <functional>

#include <QAbstractTableModel>
#include <QColor>
#include <QList>
#include <QString>

class QGroupBox;
class QTableView;
class QWidget;
class TQuery;
class TQueryModel;

struct GridColumn {
    QString field;
    QString title;
    int width = 90;
};

// Shows a query's chosen fields; column 0 is the row's position "序号" unless disabled.
// Numbers are shown in the general decimal form. Follows the query when it is reopened.
class GridModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    GridModel(TQuery &q, QList<GridColumn> columns, bool numbered, QObject *parent = nullptr);
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;
    // The raw value of a field of a row (any field of the query, listed or not).
    QVariant Value(int row, const QString &field) const;
    const QList<GridColumn> &Columns() const { return columns_; }
    bool Numbered() const { return numbered_; }
    TQuery &Query() const { return q_; }
    // The text colour of a row (for example reversals in red); an invalid colour keeps the default.
    void SetRowColour(std::function<QColor(int row)> colour) { rowColour_ = std::move(colour); }

  private:
    void ResolveFields();
    TQuery &q_;
    QList<GridColumn> columns_;
    QList<int> fieldIndex_;
    bool numbered_;
    std::function<QColor(int row)> rowColour_;
};

// Binds `view` to `q` through a GridModel (owned by the view) and sets the column widths. Like
// a data set's cursor, the first row becomes current whenever the query is (re)opened.
GridModel *BindGrid(QTableView *view, TQuery &q, const QList<GridColumn> &columns, bool numbered = true);
// The current row of a bound grid, or -1.
int CurrentRow(QTableView *view);
// A field of the current row ("the row under the cursor"); null when the grid is empty.
QVariant CurrentValue(QTableView *view, const QString &field);
// Makes the first row whose `field` equals `value` current; false when there is none.
bool SelectWhere(QTableView *view, const QString &field, const QVariant &value);

// A framed group: a bar of controls (buttons, filter boxes) above a grid.
QGroupBox *GridGroup(const QString &title, const QList<QWidget *> &bar, QTableView *grid, QWidget *parent);
// The same with the controls in several rows, so that a long bar still fits a small screen.
QGroupBox *GridGroupRows(const QString &title, const QList<QList<QWidget *>> &bars, QTableView *grid,
                         QWidget *parent);
