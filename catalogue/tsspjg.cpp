#include "catalogue/tsspjg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "ui/entry.h"
#include "ui/keyfilters.h"

void AddReminderInterval(Tdbhouse &db, const QString &spmc, const QString &days) {
    const QString field = QStringLiteral("tsjg");
    RequireText(days, QStringLiteral("间隔天数据不能为空！"), field);
    const double tsjg = EntryNumber(days, QStringLiteral("提示天数间隔"), field, NumberSign::Unsigned);
    db.Exec(QStringLiteral("insert into fy_spxhhtsb(spmc,tsjg) values(:spmc,:tsjg)"),
            {{"spmc", spmc}, {"tsjg", tsjg}});
}

TFormtsspjg::TFormtsspjg(const QString &spmc, QWidget *parent) : QDialog(parent), product_(spmc) {
    setObjectName(QStringLiteral("Formtsspjg"));
    setWindowTitle(QStringLiteral("提醒间隔"));
    this->spmc = new QLabel(spmc, this);
    tsjg = new QLineEdit(this);
    tsjg->setObjectName(QStringLiteral("tsjg"));
    InstallKeyFilter(tsjg, KeyFilter::UnsignedDecimalEsc);
    btnOk = DialogButton(QStringLiteral("确定"), this);
    btnCancel = DialogButton(QStringLiteral("取消"), this);

    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("商品名称："), this), 0, 0);
    grid->addWidget(this->spmc, 0, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("提示天数间隔"), this), 1, 0);
    grid->addWidget(tsjg, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("天"), this), 1, 2);
    grid->addLayout(ButtonRow({btnOk, btnCancel}), 2, 0, 1, 3);
    setMinimumWidth(300);

    ChainEnter({tsjg}, [this] { Confirm(); });
    OnClick(btnOk, [this] { Confirm(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    tsjg->setFocus();
}

void TFormtsspjg::Confirm() {
    if (RunEntry([this] { AddReminderInterval(*dbhouse, product_, tsjg->text()); },
                 {{QStringLiteral("tsjg"), tsjg}}))
        accept();
}
