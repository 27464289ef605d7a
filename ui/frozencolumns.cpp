/*
 * Keeps a table's leading columns in view by laying a second QTableView over the grid's left edge,
 * sharing its model and selection model and showing only the first frozen_ columns. Signal
 * connections keep the two in step: frozen column widths from the grid's header, row heights, and
 * the vertical scroll bars both ways. updateGeometries copies display settings on each layout
 * pass. PlaceFrozenPart sizes the overlay to FrozenWidth and the viewport plus header height after
 * every such change, and moveCursor and scrollTo steer horizontal scrolling so cells do not stay
 * under the overlay.
 */
#include "ui/frozencolumns.h"

#include <QHeaderView>
#include <QScrollBar>

FrozenColumnsView::FrozenColumnsView(int frozen, QWidget *parent)
    : QTableView(parent), frozen_(frozen), frozenView_(new QTableView(this)) {
    frozenView_->setObjectName(QStringLiteral("frozenColumns"));
    // The overlay never takes the keyboard, so key handling stays with the grid; a press on it
    // gives focus to the grid.
    frozenView_->setFocusPolicy(Qt::NoFocus);
    frozenView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frozenView_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Fixed so frozen widths change only through the grid's header, copied at the connection
    // below.
    frozenView_->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    frozenView_->setFrameShape(QFrame::NoFrame);
    setHorizontalScrollMode(ScrollPerPixel);
    // Both views scroll by pixel because the vertical scroll bar values are copied between them
    // and must mean the same offset.
    setVerticalScrollMode(ScrollPerPixel);
    frozenView_->setVerticalScrollMode(ScrollPerPixel);
    // Puts the grid's viewport below the overlay, so the overlay covers the columns scrolling
    // beneath it.
    viewport()->stackUnder(frozenView_);

    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column, int, int size) {
        if (column < frozen_) {
            frozenView_->setColumnWidth(column, size);
            // A wider or narrower frozen column changes the overlay's width, so it is placed
            // again.
            PlaceFrozenPart();
        }
    });
    connect(verticalHeader(), &QHeaderView::sectionResized, frozenView_,
            [this](int row, int, int size) { frozenView_->setRowHeight(row, size); });
    // Linked both ways without looping, since setValue emits valueChanged only when the value
    // actually changes.
    connect(verticalScrollBar(), &QAbstractSlider::valueChanged, frozenView_->verticalScrollBar(),
            &QAbstractSlider::setValue);
    connect(frozenView_->verticalScrollBar(), &QAbstractSlider::valueChanged, verticalScrollBar(),
            &QAbstractSlider::setValue);
    // A click on the frozen part acts as a click on the grid.
    connect(frozenView_, &QTableView::pressed, this, [this] { setFocus(Qt::MouseFocusReason); });
    connect(frozenView_, &QTableView::clicked, this, &QTableView::clicked);
    connect(frozenView_, &QTableView::doubleClicked, this, &QTableView::doubleClicked);
    frozenView_->show();
}

void FrozenColumnsView::setModel(QAbstractItemModel *model) {
    QTableView::setModel(model);
    frozenView_->setModel(model);
    // Must come after both setModel calls, which each install a new selection model; sharing the
    // grid's makes a selection show in both views.
    frozenView_->setSelectionModel(selectionModel());
    if (model)
        connect(model, &QAbstractItemModel::modelReset, this, &FrozenColumnsView::SyncColumns,
                Qt::UniqueConnection);
    SyncColumns();
}

int FrozenColumnsView::FrozenWidth() const {
    int width = 0;
    // Hidden frozen columns add nothing, and a model with fewer columns than frozen_ gives a
    // narrower overlay.
    for (int c = 0; c < frozen_ && model() && c < model()->columnCount(); ++c)
        if (!isColumnHidden(c)) width += columnWidth(c);
    return width;
}

void FrozenColumnsView::SyncColumns() {
    if (!model()) return;
    for (int c = 0; c < model()->columnCount(); ++c) {
        // The overlay hides every non-frozen column, and any frozen column the grid itself hides.
        frozenView_->setColumnHidden(c, c >= frozen_ || isColumnHidden(c));
        if (c < frozen_) frozenView_->setColumnWidth(c, columnWidth(c));
    }
    PlaceFrozenPart();
}

void FrozenColumnsView::updateGeometries() {
    QTableView::updateGeometries();
    // Follow what the owner set on the grid: row height, header, look.
    frozenView_->verticalHeader()->setVisible(verticalHeader()->isVisible());
    // Copying the default row height lines rows up before any sectionResized signal arrives.
    frozenView_->verticalHeader()->setDefaultSectionSize(verticalHeader()->defaultSectionSize());
    frozenView_->horizontalHeader()->setFixedHeight(horizontalHeader()->height());
    frozenView_->setSelectionBehavior(selectionBehavior());
    frozenView_->setSelectionMode(selectionMode());
    frozenView_->setEditTriggers(editTriggers());
    frozenView_->setAlternatingRowColors(alternatingRowColors());
    frozenView_->setShowGrid(showGrid());
    PlaceFrozenPart();
}

void FrozenColumnsView::resizeEvent(QResizeEvent *e) {
    QTableView::resizeEvent(e);
    PlaceFrozenPart();
}

void FrozenColumnsView::PlaceFrozenPart() {
    // Starts past the frame and the row header, so the overlay covers the first data columns.
    const int left = frameWidth() + (verticalHeader()->isVisible() ? verticalHeader()->width() : 0);
    // The height includes the header, so the overlay's header covers the grid's header for those
    // columns.
    frozenView_->setGeometry(left, frameWidth(), FrozenWidth(),
                             viewport()->height() + horizontalHeader()->height());
    frozenView_->verticalScrollBar()->setValue(verticalScrollBar()->value());
}

// Keyboard moves to a column hidden under the frozen part scroll it out from under it.
QModelIndex FrozenColumnsView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    const QModelIndex current = QTableView::moveCursor(action, modifiers);
    // With frozen_ 2, moving left into column 5 whose left edge is at x=40 while FrozenWidth is
    // 120 scrolls by 40 - 120 = -80 pixels, bringing that edge to the overlay's right edge.
    if (action == MoveLeft && current.column() >= frozen_ && visualRect(current).left() < FrozenWidth())
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() + visualRect(current).left() -
                                        FrozenWidth());
    return current;
}

void FrozenColumnsView::scrollTo(const QModelIndex &index, ScrollHint hint) {
    // The frozen columns are always in view: scroll to their row only, not sideways.
    if (index.column() >= frozen_) return QTableView::scrollTo(index, hint);
    // The horizontal position is kept because the base scrollTo may scroll sideways toward the
    // frozen column, which the overlay already shows.
    const int across = horizontalScrollBar()->value();
    QTableView::scrollTo(index, hint);
    horizontalScrollBar()->setValue(across);
}
