#include "staff/xzyg.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/pinyin.h"
#include "ui/entry.h"
#include "ui/messages.h"

SaveOutcome SaveEmployee(Tdbhouse &db, const EmployeeEntry &e) {
    RequireText(e.ygxm, QStringLiteral("员工姓名不能为空！"), QStringLiteral("ygxm"));
    const QString initials = IsBlank(e.pyzjh) ? PinyinInitials(e.ygxm) : e.pyzjh;
    const Params contact = {{"lxdh", e.lxdh}, {"lxdz", e.lxdz}, {"bzsm", e.bzsm}};
    Params insert = contact;
    insert.append({QStringLiteral("pyzjh"), initials});
    const SaveByNameStatements sql = {
        QStringLiteral("select count(*) as expr1001 from fy_ygb where ygxm= :ygxm "),
        QStringLiteral("update fy_ygb set lxdh= :lxdh,lxdz= :lxdz,bzsm= :bzsm where ygxm= :ygxm "),
        QStringLiteral(
            "insert into fy_ygb(ygxm,pyzjh,lxdh,lxdz,bzsm ) values(:ygxm,:pyzjh,:lxdh,:lxdz,:bzsm )")};
    return SaveByName(db, QStringLiteral("保存员工"), sql, QStringLiteral("ygxm"), e.ygxm, contact, insert);
}

TFormxzyg::TFormxzyg(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Formxzyg"));
    setWindowTitle(QStringLiteral("新增员工"));
    auto *frame = new QGroupBox(QStringLiteral("员工管理"), this);
    auto *grid = new QGridLayout(frame);
    const char *captions[] = {"员工姓名", "联系电话", "联系地址", "备注说明", "拼音助记符"};
    const char *names[] = {"ygxm", "lxdh", "lxdz", "bzsm", "pyzjh"};
    QLineEdit **boxes[] = {&ygxm, &lxdh, &lxdz, &bzsm, &pyzjh};
    for (int i = 0; i < 5; ++i) {
        *boxes[i] = new QLineEdit(frame);
        (*boxes[i])->setObjectName(QString::fromLatin1(names[i]));
        grid->addWidget(new QLabel(QString::fromUtf8(captions[i]), frame), i, 0);
        grid->addWidget(*boxes[i], i, 1);
    }
    grid->setColumnMinimumWidth(1, 220);
    btnSave = DialogButton(QStringLiteral("保存"), this);
    btnBack = DialogButton(QStringLiteral("返回"), this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(frame);
    layout->addLayout(ButtonRow({btnSave, btnBack}));

    FillInitialsOnLeave(ygxm, pyzjh);
    ChainEnter({ygxm, lxdh, lxdz, bzsm, pyzjh}, [this] { Save(); });
    OnClick(btnSave, [this] { Save(); });
    connect(btnBack, &QPushButton::clicked, this, &QDialog::reject);
    ygxm->setFocus();
}

void TFormxzyg::Fill(const EmployeeEntry &e) {
    ygxm->setText(e.ygxm);
    lxdh->setText(e.lxdh);
    lxdz->setText(e.lxdz);
    bzsm->setText(e.bzsm);
    pyzjh->setText(e.pyzjh);
}

void TFormxzyg::Save() {
    if (IsBlank(pyzjh->text())) pyzjh->setText(PinyinInitials(ygxm->text()));
    const EmployeeEntry entry = {ygxm->text(), lxdh->text(), lxdz->text(), bzsm->text(), pyzjh->text()};
    SaveOutcome outcome = SaveOutcome::Inserted;
    if (!RunEntry([&] { outcome = SaveEmployee(*dbhouse, entry); }, {{QStringLiteral("ygxm"), ygxm}})) return;
    if (outcome == SaveOutcome::Updated) {
        ShowMessage(QStringLiteral("修改成功！"));
        accept();
    }
    for (QLineEdit *e : {ygxm, lxdh, lxdz, bzsm, pyzjh}) e->clear();
    ygxm->setFocus();
    emit saved();
}
