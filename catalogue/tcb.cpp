/*
 * Keeps packages of services in one table, where a package is just the set of rows that share a
 * package name. The free functions build the statements and do the writes. The window binds a
 * names grid to qtc and an items grid to qtcmx, and the items grid always shows the rows of the
 * current name. Saving adds one item and keeps the package name in its box, so several items of
 * one package can be typed in a row. After each change the names are reloaded before the items,
 * because the items are read from whichever name is current.
 */
#include "catalogue/tcb.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include "catalogue/csxm.h"
#include "ui/entry.h"
#include "ui/grid.h"
#include "ui/keyfilters.h"
#include "ui/messages.h"

ListStatement PackageNames() {
    // distinct yields one row per package name, however many items the package has.
    return {QStringLiteral("select distinct tcmc from fy_tcb order by tcmc "), {}};
}

ListStatement PackageItems(const QString &tcmc) {
    return {QStringLiteral("select * from fy_tcb where tcmc= :tcmc "), {{"tcmc", tcmc}}};
}

void AddPackageItem(Tdbhouse &db, const PackageItemEntry &e) {
    // All four boxes are checked for text before either number is parsed. The first empty box is
    // reported in the order name, service, count, amount. The last argument is the key Save maps
    // to its box.
    RequireText(e.tcmc, QStringLiteral("套餐名称不能为空！"), QStringLiteral("tcmc"));
    RequireText(e.fwxm, QStringLiteral("服务项目名称不能为空！"), QStringLiteral("fwxm"));
    RequireText(e.kycs, QStringLiteral("可用次数不能为空！"), QStringLiteral("kycs"));
    RequireText(e.jfje, QStringLiteral("金额不能为空！"), QStringLiteral("jfje"));
    const double kycs =
        EntryNumber(e.kycs, QStringLiteral("可用次数"), QStringLiteral("kycs"), NumberSign::Unsigned);
    const double jfje =
        EntryNumber(e.jfje, QStringLiteral("金额"), QStringLiteral("jfje"), NumberSign::Unsigned);
    // The count and amount are stored as the parsed numbers, not as the typed text.
    db.Exec(QStringLiteral("insert into fy_tcb(tcmc,fwxm,kycs,jfje)  values(:tcmc,:fwxm,:kycs,:jfje)"),
            {{"tcmc", e.tcmc}, {"fwxm", e.fwxm}, {"kycs", kycs}, {"jfje", jfje}});
}

void DeletePackage(Tdbhouse &db, const QString &tcmc) {
    // Deleting every row with this name removes the whole package.
    db.Exec(QStringLiteral("delete from fy_tcb where tcmc= :tcmc "), {{"tcmc", tcmc}});
}

void DeletePackageItem(Tdbhouse &db, const QString &tcmc, const QString &fwxm) {
    db.Exec(QStringLiteral("delete from fy_tcb where tcmc= :tcmc and fwxm= :fwxm "),
            {{"tcmc", tcmc}, {"fwxm", fwxm}});
}

TFormtcb::TFormtcb(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Formtcb"));
    setWindowTitle(QStringLiteral("套餐设置"));
    gridNames = new QTableView(this);
    gridNames->setObjectName(QStringLiteral("gridNames"));
    BindGrid(gridNames, dbhouse->qtc, {{QStringLiteral("tcmc"), QStringLiteral("套餐名称"), 180}}, false);
    gridItems = new QTableView(this);
    gridItems->setObjectName(QStringLiteral("gridItems"));
    BindGrid(gridItems, dbhouse->qtcmx,
             {{QStringLiteral("tcmc"), QStringLiteral("套餐名称"), 140},
              {QStringLiteral("fwxm"), QStringLiteral("服务项目名称"), 160},
              {QStringLiteral("kycs"), QStringLiteral("可用次数"), 80},
              {QStringLiteral("jfje"), QStringLiteral("金额"), 80}},
             false);
    btnDeletePackage = new QPushButton(QStringLiteral("删除套餐"), this);
    btnDeleteItem = new QPushButton(QStringLiteral("删除一条明细"), this);

    auto *layout = new QGridLayout(this);
    // The entry panel spans both columns. Below it the names take 2 parts of the width and the
    // items 5.
    layout->addWidget(BuildEntry(), 0, 0, 1, 2);
    layout->addWidget(GridGroup(QStringLiteral("套餐名称"), {btnDeletePackage}, gridNames, this), 1, 0);
    layout->addWidget(GridGroup(QStringLiteral("套餐明细"), {btnDeleteItem}, gridItems, this), 1, 1);
    layout->setColumnStretch(0, 2);
    layout->setColumnStretch(1, 5);
    layout->setRowStretch(1, 1);

    // Clicking a name loads that package's items.
    connect(gridNames, &QTableView::clicked, this, [this] { RunEntry([this] { ShowItemsOfCurrent(); }); });
    OnClick(btnDeletePackage, [this] { DeletePackage(); });
    OnClick(btnDeleteItem, [this] { DeleteItem(); });
    // Names are loaded first, so that ShowItemsOfCurrent reads the current name, or closes the
    // item query when there is none.
    LoadNames();
    ShowItemsOfCurrent();
    resize(900, 560);
}

TFormtcb::~TFormtcb() {
    dbhouse->qtc.Close();
    dbhouse->qtcmx.Close();
}

QWidget *TFormtcb::BuildEntry() {
    auto *panel = new QGroupBox(this);
    auto edit = [panel](const char *name) {
        auto *e = new QLineEdit(panel);
        e->setObjectName(QString::fromLatin1(name));
        return e;
    };
    tcmc = edit("tcmc");
    fwxm = edit("fwxm");
    kycs = edit("kycs");
    jfje = edit("jfje");
    // Only unsigned decimal input is let into the count and amount boxes.
    for (QLineEdit *e : {kycs, jfje}) InstallKeyFilter(e, KeyFilter::UnsignedDecimal);
    btnPick = new QPushButton(QStringLiteral(">>>"), panel);
    btnPick->setFixedWidth(36);
    btnPick->setAutoDefault(false);
    // Hidden at start; the focus handler below shows it.
    btnPick->hide();
    btnSave = new QPushButton(QStringLiteral("保存"), panel);
    btnBack = new QPushButton(QStringLiteral("返回"), panel);

    auto *row = new QHBoxLayout(panel);
    row->addWidget(new QLabel(QStringLiteral("套餐名称"), panel));
    row->addWidget(tcmc);
    row->addWidget(new QLabel(QStringLiteral("服务项目名称"), panel));
    row->addWidget(fwxm);
    row->addWidget(btnPick);
    row->addWidget(new QLabel(QStringLiteral("可用次数"), panel));
    row->addWidget(kycs);
    row->addWidget(new QLabel(QStringLiteral("金额"), panel));
    row->addWidget(jfje);
    row->addWidget(btnSave);
    row->addWidget(btnBack);

    // The picker button belongs to the service box: it is there only while that box (or the
    // button itself) has the focus.
    // The pointers are copied: focus moves while the window is being destroyed, after its own
    // members are gone (the button, the connection's receiver, lives until the connection ends).
    connect(qApp, &QApplication::focusChanged, btnPick,
            [pick = btnPick, box = fwxm](QWidget *, QWidget *now) {
                // now is null when the focus leaves the application, which also hides the button.
                pick->setVisible(now == box || now == pick);
            });
    OnClick(btnPick, [this] { PickService(); });
    ChainEnter({tcmc, fwxm, kycs, jfje}, [this] { Save(); });
    OnClick(btnSave, [this] { Save(); });
    // Back closes the whole window, not only the entry panel.
    connect(btnBack, &QPushButton::clicked, this, &QWidget::close);
    return panel;
}

void TFormtcb::LoadNames() {
    const ListStatement s = PackageNames();
    dbhouse->qtc.Open(s.sql, s.params);
}

void TFormtcb::ShowItemsOfCurrent() {
    // With no current name, the item query is closed rather than opened without a package to
    // match.
    if (CurrentRow(gridNames) < 0) {
        dbhouse->qtcmx.Close();
        return;
    }
    const ListStatement s = PackageItems(CurrentValue(gridNames, QStringLiteral("tcmc")).toString());
    dbhouse->qtcmx.Open(s.sql, s.params);
}

void TFormtcb::PickService() {
    TFormcsxm picker(this);
    picker.exec();
    // The picker's Service() is read after it closes, however it was closed, and it replaces the
    // box's text.
    fwxm->setText(picker.Service());
}

void TFormtcb::Save() {
    const PackageItemEntry entry = {tcmc->text(), fwxm->text(), kycs->text(), jfje->text()};
    // The keys match the names that AddPackageItem passes with its refusals, so a refusal can
    // point at its box.
    const QHash<QString, QWidget *> boxes = {{"tcmc", tcmc}, {"fwxm", fwxm}, {"kycs", kycs}, {"jfje", jfje}};
    // On a refusal nothing is reloaded and the typed text stays in the boxes.
    if (!RunEntry([&] { AddPackageItem(*dbhouse, entry); }, boxes)) return;
    LoadNames();
    ShowItemsOfCurrent();
    // The package name is kept so the next item joins the same package, and the focus returns to
    // the service box.
    for (QLineEdit *e : {fwxm, kycs, jfje}) e->clear();
    fwxm->setFocus();
}

void TFormtcb::DeletePackage() {
    if (CurrentRow(gridNames) < 0) return;
    const QString name = CurrentValue(gridNames, QStringLiteral("tcmc")).toString();
    // The prompt names the package, whose rows are all deleted.
    if (!AskDestructive(QStringLiteral("您确定要删除套餐名称为：") + name + QStringLiteral("的记录吗？")))
        return;
    ::DeletePackage(*dbhouse, name);
    LoadNames();
    ShowItemsOfCurrent();
}

void TFormtcb::DeleteItem() {
    if (CurrentRow(gridItems) < 0) return;
    // The package name is taken from the item row itself, not from the names grid.
    const QString package = CurrentValue(gridItems, QStringLiteral("tcmc")).toString();
    const QString service = CurrentValue(gridItems, QStringLiteral("fwxm")).toString();
    if (!AskDestructive(QStringLiteral("您确定要删除服务项目名称为：") + service +
                        QStringLiteral("的记录吗？")))
        return;
    DeletePackageItem(*dbhouse, package, service);
    // Only the item query is reopened; the names grid is not reloaded.
    dbhouse->qtcmx.Open();
}
