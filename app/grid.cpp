#include "app/grid.h"

#include <QHeaderView>
#include <QTableView>

#include "app/convert.h"
#include "data/dbware.h"

GridModel::GridModel(TQuery &q, QList<GridColumn> columns, bool numbered, QObject *parent)
    : QAbstractTableModel(parent), q_(q), columns_(std::move(columns)), numbered_(numbered)
{
    TQueryModel *source = q_.DataSource();
    connect(source, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
    connect(source, &QAbstractItemModel::modelReset, this, [this] {
        ResolveFields();
        endResetModel();
    });
    ResolveFields();
}

void GridModel::ResolveFields()
{
    fieldIndex_.clear();
    const QStringList &fields = q_.FieldNames();
    for (const GridColumn &c : columns_) {
        int index = -1;
        for (int i = 0; i < fields.size(); ++i)
            if (fields[i].compare(c.field, Qt::CaseInsensitive) == 0) index = i;
        fieldIndex_ << index;
    }
}

int GridModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : q_.RecordCount(); }

int GridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(columns_.size()) + (numbered_ ? 1 : 0);
}

QVariant GridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid()) return {};
    const int col = index.column() - (numbered_ ? 1 : 0);
    if (role == Qt::TextAlignmentRole && col < 0) return int(Qt::AlignCenter);
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    if (col < 0) return index.row() + 1;
    const int field = fieldIndex_.value(col, -1);
    if (field < 0 || index.row() >= q_.RecordCount()) return {};
    const QVariant v = q_.Value(index.row(), field);
    if (role == Qt::DisplayRole && v.typeId() == QMetaType::Double) return FormatGeneral(v.toDouble());
    return v;
}

QVariant GridModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (role != Qt::DisplayRole) return {};
    if (o == Qt::Vertical) return section + 1;
    const int col = section - (numbered_ ? 1 : 0);
    if (col < 0) return QStringLiteral("序号");
    return col < columns_.size() ? QVariant(columns_[col].title) : QVariant();
}

QVariant GridModel::Value(int row, const QString &field) const { return q_.Value(row, field); }

GridModel *BindGrid(QTableView *view, TQuery &q, const QList<GridColumn> &columns, bool numbered)
{
    auto *model = new GridModel(q, columns, numbered, view);
    view->setModel(model);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->verticalHeader()->hide();
    view->verticalHeader()->setDefaultSectionSize(22);
    view->setAlternatingRowColors(true);
    int c = 0;
    if (numbered) view->setColumnWidth(c++, 40);
    for (const GridColumn &col : columns) view->setColumnWidth(c++, col.width);
    return model;
}

int CurrentRow(QTableView *view)
{
    const QModelIndex i = view->currentIndex();
    return i.isValid() ? i.row() : -1;
}
