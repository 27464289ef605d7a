#include "staff/yggl.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "data/dbware.h"
#include "staff/xzyg.h"
#include "ui/entry.h"
#include "ui/grid.h"
#include "ui/records.h"

TFormyggl::TFormyggl(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Formyggl"));
    setWindowTitle(QStringLiteral("员工管理"));
    btnAdd = new QPushButton(QStringLiteral("添加"), this);
    btnModify = new QPushButton(QStringLiteral("修改"), this);
    btnDelete = new QPushButton(QStringLiteral("删除"), this);
    grid = new QTableView(this);
    grid->setObjectName(QStringLiteral("grid"));
    BindGrid(grid, dbhouse->qyg,
             {{QStringLiteral("ygxm"), QStringLiteral("员工姓名"), 100},
              {QStringLiteral("lxdh"), QStringLiteral("联系电话"), 120},
              {QStringLiteral("lxdz"), QStringLiteral("联系地址"), 220},
              {QStringLiteral("bzsm"), QStringLiteral("备注说明"), 200},
              {QStringLiteral("pyzjh"), QStringLiteral("拼音助记符"), 90}});
    auto *layout = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    for (QPushButton *b : {btnAdd, btnModify, btnDelete}) bar->addWidget(b);
    bar->addStretch();
    layout->addLayout(bar);
    layout->addWidget(grid);
    OnClick(btnAdd, [this] { Add(); });
    OnClick(btnModify, [this] { Modify(); });
    OnClick(btnDelete, [this] { Delete(); });
    Load();
    resize(820, 480);
}

TFormyggl::~TFormyggl() {
    dbhouse->qyg.Close();
}

void TFormyggl::Load() {
    dbhouse->qyg.Open(QStringLiteral("select * from fy_ygb order by iid "));
}

void TFormyggl::Add() {
    TFormxzyg dlg(this);
    connect(&dlg, &TFormxzyg::saved, this, &TFormyggl::Load);
    dlg.exec();
}

void TFormyggl::Modify() {
    if (CurrentRow(grid) < 0) return;
    auto field = [this](const char *name) {
        return CurrentValue(grid, QString::fromLatin1(name)).toString();
    };
    TFormxzyg dlg(this);
    dlg.Fill({field("ygxm"), field("lxdh"), field("lxdz"), field("bzsm"), field("pyzjh")});
    connect(&dlg, &TFormxzyg::saved, this, &TFormyggl::Load);
    dlg.exec();
}

void TFormyggl::Delete() {
    if (CurrentRow(grid) < 0) return;
    if (!AskDeleteRecord()) return;
    dbhouse->Exec(QStringLiteral("delete from fy_ygb where ygxm= :ygxm "),
                  {{"ygxm", CurrentValue(grid, QStringLiteral("ygxm"))}});
    Load();
}
