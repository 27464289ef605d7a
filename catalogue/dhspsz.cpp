#include "catalogue/dhspsz.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "core/convert.h"
#include "ui/entry.h"
#include "ui/keyfilters.h"
#include "ui/messages.h"

SaveOutcome SaveRedemptionGoods(Tdbhouse &db, const RedemptionEntry &e) {
    RequireText(e.spmc, QStringLiteral("商品名称不能为空！"), QStringLiteral("spmc"));
    RequireText(e.kcsl, QStringLiteral("库存数量不能为空！"), QStringLiteral("kcsl"));
    RequireText(e.dhjf, QStringLiteral("兑换积分不能为空！"), QStringLiteral("dhjf"));
    const Params values = {{"kcsl", EntryNumber(e.kcsl, QStringLiteral("库存数量"), QStringLiteral("kcsl"),
                                                NumberSign::Unsigned)},
                           {"dhjf", EntryNumber(e.dhjf, QStringLiteral("兑换积分"), QStringLiteral("dhjf"),
                                                NumberSign::Unsigned)},
                           {"pyzjh", e.pyzjh}};
    const SaveByNameStatements sql = {
        QStringLiteral("select count(*) as expr1001 from fy_dhspszb where spmc= :spmc "),
        QStringLiteral("update fy_dhspszb set kcsl= :kcsl,dhjf= :dhjf,pyzjh= :pyzjh where spmc= :spmc "),
        QStringLiteral("insert into fy_dhspszb(spmc,kcsl,dhjf,pyzjh) values(:spmc,:kcsl,:dhjf,:pyzjh )")};
    return SaveByName(db, QStringLiteral("保存兑换商品"), sql, QStringLiteral("spmc"), e.spmc, values,
                      values);
}

TFormdhspsz::TFormdhspsz(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Formdhspsz"));
    setWindowTitle(QStringLiteral("商品设置"));
    auto edit = [this](const char *name) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        return e;
    };
    spmc = edit("spmc");
    kcsl = edit("kcsl");
    dhjf = edit("dhjf");
    pyzjh = edit("pyzjh");
    for (QLineEdit *e : {kcsl, dhjf}) InstallKeyFilter(e, KeyFilter::UnsignedDecimalEsc);
    btnSave = DialogButton(QStringLiteral("保存"), this);
    btnBack = DialogButton(QStringLiteral("返回"), this);

    auto *grid = new QGridLayout(this);
    const char *captions[] = {"商品名称", "库存数量", "兑换积分", "拼音助记符"};
    QLineEdit *boxes[] = {spmc, kcsl, dhjf, pyzjh};
    for (int i = 0; i < 4; ++i) {
        grid->addWidget(new QLabel(QString::fromUtf8(captions[i]), this), i, 0);
        grid->addWidget(boxes[i], i, 1);
    }
    grid->addWidget(new QLabel(QStringLiteral("(修改时此内容不能修改)"), this), 0, 2);
    grid->addLayout(ButtonRow({btnSave, btnBack}), 4, 0, 1, 3);
    grid->setColumnMinimumWidth(1, 180);

    FillInitialsOnLeave(spmc, pyzjh);
    ChainEnter({spmc, kcsl, dhjf, pyzjh}, [this] { Save(); });
    OnClick(btnSave, [this] { Save(); });
    connect(btnBack, &QPushButton::clicked, this, &QDialog::reject);
    spmc->setFocus();
}

void TFormdhspsz::Fill(const QString &name, double quantity, double points, const QString &initials) {
    spmc->setText(name);
    kcsl->setText(FormatGeneral(quantity));
    dhjf->setText(FormatGeneral(points));
    pyzjh->setText(initials);
}

void TFormdhspsz::Save() {
    const RedemptionEntry entry = {spmc->text(), kcsl->text(), dhjf->text(), pyzjh->text()};
    SaveOutcome outcome = SaveOutcome::Inserted;
    const QHash<QString, QWidget *> boxes = {{"spmc", spmc}, {"kcsl", kcsl}, {"dhjf", dhjf}};
    if (!RunEntry([&] { outcome = SaveRedemptionGoods(*dbhouse, entry); }, boxes)) return;
    if (outcome == SaveOutcome::Updated) ShowMessage(QStringLiteral("修改成功"));
    for (QLineEdit *e : {spmc, kcsl, dhjf, pyzjh}) e->clear();
    emit saved();
    spmc->setFocus();
}
