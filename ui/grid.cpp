/*
 * Adapts a TQuery to Qt's item views. GridModel maps each listed column to a query field by name,
 * with an optional leading numbering column. It forwards the data source's reset and insert
 * signals so the view gets matching begin/end pairs. BindGrid attaches a model to a QTableView,
 * which becomes the model's parent, sets row selection and column widths, and makes the first row
 * current after every reset. CurrentRow, CurrentValue and SelectWhere read or move that cursor
 * through the view's model, and GridGroup and GridGroupRows frame a grid below rows of controls.
 */
#include "ui/grid.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QTableView>
#include <QVBoxLayout>

#include "core/convert.h"
#include "data/dbware.h"

GridModel::GridModel(TQuery &q, QList<GridColumn> columns, bool numbered, QObject *parent)
    : QAbstractTableModel(parent), q_(q), columns_(std::move(columns)), numbered_(numbered) {
    // The model listens to the query's data source rather than to the query itself; each about-to
    // signal opens the matching begin call, so the view always sees a balanced pair.
    TQueryModel *source = q_.DataSource();
    connect(source, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
    connect(source, &QAbstractItemModel::modelReset, this, [this] {
        // Field positions are resolved again before endResetModel, because a reopened query may
        // list its fields in another order; data() relies on fieldIndex_ matching the query when
        // the view repaints.
        ResolveFields();
        endResetModel();
    });
    // A paged query's next rows, as the grid scrolls to them.
    connect(source, &QAbstractItemModel::rowsAboutToBeInserted, this,
            [this](const QModelIndex &, int first, int last) { beginInsertRows({}, first, last); });
    connect(source, &QAbstractItemModel::rowsInserted, this, [this] { endInsertRows(); });
    // Resolves once at construction, for a query that is already open when the grid is bound.
    ResolveFields();
}

bool GridModel::canFetchMore(const QModelIndex &parent) const {
    // Only the top level fetches. The view asks this near the last row, and the rows that
    // fetchMore adds reach the view through the insert connections above.
    return !parent.isValid() && q_.CanFetchMore();
}

void GridModel::fetchMore(const QModelIndex &parent) {
    if (!parent.isValid()) q_.FetchMore();
}

// Builds fieldIndex_ parallel to columns_: entry i is the query position of column i's field,
// matched without regard to letter case, or -1 when the query has no such field. The loop does not
// stop at a match, so with two matching names the later one wins. Example: fields ID, Name and a
// column "name" give 1.
void GridModel::ResolveFields() {
    fieldIndex_.clear();
    const QStringList &fields = q_.FieldNames();
    for (const GridColumn &c : columns_) {
        int index = -1;
        for (int i = 0; i < fields.size(); ++i)
            if (fields[i].compare(c.field, Qt::CaseInsensitive) == 0) index = i;
        fieldIndex_ << index;
    }
}

int GridModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : q_.RecordCount();
}

int GridModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(columns_.size()) + (numbered_ ? 1 : 0);
}

QVariant GridModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid()) return {};
    // col indexes columns_: with numbering on, view column 0 gives -1 and view column 3 gives 2.
    const int col = index.column() - (numbered_ ? 1 : 0);
    if (role == Qt::TextAlignmentRole && col < 0) return int(Qt::AlignCenter);
    if (role == Qt::ForegroundRole) {
        // The colour is asked for every cell of the row, numbering cell included, before the role
        // filter below.
        const QColor colour = rowColour_ ? rowColour_(index.row()) : QColor();
        return colour.isValid() ? QVariant(colour) : QVariant();
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::TextAlignmentRole) return {};
    // A one-based position, so view row 0 shows 1.
    if (col < 0) return index.row() + 1;
    const int field = fieldIndex_.value(col, -1);
    // A column whose field was not found stays blank; rows at or past the query's current count
    // also give nothing.
    if (field < 0 || index.row() >= q_.RecordCount()) return {};
    const QVariant v = q_.Value(index.row(), field);
    if (role == Qt::TextAlignmentRole)  // numbers line up on the right
        return v.typeId() == QMetaType::Double ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter))
                                               : QVariant();
    // Only the display text is formatted; EditRole and Value still give the raw double.
    if (role == Qt::DisplayRole && v.typeId() == QMetaType::Double) return FormatGeneral(v.toDouble());
    return v;
}

QVariant GridModel::headerData(int section, Qt::Orientation o, int role) const {
    if (role != Qt::DisplayRole) return {};
    // Vertical headers number rows from 1, though BindGrid hides that header.
    if (o == Qt::Vertical) return section + 1;
    const int col = section - (numbered_ ? 1 : 0);
    if (col < 0) return QStringLiteral("序号");
    return col < columns_.size() ? QVariant(columns_[col].title) : QVariant();
}

QVariant GridModel::Value(int row, const QString &field) const {
    // Reads straight from the query by name, so fields that are not grid columns can be read too.
    return q_.Value(row, field);
}

GridModel *BindGrid(QTableView *view, TQuery &q, const QList<GridColumn> &columns, bool numbered) {
    // The view is the parent and so owns the model.
    auto *model = new GridModel(q, columns, numbered, view);
    view->setModel(model);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Rows are chosen, never edited: Tab leaves the list for the next control.
    view->setTabKeyNavigation(false);
    view->verticalHeader()->hide();
    view->verticalHeader()->setDefaultSectionSize(22);
    view->setAlternatingRowColors(true);
    view->horizontalHeader()->setStretchLastSection(true);
    // Widths follow view column order: the numbering column first at 40, then each GridColumn's
    // width.
    int c = 0;
    if (numbered) view->setColumnWidth(c++, 40);
    for (const GridColumn &col : columns) view->setColumnWidth(c++, col.width);
    // An empty result leaves no current index, so CurrentRow then gives -1.
    auto selectFirst = [view, model] {
        if (model->rowCount() > 0) view->setCurrentIndex(model->index(0, 0));
    };
    QObject::connect(model, &QAbstractItemModel::modelReset, view, selectFirst);
    // Called once directly because the query may already hold rows when bound, before any reset
    // fires.
    selectFirst();
    return model;
}

int CurrentRow(QTableView *view) {
    const QModelIndex i = view->currentIndex();
    return i.isValid() ? i.row() : -1;
}

namespace {
GridModel *ModelOf(QTableView *view) {
    return qobject_cast<GridModel *>(view->model());
}
}  // namespace

QVariant CurrentValue(QTableView *view, const QString &field) {
    GridModel *model = ModelOf(view);
    const int row = CurrentRow(view);
    // Gives an invalid QVariant when the view has no GridModel, no current row, or a row beyond
    // rowCount.
    if (!model || row < 0 || row >= model->rowCount()) return {};
    return model->Value(row, field);
}

bool SelectWhere(QTableView *view, const QString &field, const QVariant &value) {
    GridModel *model = ModelOf(view);
    if (!model) return false;
    // Only rows already fetched into the model are searched, and the first match wins.
    for (int row = 0; row < model->rowCount(); ++row)
        if (model->Value(row, field) == value) {
            view->setCurrentIndex(model->index(row, 0));
            return true;
        }
    return false;
}

QGroupBox *GridGroup(const QString &title, const QList<QWidget *> &bar, QTableView *grid, QWidget *parent) {
    // The single bar becomes one row of GridGroupRows.
    return GridGroupRows(title, {bar}, grid, parent);
}

QGroupBox *GridGroupRows(const QString &title, const QList<QList<QWidget *>> &bars, QTableView *grid,
                         QWidget *parent) {
    auto *group = new QGroupBox(title, parent);
    auto *column = new QVBoxLayout(group);
    for (const QList<QWidget *> &bar : bars) {
        auto *row = new QHBoxLayout;
        for (QWidget *w : bar) row->addWidget(w);
        // The stretch keeps each row's controls packed to the left.
        row->addStretch();
        column->addLayout(row);
    }
    column->addWidget(grid);
    return group;
}
