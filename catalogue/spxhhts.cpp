/*
 * Runs the reminder picker, a grid of products that have no reminder interval yet, filtered by a
 * category box. Confirming a row opens the interval dialog for that product. Once that dialog is
 * accepted, the picker emits saved and reloads, so the product just given an interval drops out of
 * the list and the picker stays open for the next one. The category names are read once through
 * the shared qcx query. The grid's query qxhts is closed when the picker is destroyed.
 */
#include "catalogue/spxhhts.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "catalogue/tsspjg.h"
#include "ui/entry.h"
#include "ui/grid.h"

namespace {
const QString kAll = QStringLiteral("所有");
}

ListStatement ProductsWithoutInterval(const QString &category) {
    const QString base =
        QStringLiteral("select * from fy_spmcszb where spmc not in ( select spmc from fy_spxhhtsb) ");
    // A blank category is treated like kAll. The base ends in a space, so each suffix joins it
    // cleanly.
    if (category.isEmpty() || category == kAll) return {base + QStringLiteral("order by iid"), {}};
    return {base + QStringLiteral("and sslb= :sslb order by iid"), {{"sslb", category}}};
}

TFormspxhhts::TFormspxhhts(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Formspxhhts"));
    setWindowTitle(QStringLiteral("消费后提醒设置"));
    cbCategory = new QComboBox(this);
    cbCategory->setObjectName(QStringLiteral("cbCategory"));
    cbCategory->setMinimumWidth(120);
    TQuery &q = dbhouse->qcx;
    // qcx is used only to copy the category names into the box and is closed as soon as the loop
    // ends.
    q.Open(QStringLiteral("select * from fy_splbszb   order by iid  "));
    cbCategory->addItem(kAll);
    for (q.First(); !q.Eof(); q.Next()) cbCategory->addItem(q.AsString(QStringLiteral("lbmc")));
    q.Close();

    grid = new QTableView(this);
    grid->setObjectName(QStringLiteral("grid"));
    BindGrid(grid, dbhouse->qxhts,
             {{QStringLiteral("spmc"), QStringLiteral("商品名称"), 160},
              {QStringLiteral("spdw"), QStringLiteral("单位"), 60},
              {QStringLiteral("sslb"), QStringLiteral("类别名称"), 100}});
    btnOk = DialogButton(QStringLiteral("确定"), this);
    btnBack = DialogButton(QStringLiteral("返回"), this);

    auto *layout = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("所属类别"), this));
    bar->addWidget(cbCategory);
    bar->addStretch();
    bar->addWidget(btnOk);
    bar->addWidget(btnBack);
    layout->addLayout(bar);
    layout->addWidget(grid);
    resize(460, 400);

    // Connected only after the box is filled, so adding the items starts no loads; the
    // LoadProducts call below does the first load.
    connect(cbCategory, &QComboBox::currentIndexChanged, this,
            [this] { RunEntry([this] { LoadProducts(); }); });
    OnClick(btnOk, [this] { Confirm(); });
    connect(btnBack, &QPushButton::clicked, this, &QDialog::reject);
    LoadProducts();
}

TFormspxhhts::~TFormspxhhts() {
    dbhouse->qxhts.Close();
}

void TFormspxhhts::LoadProducts() {
    const ListStatement s = ProductsWithoutInterval(cbCategory->currentText());
    dbhouse->qxhts.Open(s.sql, s.params);
}

void TFormspxhhts::Confirm() {
    // With no current row there is no product to pass on.
    if (CurrentRow(grid) < 0) return;
    TFormtsspjg entry(CurrentValue(grid, QStringLiteral("spmc")).toString(), this);
    // A cancelled entry leaves the list as it is and emits nothing.
    if (entry.exec() != QDialog::Accepted) return;
    emit saved();
    LoadProducts();
}
