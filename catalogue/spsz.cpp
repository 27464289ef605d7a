/*
 * Builds the product information window from four grids, each bound to one shared query of the
 * global dbhouse: categories, redemption goods, products and reminder intervals. Buttons either
 * open the matching dialog or delete the grid's current row after a confirmation. Each change
 * reopens the query behind its grid so that the grid shows the new rows. The product grid's rows
 * come from a ListStatement chosen by the category box and the search text. The destructor closes
 * the four queries the window bound.
 */
#include "catalogue/spsz.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "catalogue/dhspsz.h"
#include "catalogue/spjth.h"
#include "catalogue/splbsz.h"
#include "catalogue/spmcsz.h"
#include "catalogue/spxhhts.h"
#include "catalogue/xgts.h"
#include "ui/entry.h"
#include "ui/grid.h"
#include "ui/messages.h"
#include "ui/records.h"

namespace {
// The category entry that stands for no filter. ProductListStatement compares the category against
// it, and Search selects it when the category box has no current choice.
const QString kAll = QStringLiteral("所有");

// Callers pass Chinese captions as plain literals, so the bytes are decoded as UTF-8 rather than
// Latin-1.
QPushButton *Button(const char *caption, QWidget *parent) {
    return new QPushButton(QString::fromUtf8(caption), parent);
}

// The buttons of a list act on the current row; an empty list ignores them.
bool HasCurrentRow(QTableView *grid) {
    // Any negative index from CurrentRow counts as having no row to act on.
    return CurrentRow(grid) >= 0;
}
}  // namespace

// Picks one of four statements from two tests: whether the category is kAll and whether the search
// is empty. Example: category "A" with search "zs" gives the last statement, binding sslb to "A"
// and both patterns to "%zs%". A row then matches when it is in A and either its initials or its
// name contains zs.
ListStatement ProductListStatement(const QString &category, const QString &search) {
    const bool all = category == kAll;
    if (search.isEmpty()) {
        if (all) return {QStringLiteral("select * from fy_spmcszb   order by iid"), {}};
        return {QStringLiteral("select * from fy_spmcszb where sslb= :sslb order by iid"),
                {{"sslb", category}}};
    }
    // The search text goes through LikeLiteral before it is wrapped in %, and each like clause
    // below names backslash as its escape character.
    const QString pattern = QLatin1Char('%') + LikeLiteral(search) + QLatin1Char('%');
    // When every category is listed, only the two patterns are bound and there is no sslb
    // condition.
    if (all)
        return {QStringLiteral("select * from fy_spmcszb where pyzjh like :pyzjh escape '\\' or spmc like "
                               ":spmc escape '\\' order by iid"),
                {{"pyzjh", pattern}, {"spmc", pattern}}};
    // The parentheses keep the or inside the category test; without them a name match from any
    // other category would also be listed.
    return {QStringLiteral("select * from fy_spmcszb where (sslb= :sslb) and (pyzjh like :pyzjh escape '\\' "
                           "or spmc like :spmc escape '\\') "
                           "order by iid"),
            {{"sslb", category}, {"pyzjh", pattern}, {"spmc", pattern}}};
}

// The match is by name, not by iid, so every row carrying this name is removed, not only the one
// selected.
void DeleteProduct(Tdbhouse &db, const QString &spmc) {
    db.Exec(QStringLiteral("delete from fy_spmcszb where spmc= :spmc "), {{"spmc", spmc}});
}

TFormspsz::TFormspsz(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Formspsz"));
    setWindowTitle(QStringLiteral("商品信息设置"));
    auto *layout = new QGridLayout(this);
    // Categories and redemption goods share the narrower left column (3 of 10 parts), and products
    // and reminders share the right. The top row gets 3 of 5 parts of the height.
    layout->addWidget(BuildCategories(), 0, 0);
    layout->addWidget(BuildRedemption(), 1, 0);
    layout->addWidget(BuildProducts(), 0, 1);
    layout->addWidget(BuildReminders(), 1, 1);
    layout->setColumnStretch(0, 3);
    layout->setColumnStretch(1, 7);
    layout->setRowStretch(0, 3);
    layout->setRowStretch(1, 2);

    // The category query must be open before the loop below reads its rows into the filter box.
    LoadCategories();
    // kAll goes first, then one entry per category row, in the iid order of the category query.
    cbCategory->addItem(kAll);
    for (int row = 0; row < dbhouse->qsplb.RecordCount(); ++row)
        cbCategory->addItem(dbhouse->qsplb.Value(row, QStringLiteral("lbmc")).toString());
    // Index -1 leaves the box blank at start, which Search detects and replaces with kAll.
    cbCategory->setCurrentIndex(-1);
    // The first product load ignores the filter and lists every product.
    RefreshAll();
    LoadReminders();
    LoadRedemption();
    resize(1100, 640);
}

TFormspsz::~TFormspsz() {
    // Closes each query the four grids were bound to.
    for (TQuery *q : {&dbhouse->qsplb, &dbhouse->qspmcsz, &dbhouse->qdhspsz, &dbhouse->qhts}) q->Close();
}

QWidget *TFormspsz::BuildCategories() {
    gridCategories = new QTableView(this);
    gridCategories->setObjectName(QStringLiteral("gridCategories"));
    BindGrid(gridCategories, dbhouse->qsplb, {{QStringLiteral("lbmc"), QStringLiteral("类别名称"), 150}});
    btnAddCategory = Button("添加", this);
    btnDeleteCategory = Button("删除", this);
    OnClick(btnAddCategory, [this] { AddCategory(); });
    OnClick(btnDeleteCategory, [this] { DeleteCategory(); });
    return GridGroup(QStringLiteral("商品类别设置"), {btnAddCategory, btnDeleteCategory}, gridCategories,
                     this);
}

QWidget *TFormspsz::BuildRedemption() {
    gridRedemption = new QTableView(this);
    gridRedemption->setObjectName(QStringLiteral("gridRedemption"));
    BindGrid(gridRedemption, dbhouse->qdhspsz,
             {{QStringLiteral("spmc"), QStringLiteral("商品名称"), 90},
              {QStringLiteral("kcsl"), QStringLiteral("库存数量"), 58},
              {QStringLiteral("dhjf"), QStringLiteral("兑换积分"), 58},
              {QStringLiteral("pyzjh"), QStringLiteral("拼音助记符"), 66}});
    btnAddRedemption = Button("添加", this);
    btnModifyRedemption = Button("修改", this);
    btnDeleteRedemption = Button("删除", this);
    OnClick(btnAddRedemption, [this] { AddRedemption(); });
    OnClick(btnModifyRedemption, [this] { ModifyRedemption(); });
    OnClick(btnDeleteRedemption, [this] { DeleteRedemption(); });
    return GridGroup(QStringLiteral("兑换商品设置"),
                     {btnAddRedemption, btnModifyRedemption, btnDeleteRedemption}, gridRedemption, this);
}

QWidget *TFormspsz::BuildProducts() {
    gridProducts = new QTableView(this);
    gridProducts->setObjectName(QStringLiteral("gridProducts"));
    // The commission columns stay out of sight: no screen sets them.
    BindGrid(gridProducts, dbhouse->qspmcsz,
             {{QStringLiteral("spmc"), QStringLiteral("商品名称"), 150},
              {QStringLiteral("spdw"), QStringLiteral("单位"), 50},
              {QStringLiteral("xsdj"), QStringLiteral("预售单价"), 70},
              {QStringLiteral("jhdj"), QStringLiteral("进货单价"), 70},
              {QStringLiteral("spsl"), QStringLiteral("数量"), 60},
              {QStringLiteral("sslb"), QStringLiteral("所属类别"), 90},
              {QStringLiteral("sfcykc"), QStringLiteral("是否参与库存"), 90},
              {QStringLiteral("bzsm"), QStringLiteral("备注说明"), 160}});
    cbCategory = new QComboBox(this);
    cbCategory->setObjectName(QStringLiteral("cbCategory"));
    cbCategory->setMinimumWidth(110);
    edSearch = new QLineEdit(this);
    edSearch->setMaxLength(kSearchTextLength);
    edSearch->setObjectName(QStringLiteral("edSearch"));
    edSearch->setMinimumWidth(120);
    btnAddProduct = Button("添加", this);
    btnModifyProduct = Button("修改", this);
    btnDeleteProduct = Button("删除", this);
    btnStock = Button("商品进退货", this);
    btnRefresh = Button("刷新全部", this);
    // activated is emitted only when the user picks an entry, not when setCurrentIndex is called,
    // so Search's own selection of kAll does not start a second load.
    connect(cbCategory, &QComboBox::activated, this, [this] { RunEntry([this] { FilterByCategory(); }); });
    // textChanged fires on every keystroke and also on programmatic changes to the text, so each
    // one reruns the search.
    connect(edSearch, &QLineEdit::textChanged, this, [this] { RunEntry([this] { Search(); }); });
    OnClick(btnAddProduct, [this] { AddProduct(); });
    OnClick(btnModifyProduct, [this] { ModifyProduct(); });
    OnClick(btnDeleteProduct, [this] { DeleteProduct(); });
    OnClick(btnStock, [this] { BookStock(); });
    OnClick(btnRefresh, [this] { RefreshAll(); });
    DownIntoGrid(edSearch, gridProducts);
    // Filter and buttons on rows of their own: in one row they need more than a 1024-pixel screen.
    return GridGroupRows(QStringLiteral("商品名称设置"),
                         {{new QLabel(QStringLiteral("所属类别"), this), cbCategory,
                           new QLabel(QStringLiteral("商品拼音/名称"), this), edSearch},
                          {btnAddProduct, btnModifyProduct, btnDeleteProduct, btnStock, btnRefresh}},
                         gridProducts, this);
}

QWidget *TFormspsz::BuildReminders() {
    gridReminders = new QTableView(this);
    gridReminders->setObjectName(QStringLiteral("gridReminders"));
    BindGrid(gridReminders, dbhouse->qhts,
             {{QStringLiteral("spmc"), QStringLiteral("商品名称"), 150},
              {QStringLiteral("tsjg"), QStringLiteral("间隔天数"), 80}});
    btnAddReminder = Button("添加", this);
    btnDeleteReminder = Button("删除", this);
    btnChangeReminder = Button("修改天数", this);
    OnClick(btnAddReminder, [this] { AddReminder(); });
    OnClick(btnDeleteReminder, [this] { DeleteReminder(); });
    OnClick(btnChangeReminder, [this] { ChangeReminder(); });
    return GridGroup(QStringLiteral("商品消费后提醒天数设置"),
                     {btnAddReminder, btnDeleteReminder, btnChangeReminder}, gridReminders, this);
}

void TFormspsz::LoadCategories() {
    dbhouse->qsplb.Open(QStringLiteral("select * from fy_splbszb order by iid "));
}

// The statement's parameters are bound by name, as the :name placeholders in its sql expect.
void TFormspsz::LoadProducts(const ListStatement &s) {
    dbhouse->qspmcsz.Open(s.sql, s.params);
}

// Callers capture iid before their dialog runs, so the same product is selected again after the
// reopen even if its position in the list has moved.
void TFormspsz::ReloadProductsKeeping(const QVariant &iid) {
    dbhouse->qspmcsz.Open();
    SelectWhere(gridProducts, QStringLiteral("iid"), iid);
}

void TFormspsz::LoadRedemption() {
    dbhouse->qdhspsz.Open(QStringLiteral("select * from fy_dhspszb order by iid "));
}

void TFormspsz::LoadReminders() {
    dbhouse->qhts.Open(QStringLiteral("select * from fy_spxhhtsb order by iid "));
}

void TFormspsz::AddCategory() {
    TFormsplbsz dlg(this);
    // Each saved signal reloads the category grid; the filter box keeps the entries it was given
    // at start.
    connect(&dlg, &TFormsplbsz::saved, this, &TFormspsz::LoadCategories);
    dlg.exec();
}

void TFormspsz::DeleteCategory() {
    // The service category is refused before the confirmation is asked, so no prompt is shown for
    // a delete that cannot happen.
    if (!HasCurrentRow(gridCategories)) return;
    const QString name = CurrentValue(gridCategories, QStringLiteral("lbmc")).toString();
    if (name == ServiceCategory()) {
        ShowHint(QStringLiteral("服务类系统默认的类型，不能删除！"));
        return;
    }
    if (!AskDeleteRecord()) return;
    ::DeleteCategory(*dbhouse, name);
    // Reloaded after the delete so the removed category disappears from the grid.
    LoadCategories();
}

void TFormspsz::FilterByCategory() {
    // Choosing a category drops the search text from the statement, although the search box keeps
    // showing it.
    LoadProducts(ProductListStatement(cbCategory->currentText(), QString()));
}

void TFormspsz::Search() {
    // While the box still holds the -1 index from the constructor, its text is blank; kAll is
    // selected first so the search covers every category.
    if (cbCategory->currentText().isEmpty()) cbCategory->setCurrentIndex(cbCategory->findText(kAll));
    LoadProducts(ProductListStatement(cbCategory->currentText(), edSearch->text()));
}

void TFormspsz::RefreshAll() {
    // Lists every product without changing the filter box or the search box.
    LoadProducts({QStringLiteral("select * from fy_spmcszb order by iid "), {}});
}

void TFormspsz::AddProduct() {
    TFormspmcsz dlg(this);
    // Each saved signal from the dialog reopens the product query.
    connect(&dlg, &TFormspmcsz::saved, this, [] { dbhouse->qspmcsz.Open(); });
    dlg.exec();
}

void TFormspsz::ModifyProduct() {
    if (!HasCurrentRow(gridProducts)) return;
    // Read before the dialog runs, while the grid still has this product as its current row.
    const QVariant iid = CurrentValue(gridProducts, QStringLiteral("iid"));
    {
        // The dialog lives in this block, so it is destroyed before the list is reloaded below.
        TFormspmcsz dlg(this);
        TQuery &q = dbhouse->qspmcsz;
        // Moves the shared query to the grid's current row, so Fill reads that product's fields.
        q.SetRecNo(CurrentRow(gridProducts));
        dlg.Fill(q);
        dlg.exec();
    }
    // Reloaded whether or not the dialog saved anything, keeping the same product selected.
    ReloadProductsKeeping(iid);
}

void TFormspsz::DeleteProduct() {
    if (!HasCurrentRow(gridProducts)) return;
    if (!AskDeleteRecord()) return;
    ::DeleteProduct(*dbhouse, CurrentValue(gridProducts, QStringLiteral("spmc")).toString());
    // Reopened so the deleted rows leave the grid.
    dbhouse->qspmcsz.Open();
}

void TFormspsz::BookStock() {
    if (!HasCurrentRow(gridProducts)) return;
    // Reads one column of the grid's current row by its field name.
    auto field = [this](const char *name) { return CurrentValue(gridProducts, QString::fromLatin1(name)); };
    const QVariant iid = field("iid");
    // The current row's values are copied into a StockProduct before the dialog opens, so the
    // dialog does not read from the grid.
    const StockProduct product = {field("spmc").toString(), field("spdw").toString(),
                                  field("sslb").toString(), field("jhdj").toDouble(),
                                  field("xsdj").toDouble()};
    {
        TFormspjth dlg(product, field("bzsm").toString(), this);
        dlg.exec();
    }
    // Reloaded afterwards so the grid shows whatever the dialog wrote, with the same product
    // selected.
    ReloadProductsKeeping(iid);
}

void TFormspsz::AddRedemption() {
    TFormdhspsz dlg(this);
    connect(&dlg, &TFormdhspsz::saved, this, &TFormspsz::LoadRedemption);
    dlg.exec();
}

void TFormspsz::ModifyRedemption() {
    if (!HasCurrentRow(gridRedemption)) return;
    TFormdhspsz dlg(this);
    connect(&dlg, &TFormdhspsz::saved, this, &TFormspsz::LoadRedemption);
    auto field = [this](const char *name) { return CurrentValue(gridRedemption, QString::fromLatin1(name)); };
    // The dialog is filled from the grid's current row, with the stock count and points passed as
    // numbers.
    dlg.Fill(field("spmc").toString(), field("kcsl").toDouble(), field("dhjf").toDouble(),
             field("pyzjh").toString());
    dlg.exec();
}

void TFormspsz::DeleteRedemption() {
    if (!HasCurrentRow(gridRedemption)) return;
    if (!AskDeleteRecord()) return;
    // Removes every redemption row with this name, not only the selected one.
    dbhouse->Exec(QStringLiteral("delete from fy_dhspszb where spmc= :spmc "),
                  {{"spmc", CurrentValue(gridRedemption, QStringLiteral("spmc"))}});
    LoadRedemption();
}

void TFormspsz::AddReminder() {
    // The picker can stay open for several products, and each saved signal reloads the reminder
    // grid.
    TFormspxhhts picker(this);
    connect(&picker, &TFormspxhhts::saved, this, &TFormspsz::LoadReminders);
    picker.exec();
}

void TFormspsz::DeleteReminder() {
    if (!HasCurrentRow(gridReminders)) return;
    if (!AskDeleteRecord()) return;
    // Removes every interval row with this product name.
    dbhouse->Exec(QStringLiteral("delete from fy_spxhhtsb where spmc= :spmc "),
                  {{"spmc", CurrentValue(gridReminders, QStringLiteral("spmc"))}});
    LoadReminders();
}

void TFormspsz::ChangeReminder() {
    if (!HasCurrentRow(gridReminders)) return;
    auto field = [this](const char *name) { return CurrentValue(gridReminders, QString::fromLatin1(name)); };
    // The dialog is given the row's iid, its name and its current number of days.
    TFormxgts dlg(field("iid").toInt(), field("spmc").toString(), field("tsjg").toDouble(), this);
    connect(&dlg, &TFormxgts::saved, this, &TFormspsz::LoadReminders);
    dlg.exec();
}
