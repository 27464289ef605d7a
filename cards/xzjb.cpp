/*
 * Creates or updates a membership level in fy_zzszb. The dialog reads a level name, two discounts
 * and an optional points range. SaveLevel looks the name up and updates the matching row or
 * inserts a new one. After an update the dialog reports success and closes. After an insert it
 * stays open and cleared for the next level, and the saved signal fires in both cases.
 */
#include "cards/xzjb.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "core/convert.h"
#include "data/dbware.h"
#include "settlement/membercard.h"
#include "ui/entry.h"
#include "ui/keyfilters.h"
#include "ui/messages.h"

// Returns true when a row with this exact name was updated and false when one was inserted. It
// uses the shared qcx and qup queries, and both statements take the same parameter set.
bool SaveLevel(Tdbhouse &db, const Level &l) {
    const Params params = {
        {"fwzk", l.fwzk}, {"cpzk", l.cpzk}, {"jfstart", l.jfstart}, {"jfend", l.jfend}, {"jbmc", l.jbmc}};
    db.qcx.Open(QStringLiteral("select count(*) as expr1001 from fy_zzszb where jbmc= :jbmc"),
                {{"jbmc", l.jbmc}});
    if (db.qcx.AsInteger(QStringLiteral("expr1001")) > 0) {
        db.qup.ExecSQL(
            QStringLiteral("update fy_zzszb set fwzk= :fwzk,cpzk= :cpzk,jfstart= :jfstart,jfend= :jfend "
                           "where jbmc= :jbmc"),
            params);
        return true;
    }
    db.qup.ExecSQL(QStringLiteral("insert into fy_zzszb(jbmc,fwzk,cpzk,jfstart,jfend) "
                                  "values(:jbmc,:fwzk,:cpzk,:jfstart,:jfend)"),
                   params);
    return false;
}

TFormxzjb::TFormxzjb(QWidget *parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("会员级别设置"));
    auto edit = [this](const char *name, bool numeric) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromUtf8(name));
        if (numeric) InstallKeyFilter(e, KeyFilter::UnsignedDecimalEsc);
        return e;
    };
    jbmc = edit("jbmc", false);
    fwzk = edit("fwzk", true);
    cpzk = edit("cpzk", true);
    jfstart = edit("jfstart", true);
    jfend = edit("jfend", true);
    btnSave = DialogButton(QStringLiteral("保存"), this);
    btnBack = DialogButton(QStringLiteral("返回"), this);

    auto *grid = new QGridLayout(this);
    auto label = [](const char *text) { return new QLabel(QString::fromUtf8(text)); };
    grid->addWidget(label("会员卡级别"), 0, 0);
    grid->addWidget(jbmc, 0, 1, 1, 3);
    grid->addWidget(label("(修改时此内容不能修改)"), 0, 4);
    grid->addWidget(label("服务折扣"), 1, 0);
    grid->addWidget(fwzk, 1, 1, 1, 3);
    grid->addWidget(label("产品折扣"), 2, 0);
    grid->addWidget(cpzk, 2, 1, 1, 3);
    grid->addWidget(label("0.8为八折"), 2, 4);
    grid->addWidget(label("积分区间"), 3, 0);
    grid->addWidget(jfstart, 3, 1);
    grid->addWidget(label("至"), 3, 2);
    grid->addWidget(jfend, 3, 3);
    grid->addWidget(label("注：积分区间可不填写！"), 4, 1, 1, 4);
    grid->addLayout(ButtonRow({btnSave, btnBack}), 5, 0, 1, 5);

    ChainEnter({jbmc, fwzk, cpzk, jfstart, jfend}, [this] { OnSave(); });
    OnClick(btnSave, [this] { OnSave(); });
    connect(btnBack, &QPushButton::clicked, this, &QDialog::reject);
}

void TFormxzjb::Fill(const Level &l) {
    jbmc->setText(l.jbmc);
    fwzk->setText(FormatGeneral(l.fwzk));
    cpzk->setText(FormatGeneral(l.cpzk));
    jfstart->setText(FormatGeneral(l.jfstart));
    jfend->setText(FormatGeneral(l.jfend));
}

Level TFormxzjb::Read() {
    const struct {
        QLineEdit *edit;
        const char *empty;
    } required[] = {
        {jbmc, "会员卡级别不能为空！"}, {fwzk, "服务折扣不能为空！"}, {cpzk, "产品折扣不能为空！"}};
    // The name and both discounts are required, in that order. Reserved level names are refused
    // next.
    for (const auto &r : required)
        if (IsBlank(r.edit->text())) Refuse(r.edit, QString::fromUtf8(r.empty));
    if (IsReservedLevel(jbmc->text())) Refuse(jbmc, ReservedMessage());
    // Blank bounds become 0, which makes the points range optional. Both bounds share one label in
    // their refusals.
    for (QLineEdit *bound : {jfstart, jfend})
        if (IsBlank(bound->text())) bound->setText(QStringLiteral("0"));
    return {jbmc->text(), ReadNumber(fwzk, QStringLiteral("服务折扣"), NumberSign::Unsigned),
            ReadNumber(cpzk, QStringLiteral("产品折扣"), NumberSign::Unsigned),
            ReadNumber(jfstart, QStringLiteral("积分区间"), NumberSign::Unsigned),
            ReadNumber(jfend, QStringLiteral("积分区间"), NumberSign::Unsigned)};
}

void TFormxzjb::OnSave() {
    const bool updated = SaveLevel(*dbhouse, Read());
    Clear();
    emit saved();
    // Only an update shows a message and closes the dialog. An insert leaves it open, with the
    // focus back on the name box through Clear.
    if (updated) {
        ShowMessage(QStringLiteral("修改成功！"));
        accept();
    }
}

void TFormxzjb::Clear() {
    for (QLineEdit *e : {jbmc, fwzk, cpzk, jfstart, jfend}) e->clear();
    jbmc->setFocus();
}
