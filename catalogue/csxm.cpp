#include "catalogue/csxm.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "data/dbware.h"
#include "ui/entry.h"
#include "ui/grid.h"

TFormcsxm::TFormcsxm(QWidget *parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("次数项目"));
    resize(380, 400);
    TQuery &q = dbhouse->qcsxm;
    q.Open(QStringLiteral("select * from fy_spmcszb where sslb= :sslb  order by iid "),
           {{"sslb", QStringLiteral("服务类")}});
    auto *layout = new QVBoxLayout(this);
    DBGrid1 = new QTableView(this);
    BindGrid(DBGrid1, q,
             {{"spmc", QStringLiteral("服务名称"), 180}, {"pyzjh", QStringLiteral("拼音助记符"), 100}},
             false);
    layout->addWidget(DBGrid1);
    AddOkBackRow(layout, this, &btnOk, &btnBack);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnBack, &QPushButton::clicked, this, &QDialog::reject);
    connect(DBGrid1, &QTableView::doubleClicked, this, &QDialog::accept);
    ChainEnter({DBGrid1}, [this] { accept(); });
    DBGrid1->setFocus();
}

TFormcsxm::~TFormcsxm() {
    if (dbhouse) dbhouse->qcsxm.Close();
}

void TFormcsxm::done(int result) {
    const int row = CurrentRow(DBGrid1);
    if (row >= 0) {
        spmc_ = dbhouse->qcsxm.Value(row, QStringLiteral("spmc")).toString();
        sslb_ = dbhouse->qcsxm.Value(row, QStringLiteral("sslb")).toString();
    }
    QDialog::done(result);
}
