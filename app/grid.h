#pragma once
// Grids over query objects: a drawn "序号" column, chosen fields with Chinese titles.

#include <QAbstractTableModel>
#include <QList>
#include <QString>

class QTableView;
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
    // The raw value of a field of a row (any field of the query, listed or not).
    QVariant Value(int row, const QString &field) const;
    const QList<GridColumn> &Columns() const { return columns_; }
    bool Numbered() const { return numbered_; }
    TQuery &Query() const { return q_; }

private:
    void ResolveFields();
    TQuery &q_;
    QList<GridColumn> columns_;
    QList<int> fieldIndex_;
    bool numbered_;
};

// Binds `view` to `q` through a GridModel (owned by the view) and sets the column widths.
GridModel *BindGrid(QTableView *view, TQuery &q, const QList<GridColumn> &columns, bool numbered = true);
// The current row of a bound grid, or -1.
int CurrentRow(QTableView *view);
