#pragma once
// A grid whose first columns stay in view when it scrolls right.

#include <QTableView>

// The first `frozen` columns are drawn by a second view laid over the grid's left edge, on the
// same model and selection; the rest scroll beneath it pixel by pixel.
class FrozenColumnsView : public QTableView {
    Q_OBJECT
  public:
    explicit FrozenColumnsView(int frozen, QWidget *parent = nullptr);
    void setModel(QAbstractItemModel *model) override;
    // The view that draws the frozen columns.
    QTableView *FrozenPart() const { return frozenView_; }
    // Width of the frozen columns together.
    int FrozenWidth() const;

  protected:
    void resizeEvent(QResizeEvent *e) override;
    void updateGeometries() override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;

  private:
    void SyncColumns();
    void PlaceFrozenPart();
    int frozen_;
    QTableView *frozenView_;
};
