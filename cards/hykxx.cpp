#include "cards/hykxx.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "data/dbware.h"
#include "ui/entry.h"
#include "ui/grid.h"

namespace {
// Enter in the grid chooses its current row.
class PickerGrid : public QTableView {
  public:
    using QTableView::QTableView;
    std::function<void()> onEnter;

  protected:
    void keyPressEvent(QKeyEvent *e) override {
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && onEnter)
            onEnter();
        else
            QTableView::keyPressEvent(e);
    }
};
}  // namespace

TFormhykxx::TFormhykxx(TQuery &members, QWidget *parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("会员卡信息"));
    resize(560, 360);
    auto *layout = new QVBoxLayout(this);
    auto *grid = new PickerGrid(this);
    grid->onEnter = [this] { Choose(); };
    DBGrid1 = grid;
    BindGrid(DBGrid1, members,
             {{"fykh", QStringLiteral("会员卡号"), 100},
              {"fyxm", QStringLiteral("会员姓名"), 90},
              {"yhfs", QStringLiteral("优惠方式"), 100},
              {"fydj", QStringLiteral("会员等级"), 90},
              {"lxdh", QStringLiteral("联系电话"), 100}});
    layout->addWidget(DBGrid1);
    AddOkBackRow(layout, this, &btnOk, &btnBack);
    btnOk->setAutoDefault(false);
    btnBack->setAutoDefault(false);
    connect(btnOk, &QPushButton::clicked, this, &TFormhykxx::Choose);
    connect(btnBack, &QPushButton::clicked, this, &QDialog::reject);
    connect(DBGrid1, &QTableView::doubleClicked, this, &TFormhykxx::Choose);
    DBGrid1->setFocus();
}

void TFormhykxx::Choose() {
    chosen_ = CurrentRow(DBGrid1);
    accept();
}
