#include "cards/zdjf.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/entry.h"
#include "ui/keyfilters.h"

TFormzdjf::TFormzdjf(QWidget *parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("指定积分"));
    auto *layout = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    edPoints = new QLineEdit(this);
    InstallKeyFilter(edPoints, KeyFilter::UnsignedDecimal);
    row->addWidget(new QLabel(QStringLiteral("指定积分大于"), this));
    row->addWidget(edPoints);
    row->addWidget(new QLabel(QStringLiteral("分"), this));
    layout->addLayout(row);
    AddOkBackRow(layout, this, &btnOk, &btnBack);
    OnClick(btnOk, [this] { Confirm(); });
    ChainEnter({edPoints}, [this] { Confirm(); });
    connect(btnBack, &QPushButton::clicked, this, &QDialog::reject);
}

void TFormzdjf::Confirm() {
    if (IsBlank(edPoints->text())) Refuse(edPoints, QStringLiteral("指定积分不能为空！"));
    points_ = ReadNumber(edPoints, QStringLiteral("指定积分"), NumberSign::Unsigned);
    accept();
}
