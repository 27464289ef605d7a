#include "catalogue/splbsz.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "ui/entry.h"
#include "ui/records.h"

QString ServiceCategory() {
    return QStringLiteral("服务类");
}

void AddCategory(Tdbhouse &db, const QString &lbmc) {
    RequireText(lbmc, QStringLiteral("类别名称不能为空！"), QStringLiteral("lbmc"));
    Transaction t(db, QStringLiteral("添加商品类别"));
    if (NameExists(db, QStringLiteral("select count(*) as expr1001 from fy_splbszb where lbmc= :lbmc "),
                   QStringLiteral("lbmc"), lbmc))
        throw EntryError(QStringLiteral("存在相同记录！"), QStringLiteral("lbmc"));
    db.Exec(QStringLiteral("insert into fy_splbszb(lbmc) values(:lbmc)"), {{"lbmc", lbmc}});
    t.commit();
}

void DeleteCategory(Tdbhouse &db, const QString &lbmc) {
    db.Exec(QStringLiteral("delete from fy_splbszb where lbmc= :lbmc "), {{"lbmc", lbmc}});
}

TFormsplbsz::TFormsplbsz(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Formsplbsz"));
    setWindowTitle(QStringLiteral("商品类别设置"));
    lbmc = new QLineEdit(this);
    lbmc->setObjectName(QStringLiteral("lbmc"));
    btnSave = DialogButton(QStringLiteral("保存"), this);
    btnBack = DialogButton(QStringLiteral("返回"), this);

    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("类别名称"), this), 0, 0);
    grid->addWidget(lbmc, 0, 1);
    grid->addLayout(ButtonRow({btnSave, btnBack}), 1, 0, 1, 2);
    setMinimumWidth(320);

    ChainEnter({lbmc}, [this] { Save(); });
    OnClick(btnSave, [this] { Save(); });
    connect(btnBack, &QPushButton::clicked, this, &QDialog::reject);
    lbmc->setFocus();
}

void TFormsplbsz::Save() {
    const bool added =
        RunEntry([this] { AddCategory(*dbhouse, lbmc->text()); }, {{QStringLiteral("lbmc"), lbmc}});
    if (!added) return;
    lbmc->clear();
    lbmc->setFocus();
    emit saved();
}
