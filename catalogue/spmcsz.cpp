#include "catalogue/spmcsz.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "core/convert.h"
#include "core/pinyin.h"
#include "data/dbware.h"
#include "data/ledger.h"
#include "ui/entry.h"
#include "ui/keyfilters.h"
#include "ui/messages.h"

namespace {
const QString kByAmount = QStringLiteral("按金额提成");

void RequireProductFields(const ProductEntry &e) {
    RequireText(e.sslb, QStringLiteral("所属类别不能为空！"), QStringLiteral("sslb"));
    RequireText(e.spmc, QStringLiteral("商品名称不能为空！"), QStringLiteral("spmc"));
    RequireText(e.spdw, QStringLiteral("商品单位不能为空！"), QStringLiteral("spdw"));
}

void RequireYesNo(const QString &sfcykc) {
    RequireText(sfcykc, QStringLiteral("是否参与库存不能为空！"), QStringLiteral("sfcykc"));
    if (sfcykc != QStringLiteral("是") && sfcykc != QStringLiteral("否"))
        throw EntryError(QStringLiteral("是否参与库存只能填写“是”、“否”！"), QStringLiteral("sfcykc"));
}
}  // namespace

SaveOutcome SaveProduct(Tdbhouse &db, const ProductEntry &e) {
    RequireProductFields(e);
    RequireYesNo(e.sfcykc);
    // Sales may take stock below zero; such a product must still be editable, so the stock shown
    // is saved back with its sign (the box itself takes no typed or pasted "-").
    const double spsl = RoundTo(
        3, EntryNumber(e.spsl, QStringLiteral("库存数量"), QStringLiteral("spsl"), NumberSign::Signed, 1));
    const double xsdj =
        EntryNumber(e.xsdj, QStringLiteral("预售单价"), QStringLiteral("xsdj"), NumberSign::Unsigned);
    const double jhdj =
        EntryNumber(e.jhdj, QStringLiteral("进货单价"), QStringLiteral("jhdj"), NumberSign::Unsigned);
    // The commission value is reset before every save, so both commission numbers end up 0.
    const Params fields = {{"sslb", e.sslb}, {"spdw", e.spdw},    {"xsdj", xsdj},
                           {"jhdj", jhdj},   {"spsl", spsl},      {"tcfs", e.tcfs},
                           {"tcl", 0.0},     {"tcje", 0.0},       {"sfcyjf", QStringLiteral("是")},
                           {"bzsm", e.bzsm}, {"sfcykc", e.sfcykc}};
    Params insert = fields;
    insert << std::pair<QString, QVariant>{"pyzjh", PinyinInitials(e.spmc)}
           << std::pair<QString, QVariant>{"zzdz", 0.0};
    const SaveByNameStatements sql = {
        QStringLiteral("select count(*) as expr1001 from fy_spmcszb where spmc= :spmc "),
        QStringLiteral("update fy_spmcszb set sslb= :sslb,spdw= :spdw,xsdj= :xsdj,jhdj= :jhdj,spsl= :spsl,"
                       "tcfs= :tcfs,tcl= :tcl,tcje= :tcje,sfcyjf= :sfcyjf,bzsm= :bzsm,sfcykc= :sfcykc "
                       " where spmc= :spmc "),
        QStringLiteral(
            "insert into fy_spmcszb(sslb,spmc,pyzjh,spdw,xsdj,jhdj,spsl,zzdz,tcfs,tcl,tcje,sfcyjf,bzsm,"
            "sfcykc) values(:sslb,:spmc,:pyzjh,:spdw,:xsdj,:jhdj,:spsl,:zzdz,:tcfs,:tcl,:tcje,:sfcyjf,"
            ":bzsm,:sfcykc)")};
    // The stock typed is the product's new opening for the audit.
    Transaction t(db, QStringLiteral("保存商品"));
    const SaveOutcome saved =
        SaveByName(db, QStringLiteral("保存商品"), sql, QStringLiteral("spmc"), e.spmc, fields, insert);
    WriteStockOpenings(db, QStringLiteral("修改商品"), e.spmc);
    t.commit();
    return saved;
}

TFormspmcsz::TFormspmcsz(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Formspmcsz"));
    setWindowTitle(QStringLiteral("商品名称设置"));
    auto edit = [this](const char *name) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        return e;
    };
    sslb = new QComboBox(this);
    sslb->setObjectName(QStringLiteral("sslb"));
    sslb->setEditable(true);
    sslb->setInsertPolicy(QComboBox::NoInsert);
    spmc = edit("spmc");
    spdw = edit("spdw");
    xsdj = edit("xsdj");
    jhdj = edit("jhdj");
    spsl = edit("spsl");
    sfcykc = new QComboBox(this);
    sfcykc->setObjectName(QStringLiteral("sfcykc"));
    sfcykc->setEditable(true);
    sfcykc->setInsertPolicy(QComboBox::NoInsert);
    sfcykc->addItems({QStringLiteral("是"), QStringLiteral("否")});
    bzsm = edit("bzsm");
    for (QLineEdit *e : {xsdj, jhdj, spsl}) InstallKeyFilter(e, KeyFilter::UnsignedDecimal);

    auto *commission = new QGroupBox(QStringLiteral("员工提成设置"), this);
    commission->hide();
    tcfs = new QComboBox(commission);
    tcfs->setObjectName(QStringLiteral("tcfs"));
    tcfs->setEditable(true);
    tcfs->addItems({QStringLiteral("无提成"), QStringLiteral("按比例提成"), kByAmount});
    tcValue = new QLineEdit(commission);
    tcValue->setObjectName(QStringLiteral("tcValue"));
    InstallKeyFilter(tcValue, KeyFilter::UnsignedDecimal);
    tcValueLabel = new QLabel(commission);
    tcValueUnit = new QLabel(commission);
    sfcyjf = new QLineEdit(commission);
    auto *hidden = new QHBoxLayout(commission);
    hidden->addWidget(new QLabel(QStringLiteral("提成方式"), commission));
    hidden->addWidget(tcfs);
    hidden->addWidget(tcValueLabel);
    hidden->addWidget(tcValue);
    hidden->addWidget(tcValueUnit);
    ShowCommissionAs(QString());

    btnSave = DialogButton(QStringLiteral("保存"), this);
    btnBack = DialogButton(QStringLiteral("返回"), this);

    auto *grid = new QGridLayout(this);
    int row = 0;
    auto add = [&](const char *caption, QWidget *box, const QString &hint = {}) {
        grid->addWidget(new QLabel(QString::fromUtf8(caption), this), row, 0);
        grid->addWidget(box, row, 1);
        if (!hint.isEmpty()) grid->addWidget(new QLabel(hint, this), row, 2);
        ++row;
    };
    add("所属类别", sslb);
    add("商品名称", spmc, QStringLiteral("(修改时此内容不能修改)"));
    add("商品单位", spdw);
    add("预售单价", xsdj);
    add("进货单价", jhdj, QStringLiteral("没有进货单价就填“0”"));
    add("库存数量", spsl);
    add("是否参与库存管理", sfcykc);
    add("备注说明", bzsm);
    auto *hint1 = new QLabel(
        QStringLiteral("提示：所属类别是“服务类”时，预售单价、进货单价和库存数量可以不填。"), this);
    auto *hint2 = new QLabel(QStringLiteral("计次项目则上面所属类别是“服务类”!"), this);
    for (QLabel *h : {hint1, hint2}) h->setStyleSheet(QStringLiteral("color: #b00000;"));
    grid->addWidget(hint1, row++, 0, 1, 3);
    grid->addWidget(hint2, row++, 0, 1, 3);
    grid->addWidget(commission, row++, 0, 1, 3);
    grid->addLayout(ButtonRow({btnSave, btnBack}), row, 0, 1, 3);
    grid->setColumnMinimumWidth(1, 200);

    ChainEnter({sslb, spmc, spdw, xsdj, jhdj, spsl, sfcykc, bzsm}, [this] { Save(); });
    OnClick(btnSave, [this] { Save(); });
    connect(btnBack, &QPushButton::clicked, this, &QDialog::reject);
    LoadCategories();
    Clear();
}

void TFormspmcsz::LoadCategories() {
    TQuery &q = dbhouse->qcx;
    q.Open(QStringLiteral("select * from fy_splbszb order by iid "));
    sslb->clear();
    for (q.First(); !q.Eof(); q.Next()) sslb->addItem(q.AsString(QStringLiteral("lbmc")));
    q.Close();
}

void TFormspmcsz::ShowCommissionAs(const QString &mode) {
    const bool amount = mode == kByAmount;
    tcValueLabel->setText(amount ? QStringLiteral("提成金额") : QStringLiteral("提成比例"));
    tcValueUnit->setText(amount ? QStringLiteral("元") : QStringLiteral("%"));
}

void TFormspmcsz::Clear() {
    for (QLineEdit *e : {spmc, spdw, xsdj, jhdj, spsl, bzsm, tcValue}) e->clear();
    sslb->setEditText(QString());
    tcfs->setEditText(QString());
    sfcykc->setEditText(QStringLiteral("是"));
    sfcyjf->setText(QStringLiteral("是"));
}

void TFormspmcsz::Fill(const TQuery &q) {
    auto text = [&q](const char *field) { return q.AsString(QString::fromLatin1(field)); };
    auto number = [&q](const char *field) { return FormatGeneral(q.AsFloat(QString::fromLatin1(field))); };
    sslb->setEditText(text("sslb"));
    tcfs->setEditText(text("tcfs"));
    spdw->setText(text("spdw"));
    xsdj->setText(number("xsdj"));
    spsl->setText(number("spsl"));
    const bool amount = text("tcfs") == kByAmount;
    ShowCommissionAs(text("tcfs"));
    tcValue->setText(number(amount ? "tcje" : "tcl"));
    jhdj->setText(number("jhdj"));
    spmc->setText(text("spmc"));
    bzsm->setText(text("bzsm"));
    sfcyjf->setText(text("sfcyjf"));
    sfcykc->setEditText(text("sfcykc"));
}

ProductEntry TFormspmcsz::Entry() const {
    return {sslb->currentText(), spmc->text(),          spdw->text(), xsdj->text(),       jhdj->text(),
            spsl->text(),        sfcykc->currentText(), bzsm->text(), tcfs->currentText()};
}

void TFormspmcsz::Save() {
    sfcyjf->setText(QStringLiteral("是"));
    tcValue->setText(QStringLiteral("0"));
    const QHash<QString, QWidget *> boxes = {{"sslb", sslb},    {"spmc", spmc}, {"spdw", spdw},
                                             {"xsdj", xsdj},    {"jhdj", jhdj}, {"spsl", spsl},
                                             {"sfcykc", sfcykc}};
    const ProductEntry entry = Entry();
    SaveOutcome outcome = SaveOutcome::Inserted;
    const auto save = [&] {
        try {
            outcome = SaveProduct(*dbhouse, entry);
        } catch (const SaveByNameError &failed) {
            // The shop knows a failed product write by these two texts; the boxes keep their text.
            throw EntryError(failed.attempted == SaveOutcome::Updated ? QStringLiteral("数据修改失败！")
                                                                      : QStringLiteral("数据保存失败！"),
                             QString());
        }
    };
    if (!RunEntry(save, boxes)) return;
    emit saved();
    if (outcome == SaveOutcome::Updated) {
        ShowMessage(QStringLiteral("修改保存成功！"));
        accept();
        return;
    }
    const QString tracked = sfcykc->currentText();
    Clear();
    sfcykc->setEditText(tracked);
    sslb->setFocus();
}
