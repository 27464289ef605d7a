#include "catalogue/xztc.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "catalogue/tcb.h"
#include "data/dbware.h"
#include "ui/entry.h"
#include "ui/grid.h"

TFormxztc::TFormxztc(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Formxztc"));
    setWindowTitle(QStringLiteral("选择套餐"));
    const ListStatement names = PackageNames();
    dbhouse->qxztc.Open(names.sql, names.params);
    gridNames = new QTableView(this);
    gridNames->setObjectName(QStringLiteral("gridNames"));
    BindGrid(gridNames, dbhouse->qxztc, {{QStringLiteral("tcmc"), QStringLiteral("套餐名称"), 160}}, false);
    gridItems = new QTableView(this);
    gridItems->setObjectName(QStringLiteral("gridItems"));
    BindGrid(gridItems, dbhouse->qxzmx,
             {{QStringLiteral("tcmc"), QStringLiteral("套餐名称"), 120},
              {QStringLiteral("fwxm"), QStringLiteral("服务项目"), 140},
              {QStringLiteral("kycs"), QStringLiteral("可用次数"), 70},
              {QStringLiteral("jfje"), QStringLiteral("金额"), 70}},
             false);
    btnChoose = DialogButton(QStringLiteral("选择"), this);
    btnCancel = DialogButton(QStringLiteral("取消"), this);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(ButtonRow({btnChoose, btnCancel}, true));
    auto *groups = new QHBoxLayout;
    groups->addWidget(GridGroup(QStringLiteral("选择套餐"), {}, gridNames, this), 2);
    groups->addWidget(GridGroup(QStringLiteral("套餐明细"), {}, gridItems, this), 5);
    layout->addLayout(groups);
    resize(720, 420);

    // The contents follow the package under the cursor, by keys as by clicks; Enter chooses it.
    connect(gridNames->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { RunEntry([this] { ShowItemsOfCurrent(); }); });
    ChainEnter({gridNames}, [this] { accept(); });
    RunEntry([this] { ShowItemsOfCurrent(); });
    gridNames->setFocus();
    connect(btnChoose, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TFormxztc::~TFormxztc() {
    dbhouse->qxzmx.Close();
    dbhouse->qxztc.Close();
}

QString TFormxztc::Current() const {
    return CurrentValue(gridNames, QStringLiteral("tcmc")).toString();
}

void TFormxztc::ShowItemsOfCurrent() {
    if (CurrentRow(gridNames) < 0) return;
    const ListStatement items = PackageItems(Current());
    dbhouse->qxzmx.Open(items.sql, items.params);
}

QString TFormxztc::Choose(QWidget *parent) {
    TFormxztc chooser(parent);
    return chooser.exec() == QDialog::Accepted ? chooser.Current() : QString();
}
