#include "catalogue/xgts.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "core/convert.h"
#include "ui/entry.h"
#include "ui/keyfilters.h"

void ChangeReminderInterval(Tdbhouse &db, int iid, const QString &days) {
    const QString field = QStringLiteral("tsjg");
    RequireText(days, QStringLiteral("提醒间隔不能为空！"), field);
    const double tsjg = EntryNumber(days, QStringLiteral("提醒间隔"), field, NumberSign::Unsigned);
    db.Exec(QStringLiteral("update fy_spxhhtsb set tsjg= :tsjg where iid= :iid "),
            {{"tsjg", tsjg}, {"iid", iid}});
}

TFormxgts::TFormxgts(int iid, const QString &spmc, double tsjg, QWidget *parent)
    : QDialog(parent), iid_(iid) {
    setObjectName(QStringLiteral("Formxgts"));
    setWindowTitle(QStringLiteral("修改天数"));
    this->spmc = new QLineEdit(spmc, this);
    this->spmc->setReadOnly(true);
    this->tsjg = new QLineEdit(FormatGeneral(tsjg), this);
    this->tsjg->setObjectName(QStringLiteral("tsjg"));
    InstallKeyFilter(this->tsjg, KeyFilter::UnsignedDecimalEsc);
    btnOk = DialogButton(QStringLiteral("确定"), this);
    btnBack = DialogButton(QStringLiteral("返回"), this);

    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("商品名称："), this), 0, 0);
    grid->addWidget(this->spmc, 0, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("提醒间隔："), this), 1, 0);
    grid->addWidget(this->tsjg, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("天"), this), 1, 2);
    grid->addLayout(ButtonRow({btnOk, btnBack}), 2, 0, 1, 3);
    setMinimumWidth(300);

    ChainEnter({this->tsjg}, [this] { Confirm(); });
    OnClick(btnOk, [this] { Confirm(); });
    connect(btnBack, &QPushButton::clicked, this, &QDialog::reject);
    this->tsjg->setFocus();
}

void TFormxgts::Confirm() {
    const auto change = [this] { ChangeReminderInterval(*dbhouse, iid_, tsjg->text()); };
    if (!RunEntry(change, {{QStringLiteral("tsjg"), tsjg}})) return;
    emit saved();
    accept();
}
