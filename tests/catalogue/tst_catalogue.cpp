/*
 * Tests the catalogue part of the program: products, categories, stock bookings, packages,
 * redemption goods and reminder intervals. Each is checked both through its save and query
 * functions and through its dialogs and windows. Each test slot builds a fresh TestHome and then
 * checks that home's database and recorded messages after acting. Dialog tests arm
 * OnNextModalThenClose with a script before clicking the button that opens the modal, so the
 * script must be registered first. Helpers in the anonymous namespace seed products, read one
 * column or the spmc names of a query, and open a dialog already filled so that a test can spoil
 * one box.
 */
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QtTest>

#include "app/main.h"
#include "catalogue/csxm.h"
#include "catalogue/dhspsz.h"
#include "catalogue/spjth.h"
#include "catalogue/splbsz.h"
#include "catalogue/spmcsz.h"
#include "catalogue/spsz.h"
#include "catalogue/spxhhts.h"
#include "catalogue/tcb.h"
#include "catalogue/tsspjg.h"
#include "catalogue/xgts.h"
#include "catalogue/xztc.h"
#include "core/Global.h"
#include "support/testenv.h"
#include "ui/entry.h"
#include "ui/grid.h"

namespace {
// Builds an unsaved entry with the four boxes that productRefusals shows a save requires:
// category, name, unit and tracked flag. Every other box keeps its default, so tests can see what
// the save supplies itself.
ProductEntry Product(const QString &name, const QString &category = QStringLiteral("饮料")) {
    ProductEntry e;
    e.sslb = category;
    e.spmc = name;
    e.spdw = QStringLiteral("瓶");
    e.sfcykc = QStringLiteral("是");
    return e;
}

// Saves a product straight through SaveProduct, bypassing the dialogs. The purchase price is
// passed as text, so 2.5 becomes "2.5" and the default 0 becomes "0".
void MakeProduct(Tdbhouse &db, const QString &name, const QString &category, double jhdj = 0) {
    ProductEntry e = Product(name, category);
    e.jhdj = QString::number(jhdj);
    SaveProduct(db, e);
}

// Returns the first column of each row as text, in the order the query yields them. An empty
// result gives an empty list, because the loop body, which reads the field names, never runs then.
QStringList Column(Tdbhouse &db, const QString &sql, const Params &params = {}) {
    TQuery q(db, QStringLiteral("column"));
    q.Open(sql, params);
    QStringList values;
    for (q.First(); !q.Eof(); q.Next()) values << q.Field(q.FieldNames().first()).toString();
    return values;
}

// Runs a prepared list statement with its own params and collects its spmc column, so tests can
// compare product names in the statement's own order.
QStringList Names(Tdbhouse &db, const ListStatement &s) {
    TQuery q(db, QStringLiteral("list"));
    q.Open(s.sql, s.params);
    QStringList names;
    for (q.First(); !q.Eof(); q.Next()) names << q.AsString(QStringLiteral("spmc"));
    return names;
}

// Moves the grid's current row to one whose field equals value, through SelectWhere, and records a
// test failure when no row matches.
void SelectRow(QTableView *grid, const QString &field, const QString &value) {
    QVERIFY(SelectWhere(grid, field, value));
}

// A catalogue dialog whose boxes hold what a save takes, its save button and the table it writes.
struct FilledDialog {
    // Owns the dialog or window, so it is destroyed when the FilledDialog leaves scope at the end
    // of a test row.
    std::unique_ptr<QWidget> window;
    // Points into the owned window and is usable only while window lives.
    QPushButton *save = nullptr;
    // Table that the test snapshots as text before a refused save and compares afterwards.
    QString table;
};

// Picks a dialog by the which key and fills every box a successful save needs, so a test can spoil
// one box and meet only that box's refusal. The "interval" key and the fallback first write rows,
// because those dialogs act on existing data. Any key not tested below, such as "stock", reaches
// the fallback.
FilledDialog OpenFilled(Tdbhouse &db, const QString &which) {
    if (which == QLatin1String("product")) {
        auto *dlg = new TFormspmcsz;
        dlg->sslb->setEditText(QStringLiteral("饮料"));
        dlg->spmc->setText(QStringLiteral("可乐"));
        dlg->spdw->setText(QStringLiteral("瓶"));
        return {std::unique_ptr<QWidget>(dlg), dlg->btnSave, QStringLiteral("fy_spmcszb")};
    }
    if (which == QLatin1String("redemption")) {
        auto *dlg = new TFormdhspsz;
        dlg->Fill(QStringLiteral("毛巾"), 20, 100, QStringLiteral("mj"));
        return {std::unique_ptr<QWidget>(dlg), dlg->btnSave, QStringLiteral("fy_dhspszb")};
    }
    if (which == QLatin1String("package")) {
        auto *window = new TFormtcb;
        window->tcmc->setText(QStringLiteral("月卡"));
        window->fwxm->setText(QStringLiteral("洗车"));
        window->kycs->setText(QStringLiteral("10"));
        window->jfje->setText(QStringLiteral("200"));
        return {std::unique_ptr<QWidget>(window), window->btnSave, QStringLiteral("fy_tcb")};
    }
    if (which == QLatin1String("new interval")) {
        auto *dlg = new TFormtsspjg(QStringLiteral("精洗"));
        return {std::unique_ptr<QWidget>(dlg), dlg->btnOk, QStringLiteral("fy_spxhhtsb")};
    }
    if (which == QLatin1String("interval")) {
        // The change dialog needs the iid of an existing interval. The table holds only this row,
        // so the unfiltered scalar reads it.
        AddReminderInterval(db, QStringLiteral("精洗"), QStringLiteral("30"));
        const int iid = db.Scalar(QStringLiteral("select iid from fy_spxhhtsb")).toInt();
        auto *dlg = new TFormxgts(iid, QStringLiteral("精洗"), 30);
        return {std::unique_ptr<QWidget>(dlg), dlg->btnOk, QStringLiteral("fy_spxhhtsb")};
    }
    // Fallback: seeds product 蜡 at purchase price 3, then opens the stock booking dialog for it
    // with quantity 2. That dialog writes to fy_jhb.
    MakeProduct(db, QStringLiteral("蜡"), QStringLiteral("用品"), 3);
    auto *dlg =
        new TFormspjth({QStringLiteral("蜡"), QStringLiteral("盒"), QStringLiteral("用品"), 3, 5}, {});
    dlg->quantity->setText(QStringLiteral("2"));
    return {std::unique_ptr<QWidget>(dlg), dlg->btnOk, QStringLiteral("fy_jhb")};
}
}  // namespace

// Each private slot is one QtTest case. A slot ending in _data supplies rows that the slot of the
// same name without the suffix reads with QFETCH, and that slot runs once per row.
class TestCatalogue : public QObject {
    Q_OBJECT
  private slots:
    // Checks the defaults that a first save fills in, then that a second save under the same name
    // updates that row in place rather than adding one.
    void productSavedByNameWithDefaults() {
        TestHome home;
        Tdbhouse &db = home.db();
        ProductEntry e = Product(QStringLiteral("洗车液"));
        QCOMPARE(SaveProduct(db, e), SaveOutcome::Inserted);
        TQuery q(db, QStringLiteral("p"));
        q.Open(QStringLiteral("select * from fy_spmcszb where spmc='洗车液'"));
        // Stock was never set, yet the new row holds 1. The stock tests below start from that 1.
        QCOMPARE(q.AsFloat("spsl"), 1.0);
        QCOMPARE(q.AsFloat("xsdj"), 0.0);
        QCOMPARE(q.AsFloat("jhdj"), 0.0);
        // The initials are filled in from the name on insert: 洗车液 gives xcy.
        QCOMPARE(q.AsString("pyzjh"), QStringLiteral("xcy"));
        QCOMPARE(q.AsString("sfcyjf"), QStringLiteral("是"));
        QCOMPARE(q.AsString("tcfs"), QString());
        QCOMPARE(q.AsFloat("tcl") + q.AsFloat("tcje") + q.AsFloat("zzdz"), 0.0);

        // The same name again updates that product; its initials stay.
        db.Exec(QStringLiteral("update fy_spmcszb set pyzjh='kept', tcl=5, tcje=3"));
        // The manual update above planted initials and commission values. The save below must keep
        // the initials but set tcl and tcje back to 0.
        e.spdw = QStringLiteral("桶");
        e.xsdj = QStringLiteral("12.5");
        e.sfcykc = QStringLiteral("否");
        e.tcfs = QStringLiteral("按比例提成");
        // Same spmc as before, so the outcome is Updated and the row count stays 1.
        QCOMPARE(SaveProduct(db, e), SaveOutcome::Updated);
        q.Open(QStringLiteral("select * from fy_spmcszb"));
        QCOMPARE(q.RecordCount(), 1);
        QCOMPARE(q.AsString("spdw"), QStringLiteral("桶"));
        QCOMPARE(q.AsFloat("xsdj"), 12.5);
        QCOMPARE(q.AsString("sfcykc"), QStringLiteral("否"));
        QCOMPARE(q.AsString("pyzjh"), QStringLiteral("kept"));
        QCOMPARE(q.AsString("tcfs"), QStringLiteral("按比例提成"));
        QCOMPARE(q.AsFloat("tcl") + q.AsFloat("tcje"), 0.0);
    }

    // One row per refused box: the box's field name, the value put in it, and the exact message
    // SaveProduct must raise.
    void productRefusals_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        QTest::newRow("category") << "sslb"
                                  << ""
                                  << "所属类别不能为空！";
        QTest::newRow("name") << "spmc"
                              << ""
                              << "商品名称不能为空！";
        QTest::newRow("unit") << "spdw"
                              << ""
                              << "商品单位不能为空！";
        // Empty and other tracked flags get different messages. Only 是 and 否 are accepted.
        QTest::newRow("tracked empty") << "sfcykc"
                                       << ""
                                       << "是否参与库存不能为空！";
        QTest::newRow("tracked other") << "sfcykc"
                                       << "Y"
                                       << "是否参与库存只能填写“是”、“否”！";
        // Two decimal points make the text not a number, although each part is made of digits.
        QTest::newRow("stock not a number") << "spsl"
                                            << "1.2.3"
                                            << "库存数量必须是数字！";
        // A lone decimal point has no digits and counts as not a number.
        QTest::newRow("lone point") << "xsdj"
                                    << "."
                                    << "预售单价必须是数字！";
        QTest::newRow("purchase price") << "jhdj"
                                        << "2..5"
                                        << "进货单价必须是数字！";
    }

    // Puts the row's value into the one named box of an otherwise valid entry. It then expects
    // SaveProduct to throw EntryError naming that box, with nothing written.
    void productRefusals() {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, message);
        TestHome home;
        ProductEntry e = Product(QStringLiteral("可乐"));
        // boxes and names are parallel arrays: index i pairs a box of the entry with its field
        // name. Both must keep the same seven-entry order, and the loop bound of 7 must match
        // them.
        QString *boxes[] = {&e.sslb, &e.spmc, &e.spdw, &e.sfcykc, &e.spsl, &e.xsdj, &e.jhdj};
        const char *names[] = {"sslb", "spmc", "spdw", "sfcykc", "spsl", "xsdj", "jhdj"};
        for (int i = 0; i < 7; ++i)
            if (field == QLatin1String(names[i])) *boxes[i] = value;
        // Reaching the line after SaveProduct means the save went through, which fails the row.
        try {
            SaveProduct(home.db(), e);
            QFAIL("saved");
        } catch (const EntryError &refused) {
            QCOMPARE(refused.text, message);
            // The error's field names the refused box as well as the message, so the caller knows
            // which box to point at.
            QCOMPARE(refused.field, field);
        }
        // A refused save leaves the product table empty.
        QCOMPARE(CountRows(home.db(), "select * from fy_spmcszb"), 0);
    }

    // Drives the product window's add and modify buttons through the TFormspmcsz dialog. It checks
    // insert versus update, when the dialog closes, and what renaming does.
    void productDialogAddsModifiesAndRenames() {
        TestHome home;
        // Seeds one service product at price 20, so that the add dialog later meets an existing
        // name.
        MakeProduct(home.db(), QStringLiteral("精洗"), ServiceCategory(), 20);
        TFormspsz window;
        window.show();

        // "添加" with a new name stays open for the next product; with an existing name it
        // updates, says so and closes.
        OnNextModalThenClose([](QWidget *w) {
            // This script runs against the modal dialog that the click on btnAddProduct opens
            // below.
            auto *dlg = qobject_cast<TFormspmcsz *>(w);
            QCOMPARE(dlg->sslb->count(), 1);  // the categories of the table
            dlg->sslb->setEditText(QStringLiteral("饮料"));
            dlg->spmc->setText(QStringLiteral("矿泉水"));
            dlg->spdw->setText(QStringLiteral("瓶"));
            dlg->sfcykc->setEditText(QStringLiteral("否"));
            Click(dlg->btnSave);
            // After adding a new name the dialog stays visible and clears the name box. It keeps
            // the tracked choice 否 for the next entry.
            QVERIFY(dlg->isVisible());
            QVERIFY(dlg->spmc->text().isEmpty());
            QCOMPARE(dlg->sfcykc->currentText(), QStringLiteral("否"));
            dlg->sslb->setEditText(ServiceCategory());
            dlg->spmc->setText(QStringLiteral("精洗"));
            dlg->spdw->setText(QStringLiteral("次"));
            dlg->xsdj->setText(QStringLiteral("35"));
            // 精洗 already exists, so this save updates it, reports so and closes the dialog, which
            // lets the outer click return.
            Click(dlg->btnSave);
        });
        Click(window.btnAddProduct);
        // Only the update shows a message; the insert before it showed none.
        QCOMPARE(home.messages.texts, QStringList{"修改保存成功！"});
        // Two rows: the seeded 精洗 and the new 矿泉水. The update added no row.
        QCOMPARE(window.gridProducts->model()->rowCount(), 2);
        QCOMPARE(home.db().Scalar("select xsdj from fy_spmcszb where spmc='精洗'").toDouble(), 35.0);

        // Renaming in the modify dialog adds a new product and leaves the old one.
        SelectRow(window.gridProducts, "spmc", QStringLiteral("精洗"));
        // The modify dialog opens on the grid's current product and shows its saved prices.
        OnNextModalThenClose([](QWidget *w) {
            auto *dlg = qobject_cast<TFormspmcsz *>(w);
            QCOMPARE(dlg->spmc->text(), QStringLiteral("精洗"));
            QCOMPARE(dlg->xsdj->text(), QStringLiteral("35"));
            QCOMPARE(dlg->jhdj->text(), QStringLiteral("0"));  // the update took the empty price as 0
            dlg->spmc->setText(QStringLiteral("精洗打蜡"));
            Click(dlg->btnSave);
            Click(dlg->btnBack);
        });
        // The click opens the modify dialog for the row selected just above.
        Click(window.btnModifyProduct);
        // Saving under a new name inserted 精洗打蜡 after the other two by iid, and 精洗 stayed as it
        // was.
        QCOMPARE(Column(home.db(), "select spmc from fy_spmcszb order by iid"),
                 (QStringList{"精洗", "矿泉水", "精洗打蜡"}));
        QCOMPARE(CurrentValue(window.gridProducts, "spmc").toString(), QStringLiteral("精洗"));  // reselected
    }

    // A bad stock value typed into the product dialog is refused at save. The test expects a
    // message, focus back on the box, no row written and the dialog still open.
    void numberBoxRefusalShowsMessageAndWritesNothing() {
        TestHome home;
        TFormspmcsz dlg;
        dlg.show();
        dlg.sslb->setEditText(QStringLiteral("饮料"));
        dlg.spmc->setText(QStringLiteral("可乐"));
        dlg.spdw->setText(QStringLiteral("瓶"));
        QTest::keyClicks(dlg.spsl, QStringLiteral("1a.2.3"));
        QCOMPARE(dlg.spsl->text(), QStringLiteral("1.2.3"));  // the key filter drops the letter only
        Click(dlg.btnSave);
        QCOMPARE(home.messages.texts, QStringList{"库存数量必须是数字！"});
        // The refused box gets the focus, matching the field carried by the error.
        QCOMPARE(dlg.focusWidget(), dlg.spsl);
        QCOMPARE(CountRows(home.db(), "select * from fy_spmcszb"), 0);
        QVERIFY(dlg.isVisible());
    }

    // Each row gives a dialog key of OpenFilled, the objectName of a line edit in that dialog,
    // text to paste, and the message that a direct save of that text must show.
    void numberBoxesRefusePastedTextAndItsSave_data() {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("price") << "product"
                               << "xsdj"
                               << "-8"
                               << "预售单价不能为负数";
        // Stock may be below zero after sales and is saved back signed, but takes no pasted "-".
        QTest::newRow("stock") << "product"
                               << "spsl"
                               << "-3x"
                               << "库存数量必须是数字！";
        QTest::newRow("redemption points") << "redemption"
                                           << "dhjf"
                                           << "-100"
                                           << "兑换积分不能为负数";
        // Text of only spaces is treated as empty, so it gets the empty message rather than the
        // not-a-number one.
        QTest::newRow("redemption stock, spaces") << "redemption"
                                                  << "kcsl"
                                                  << "   "
                                                  << "库存数量不能为空！";
        QTest::newRow("package counts") << "package"
                                        << "kycs"
                                        << "-10"
                                        << "可用次数不能为负数";
        QTest::newRow("package amount") << "package"
                                        << "jfje"
                                        << "-200"
                                        << "金额不能为负数";
        // Letters in the count box get the not-a-number message, not the empty one.
        QTest::newRow("package counts, letters") << "package"
                                                 << "kycs"
                                                 << "abc"
                                                 << "可用次数必须是数字！";
        QTest::newRow("package amount, space") << "package"
                                               << "jfje"
                                               << " "
                                               << "金额不能为空！";
        QTest::newRow("new interval") << "new interval"
                                      << "tsjg"
                                      << "-7"
                                      << "提示天数间隔不能为负数";
        QTest::newRow("new interval, spaces") << "new interval"
                                              << "tsjg"
                                              << "  "
                                              << "间隔天数据不能为空！";
        QTest::newRow("changed interval") << "interval"
                                          << "tsjg"
                                          << "-7"
                                          << "提醒间隔不能为负数";
        QTest::newRow("changed interval, spaces") << "interval"
                                                  << "tsjg"
                                                  << "  "
                                                  << "提醒间隔不能为空！";
        // The text -0 has the value zero yet is expected to get the negative message, like any
        // other text with a leading minus.
        QTest::newRow("stock booking, minus zero") << "stock"
                                                   << "quantity"
                                                   << "-0"
                                                   << "数量不能为负数";
    }

    // Pastes into one box of a filled dialog and expects the whole paste to be dropped. It then
    // sets the same text directly and expects the save to refuse it.
    void numberBoxesRefusePastedTextAndItsSave() {
        QFETCH(QString, dialog);
        QFETCH(QString, box);
        QFETCH(QString, text);
        QFETCH(QString, message);
        TestHome home;
        // The key picks the dialog; for "interval" this also writes a row, which the snapshot
        // below then includes.
        const FilledDialog d = OpenFilled(home.db(), dialog);
        d.window->show();
        // findChild looks the box up by objectName, so box must match the edit's object name.
        // QVERIFY ends the row if no such edit exists.
        auto *edit = d.window->findChild<QLineEdit *>(box);
        QVERIFY(edit);
        // Clearing first means that an empty text below shows the paste was dropped, rather than
        // that an old value was left.
        edit->clear();
        Paste(edit, text);
        QCOMPARE(edit->text(), QString());

        // Text the key filter never saw, such as a value the program put there, is refused at save.
        const QString before = TableText(home.db(), d.table);
        // setText goes around the key filter and stands for a value put into the box by code.
        edit->setText(text);
        Click(d.save);
        QCOMPARE(home.messages.texts, QStringList{message});
        // The refused box gets the focus.
        QCOMPARE(d.window->focusWidget(), edit);
        // Comparing the whole table text shows that the refusal wrote nothing and changed nothing.
        QCOMPARE(TableText(home.db(), d.table), before);
    }

    // existing decides whether the product is there beforehand, so the dialog's save takes the
    // update path or the insert path. Each path has its own failure message.
    void failedProductWriteSaysWhichItWas_data() {
        QTest::addColumn<bool>("existing");
        QTest::addColumn<QString>("message");
        QTest::newRow("insert") << false << "数据保存失败！";
        QTest::newRow("update") << true << "数据修改失败！";
    }

    void failedProductWriteSaysWhichItWas() {
        QFETCH(bool, existing);
        QFETCH(QString, message);
        TestHome home;
        Tdbhouse &db = home.db();
        if (existing) MakeProduct(db, QStringLiteral("可乐"), QStringLiteral("饮料"));
        // Failures are injected for both insert and update, so the test need not know which write
        // the save attempts.
        const InjectFailure failedInsert(db, "before insert on fy_spmcszb", "disk full");
        const InjectFailure failedUpdate(db, "before update on fy_spmcszb", "disk full");
        const QString before = TableText(db, QStringLiteral("fy_spmcszb"));
        // The dialog is filled with 可乐, the name MakeProduct used when existing is true.
        const FilledDialog d = OpenFilled(db, QStringLiteral("product"));
        d.window->show();
        Click(d.save);
        QCOMPARE(home.messages.texts, QStringList{message});
        // On failure the dialog stays open with its entries kept, and the table text is unchanged.
        QVERIFY(d.window->isVisible());
        QCOMPARE(d.window->findChild<QLineEdit *>(QStringLiteral("spmc"))->text(), QStringLiteral("可乐"));
        QCOMPARE(TableText(db, QStringLiteral("fy_spmcszb")), before);
    }

    // Checks the category rules at function level, then adding and deleting categories from the
    // product window.
    void categoriesAddAndDelete() {
        TestHome home;
        Tdbhouse &db = home.db();
        // An empty name is refused, and so is a second 饮料 below.
        QCOMPARE(Refusal([&] { AddCategory(db, QString()); }), QStringLiteral("类别名称不能为空！"));
        AddCategory(db, QStringLiteral("饮料"));
        QCOMPARE(Refusal([&] { AddCategory(db, QStringLiteral("饮料")); }), QStringLiteral("存在相同记录！"));
        MakeProduct(db, QStringLiteral("可乐"), QStringLiteral("饮料"));

        // 服务类 is in the category table from the start, as the final column check shows. So the
        // window sees it besides 饮料.
        TFormspsz window;
        window.show();
        QCOMPARE(window.cbCategory->count(), 3);  // "所有" and both categories
        OnNextModalThenClose([](QWidget *w) {
            auto *dlg = qobject_cast<TFormsplbsz *>(w);
            dlg->lbmc->setText(QStringLiteral("配件"));
            // Return in the name box adds the category and clears the box, ready for the next one.
            QTest::keyClick(dlg->lbmc, Qt::Key_Return);
            QVERIFY(dlg->lbmc->text().isEmpty());
            Click(dlg->btnBack);
        });
        Click(window.btnAddCategory);
        // The category grid already shows the new 配件 row.
        QCOMPARE(window.gridCategories->model()->rowCount(), 3);
        QCOMPARE(window.cbCategory->count(), 3);  // the filter keeps its content until reopened

        // The default service category cannot be deleted. This reports a message and asks no
        // question.
        SelectRow(window.gridCategories, "lbmc", ServiceCategory());
        Click(window.btnDeleteCategory);
        QCOMPARE(home.messages.texts, QStringList{"服务类系统默认的类型，不能删除！"});
        SelectRow(window.gridCategories, "lbmc", QStringLiteral("饮料"));
        // With the 删除 question answered no, the first click deletes nothing. The second click does
        // delete after the same question, as the tables below show.
        home.messages.Answer("删除", false);
        Click(window.btnDeleteCategory);
        QCOMPARE(window.gridCategories->model()->rowCount(), 3);
        Click(window.btnDeleteCategory);
        QCOMPARE(home.messages.Last(), QStringLiteral("您确定要删除此条记录吗？"));
        // Only 饮料 went; 服务类 and the new 配件 remain in iid order.
        QCOMPARE(Column(db, "select lbmc from fy_splbszb order by iid"), (QStringList{"服务类", "配件"}));
        // Deleting a category leaves its products in place, still naming it.
        QCOMPARE(Column(db, "select sslb from fy_spmcszb"), QStringList{"饮料"});
    }

    // Rows give the category filter, the search text and the expected names. 所有 means no category
    // filter.
    void productFilterAndSearch_data() {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("all") << "所有"
                             << "" << QStringList{"普通洗车", "可乐", "精洗", "雪碧"};
        QTest::newRow("category") << "饮料"
                                  << "" << QStringList{"可乐", "雪碧"};
        // The search matches anywhere in the initials: x occurs in the initials of all three
        // expected names and not in those of 可乐.
        QTest::newRow("initials anywhere") << "所有"
                                           << "x" << QStringList{"普通洗车", "精洗", "雪碧"};
        // The search also matches characters anywhere in the name itself.
        QTest::newRow("name anywhere") << "所有"
                                       << "洗" << QStringList{"普通洗车", "精洗"};
        // The category and the text narrow the list together.
        QTest::newRow("category and text") << "服务类"
                                           << "jx" << QStringList{"精洗"};
        // No match gives an empty list, not an error.
        QTest::newRow("no match") << "饮料"
                                  << "洗" << QStringList{};
    }

    // Seeds four products over two categories and compares the names that ProductListStatement
    // finds. The expected lists keep the order in which the products were made.
    void productFilterAndSearch() {
        QFETCH(QString, category);
        QFETCH(QString, search);
        QFETCH(QStringList, names);
        TestHome home;
        // Pairs of UTF-8 literals are converted with fromUtf8, so the stored names match the
        // QStringLiteral forms used elsewhere.
        for (const auto &[name, group] :
             {std::pair{"普通洗车", "服务类"}, {"可乐", "饮料"}, {"精洗", "服务类"}, {"雪碧", "饮料"}})
            MakeProduct(home.db(), QString::fromUtf8(name), QString::fromUtf8(group));
        QCOMPARE(Names(home.db(), ProductListStatement(category, search)), names);
    }

    void productWindowFilterBoxes() {
        TestHome home;
        AddCategory(home.db(), QStringLiteral("饮料"));
        MakeProduct(home.db(), QStringLiteral("精洗"), ServiceCategory());
        MakeProduct(home.db(), QStringLiteral("可乐"), QStringLiteral("饮料"));
        TFormspsz window;
        window.show();
        // The category box starts empty. Typing in the search box sets it to 所有 and filters the
        // list, so kl leaves only 可乐.
        QVERIFY(window.cbCategory->currentText().isEmpty());
        QTest::keyClicks(window.edSearch, QStringLiteral("kl"));
        QCOMPARE(window.cbCategory->currentText(), QStringLiteral("所有"));
        QCOMPARE(window.gridProducts->model()->rowCount(), 1);
        // Choosing a category lists all of it, whatever the search box holds.
        window.cbCategory->setCurrentIndex(window.cbCategory->findText(ServiceCategory()));
        // setCurrentIndex does not emit activated, which only a user's choice sends. The test
        // emits it itself to run the window's handler.
        emit window.cbCategory->activated(window.cbCategory->currentIndex());
        QCOMPARE(CurrentValue(window.gridProducts, "spmc").toString(), QStringLiteral("精洗"));
        QCOMPARE(window.gridProducts->model()->rowCount(), 1);
        // Refresh lists every product again.
        Click(window.btnRefresh);
        QCOMPARE(window.gridProducts->model()->rowCount(), 2);
        // Deleting a product asks first and removes that row only.
        SelectRow(window.gridProducts, "spmc", QStringLiteral("可乐"));
        // Deletion records its question and removes only the 可乐 row.
        Click(window.btnDeleteProduct);
        QCOMPARE(home.messages.Last(), QStringLiteral("您确定要删除此条记录吗？"));
        QCOMPARE(Column(home.db(), "select spmc from fy_spmcszb"), QStringList{"精洗"});
        // Buttons on an empty list do nothing.
        window.edSearch->setText(QStringLiteral("无此商品"));
        // Setting the search text by code filters as well, here down to no rows.
        QCOMPARE(window.gridProducts->model()->rowCount(), 0);
        Click(window.btnDeleteProduct);
        Click(window.btnModifyProduct);
        Click(window.btnStock);
        // The one message is the earlier delete question, so none of the three buttons acted on
        // the empty list.
        QCOMPARE(home.messages.texts.size(), 1);
    }

    // Books purchases and returns with BookStock. It checks the journal row, the product's stock
    // and remark, and how amounts and quantities are rounded.
    void stockPurchaseAndReturn() {
        TestHome home;
        // BookStock records the current operator in the journal's czy column.
        CurrentOperator = QStringLiteral("zs");
        Tdbhouse &db = home.db();
        MakeProduct(db, QStringLiteral("玻璃水"), QStringLiteral("用品"), 2.5);
        db.Exec("update fy_spmcszb set xsdj=6, sfcykc='否'");
        const StockProduct p = {QStringLiteral("玻璃水"), QStringLiteral("瓶"), QStringLiteral("用品"), 2.5,
                                6};
        // Purchase of 10 at purchase price 2.5: jhsl is 10 and jhje is 10 × 2.5 = 25.
        StockBooking b =
            BookStock(db, {p, StockMove::Purchase, QStringLiteral("10"), QStringLiteral("新到")});
        QCOMPARE(b.jhsl, 10.0);
        QCOMPARE(b.jhje, 25.0);
        TQuery q(db, QStringLiteral("j"));
        q.Open("select * from fy_jhb");
        QCOMPARE(q.AsString("spmc"), QStringLiteral("玻璃水"));
        QCOMPARE(q.AsString("dw"), QStringLiteral("瓶"));
        QCOMPARE(q.AsString("sslb"), QStringLiteral("用品"));
        QCOMPARE(q.AsFloat("jhdj"), 2.5);
        QCOMPARE(q.AsFloat("xsdj"), 6.0);
        QCOMPARE(q.AsFloat("jhsl"), 10.0);
        QCOMPARE(q.AsFloat("jhje"), 25.0);
        QCOMPARE(q.AsString("czy"), QStringLiteral("zs"));
        QCOMPARE(q.AsString("bz"), QStringLiteral("新到"));
        QCOMPARE(q.AsString("jhrq"), QStringLiteral("2026-03-15"));
        QCOMPARE(q.AsString("pyzjh"), QStringLiteral("bls"));
        QCOMPARE(db.Scalar("select spsl from fy_spmcszb").toDouble(), 11.0);  // untracked products too

        // A return books negative figures: taking back 10 gives jhsl -10 and jhje -25, and the
        // stock goes from 11 to 1.
        b = BookStock(db, {p, StockMove::Return, QStringLiteral("10"), QString()});
        QCOMPARE(b.jhsl, -10.0);
        QCOMPARE(b.jhje, -25.0);
        // Returning 4 more takes the stock below zero, 1 - 4 = -3. A lack of stock does not refuse
        // a return.
        BookStock(db, {p, StockMove::Return, QStringLiteral("4"), QString()});
        QCOMPARE(db.Scalar("select spsl from fy_spmcszb").toDouble(), -3.0);
        // A zero purchase changes no stock, but it still writes its remark to bzsm and a journal
        // row of 0.
        BookStock(db, {p, StockMove::Purchase, QStringLiteral("0"), QStringLiteral("盘点")});
        QCOMPARE(db.Scalar("select spsl from fy_spmcszb").toDouble(), -3.0);
        QCOMPARE(db.Scalar("select bzsm from fy_spmcszb").toString(), QStringLiteral("盘点"));
        // Journal amounts in order: 25, -25, 4 × -2.5 = -10, and 0.
        QCOMPARE(Column(db, "select jhje from fy_jhb"), (QStringList{"25", "-25", "-10", "0"}));

        // A line amount that drifts in binary is written in cents: 3 × 0.1.
        const StockProduct cloth = {QStringLiteral("毛巾"), QStringLiteral("条"), QStringLiteral("用品"), 0.1,
                                    1};
        // Booking 3 at 0.1 must give exactly 0.3, both in the returned booking and in the stored
        // journal row.
        QCOMPARE(Exact(BookStock(db, {cloth, StockMove::Purchase, "3", QString()}).jhje), Exact(0.3));
        QCOMPARE(Exact(db.Scalar("select jhje from fy_jhb where spmc='毛巾'").toDouble()), Exact(0.3));
        // Fractional quantities are stored to three decimals: 0.1 three times is 0.3, not
        // 0.30000000000000004.
        db.Exec("insert into fy_spmcszb(spmc,spsl,sfcykc) values('毛巾',0,'是')");
        // The row inserted above gives 毛巾 a tracked product at stock 0, so three bookings of 0.1
        // must add up to exactly 0.3.
        for (int i = 0; i < 3; ++i) BookStock(db, {cloth, StockMove::Purchase, "0.1", QString()});
        QCOMPARE(Exact(db.Scalar("select spsl from fy_spmcszb where spmc='毛巾'").toDouble()), Exact(0.3));
    }

    // Each bad quantity text is paired with the message BookStock must give for it.
    void stockRefusals_data() {
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << ""
                               << "数量不能为空！";
        QTest::newRow("negative") << "-1"
                                  << "数量不能为负数";
        QTest::newRow("two points") << "1.2.3"
                                    << "数量必须是数字！";
    }

    // A refused quantity writes no journal row and leaves the remark empty, although x was given
    // as the remark.
    void stockRefusals() {
        QFETCH(QString, quantity);
        QFETCH(QString, message);
        TestHome home;
        MakeProduct(home.db(), QStringLiteral("蜡"), QStringLiteral("用品"));
        const StockProduct p = {QStringLiteral("蜡"), QStringLiteral("盒"), QStringLiteral("用品"), 1, 2};
        QCOMPARE(Refusal([&] {
                     BookStock(home.db(), {p, StockMove::Purchase, quantity, QStringLiteral("x")});
                 }),
                 message);
        QCOMPARE(CountRows(home.db(), "select * from fy_jhb"), 0);
        QCOMPARE(home.db().Scalar("select bzsm from fy_spmcszb").toString(), QString());
    }

    // Renaming fy_jhb away makes the journal write fail. The stock and remark updates must be
    // undone with it.
    void stockAndJournalBothOrNeither() {
        TestHome home;
        Tdbhouse &db = home.db();
        MakeProduct(db, QStringLiteral("蜡"), QStringLiteral("用品"), 3);
        db.Exec("alter table fy_jhb rename to fy_jhb_gone");
        const StockProduct p = {QStringLiteral("蜡"), QStringLiteral("盒"), QStringLiteral("用品"), 3, 5};
        // The database failure reaches the caller as DbError rather than as a refusal message.
        QVERIFY_THROWS_EXCEPTION(DbError, BookStock(db, {p, StockMove::Purchase, "5", "到货"}));
        // The stock stays at the default 1 and no remark was written.
        QCOMPARE(db.Scalar("select spsl from fy_spmcszb").toDouble(), 1.0);
        QCOMPARE(db.Scalar("select bzsm from fy_spmcszb").toString(), QString());

        // The dialog shows the failure and stays open.
        TFormspjth dlg(p, QStringLiteral("旧备注"));
        dlg.show();
        // Checking the return button relabels the quantity box.
        dlg.rbReturn->setChecked(true);
        QCOMPARE(dlg.quantityLabel->text(), QStringLiteral("退货数量"));
        dlg.quantity->setText("2");
        Click(dlg.btnOk);
        // The failure is shown as one error message, the dialog remains open and the stock is
        // unchanged.
        QCOMPARE(home.messages.kinds, QList<MessageKind>{MessageKind::Error});
        QVERIFY(dlg.isVisible());
        QCOMPARE(db.Scalar("select spsl from fy_spmcszb").toDouble(), 1.0);
    }

    // Opens the stock dialog from the product window and books through Enter in the remark box.
    void stockDialogFromProductWindow() {
        TestHome home;
        MakeProduct(home.db(), QStringLiteral("蜡"), QStringLiteral("用品"), 3);
        home.db().Exec("update fy_spmcszb set bzsm='旧备注'");
        TFormspsz window;
        window.show();
        OnNextModalThenClose([](QWidget *w) {
            auto *dlg = qobject_cast<TFormspjth *>(w);
            QCOMPARE(dlg->cpmc->text(), QStringLiteral("蜡"));
            QCOMPARE(dlg->bzsm->text(), QStringLiteral("旧备注"));
            dlg->quantity->setText("4");
            QTest::keyClick(dlg->bzsm, Qt::Key_Return);  // Enter in the remark books
        });
        // The dialog opens on the current product and shows its saved remark.
        Click(window.btnStock);
        // Stock 1 plus the 4 booked gives 5 in the grid after the dialog closes. The journal
        // amount is 4 × 3 = 12.
        QCOMPARE(CurrentValue(window.gridProducts, "spsl").toDouble(), 5.0);
        QCOMPARE(home.db().Scalar("select jhje from fy_jhb").toDouble(), 12.0);
    }

    // Checks package validation, duplicate rows, and deleting one item or a whole package.
    void packageRows() {
        TestHome home;
        Tdbhouse &db = home.db();
        // Boxes are checked in the order name, item, count, amount, so each call fills one more
        // box to reach the next message.
        QCOMPARE(Refusal([&] {
                     AddPackageItem(db, {"", "", "", ""});
                 }),
                 QStringLiteral("套餐名称不能为空！"));
        QCOMPARE(Refusal([&] {
                     AddPackageItem(db, {"A", "", "", ""});
                 }),
                 QStringLiteral("服务项目名称不能为空！"));
        QCOMPARE(Refusal([&] {
                     AddPackageItem(db, {"A", "洗车", "", ""});
                 }),
                 QStringLiteral("可用次数不能为空！"));
        QCOMPARE(Refusal([&] {
                     AddPackageItem(db, {"A", "洗车", "10", ""});
                 }),
                 QStringLiteral("金额不能为空！"));
        QCOMPARE(Refusal([&] {
                     AddPackageItem(db, {"A", "洗车", "1.0.", "5"});
                 }),
                 QStringLiteral("可用次数必须是数字！"));
        // No refused call wrote a row.
        QCOMPARE(CountRows(db, "select * from fy_tcb"), 0);

        AddPackageItem(db, {QStringLiteral("月卡"), QStringLiteral("洗车"), "10", "200"});
        // A second row for the same package and item is accepted.
        AddPackageItem(db, {QStringLiteral("月卡"), QStringLiteral("洗车"), "2", "0"});
        AddPackageItem(db, {QStringLiteral("月卡"), QStringLiteral("打蜡"), "1", "80"});
        AddPackageItem(db, {QStringLiteral("年卡"), QStringLiteral("洗车"), "100", "1500"});
        const ListStatement names = PackageNames();
        QCOMPARE(Column(db, names.sql), (QStringList{"年卡", "月卡"}));  // one per package, in name order
        // Deleting 月卡's 洗车 removes both of its 洗车 rows, leaving 打蜡.
        DeletePackageItem(db, QStringLiteral("月卡"), QStringLiteral("洗车"));
        const ListStatement items = PackageItems(QStringLiteral("月卡"));
        // The statement's params are reused with a query of the test's own, which works because
        // both name the parameter :tcmc.
        QCOMPARE(Column(db, "select fwxm from fy_tcb where tcmc= :tcmc", items.params), QStringList{"打蜡"});
        // Deleting the package removes all its rows and leaves 年卡.
        DeletePackage(db, QStringLiteral("月卡"));
        QCOMPARE(Column(db, "select tcmc from fy_tcb"), QStringList{"年卡"});
    }

    // Drives the packages window, its item picker, and the TFormxztc chooser opened by Choose.
    void packageWindowAndChooser() {
        TestHome home;
        MakeProduct(home.db(), QStringLiteral("精洗"), ServiceCategory());
        AddPackageItem(home.db(), {QStringLiteral("A套餐"), QStringLiteral("打蜡"), "1", "80"});
        TFormtcb window;
        window.show();
        // Focus moves only within the active window, so the window is made active before fwxm
        // takes focus. The pick button is expected visible then.
        QApplication::setActiveWindow(&window);
        QCOMPARE(window.gridItems->model()->rowCount(), 1);
        window.tcmc->setText(QStringLiteral("B套餐"));
        window.fwxm->setFocus();
        QVERIFY(window.btnPick->isVisible());
        OnNextModalThenClose(
            [](QWidget *w) { QTest::keyClick(w->findChild<QTableView *>(), Qt::Key_Return); });
        // Return in the picker's table takes its current row, 精洗, the only product made.
        Click(window.btnPick);
        QCOMPARE(window.fwxm->text(), QStringLiteral("精洗"));
        window.kycs->setText("10");
        window.jfje->setText("300");
        Click(window.btnSave);
        // Save clears the item box but keeps the package name for the next item.
        QVERIFY(window.fwxm->text().isEmpty());
        QCOMPARE(window.tcmc->text(), QStringLiteral("B套餐"));
        QCOMPARE(window.gridNames->model()->rowCount(), 2);
        SelectRow(window.gridNames, "tcmc", QStringLiteral("B套餐"));
        // Selecting the row does not load its items; ShowItemsOfCurrent is called for that.
        window.ShowItemsOfCurrent();
        QCOMPARE(CurrentValue(window.gridItems, "fwxm").toString(), QStringLiteral("精洗"));

        // Choose runs the chooser modally and returns the chosen package name. It returns an empty
        // string when the chooser is cancelled.
        OnNextModalThenClose([](QWidget *w) {
            auto *chooser = qobject_cast<TFormxztc *>(w);
            // The contents of the package under the cursor show from the start.
            QVERIFY(chooser->gridItems->model()->rowCount() > 0);
            QCOMPARE(CurrentValue(chooser->gridItems, "tcmc").toString(), chooser->Current());
            SelectRow(chooser->gridNames, "tcmc", QStringLiteral("B套餐"));
            chooser->ShowItemsOfCurrent();
            QCOMPARE(CurrentValue(chooser->gridItems, "kycs").toDouble(), 10.0);
            Click(chooser->btnChoose);
        });
        QCOMPARE(TFormxztc::Choose(&window), QStringLiteral("B套餐"));
        OnNextModalThenClose([](QWidget *w) { Click(qobject_cast<TFormxztc *>(w)->btnCancel); });
        QCOMPARE(TFormxztc::Choose(&window), QString());

        // The 删除套餐 question is answered yes, so the click below deletes.
        home.messages.Answer("删除套餐", true);
        Click(window.btnDeletePackage);
        // The question names the selected package, and every row of B套餐 goes.
        QCOMPARE(home.messages.Last(), QStringLiteral("您确定要删除套餐名称为：B套餐的记录吗？"));
        QCOMPARE(Column(home.db(), "select distinct tcmc from fy_tcb"), QStringList{"A套餐"});
    }

    // Checks redemption goods rules and updates, then renaming through the modify dialog.
    void redemptionCatalogue() {
        TestHome home;
        Tdbhouse &db = home.db();
        // The empty name is caught first, even though the other boxes hold valid numbers.
        QCOMPARE(Refusal([&] {
                     SaveRedemptionGoods(db, {"", "1", "1", ""});
                 }),
                 QStringLiteral("商品名称不能为空！"));
        QCOMPARE(Refusal([&] {
                     SaveRedemptionGoods(db, {"毛巾", "", "1", ""});
                 }),
                 QStringLiteral("库存数量不能为空！"));
        QCOMPARE(Refusal([&] {
                     SaveRedemptionGoods(db, {"毛巾", "1", "", ""});
                 }),
                 QStringLiteral("兑换积分不能为空！"));
        QCOMPARE(Refusal([&] {
                     SaveRedemptionGoods(db, {"毛巾", "1", "..", ""});
                 }),
                 QStringLiteral("兑换积分必须是数字！"));
        // Saving the same name again updates: stock, points and initials all take the new values.
        QCOMPARE(SaveRedemptionGoods(db, {"毛巾", "20", "100", "mj"}), SaveOutcome::Inserted);
        QCOMPARE(SaveRedemptionGoods(db, {"毛巾", "15", "120", "MJ"}), SaveOutcome::Updated);
        TQuery q(db, QStringLiteral("d"));
        q.Open("select * from fy_dhspszb");
        QCOMPARE(q.RecordCount(), 1);
        QCOMPARE(q.AsFloat("kcsl"), 15.0);
        QCOMPARE(q.AsFloat("dhjf"), 120.0);
        QCOMPARE(q.AsString("pyzjh"), QStringLiteral("MJ"));  // initials rewritten, unlike products

        TFormspsz window;
        window.show();
        // The modify button opens TFormdhspsz on the current redemption row.
        OnNextModalThenClose([](QWidget *w) {
            auto *dlg = qobject_cast<TFormdhspsz *>(w);
            QCOMPARE(dlg->kcsl->text(), QStringLiteral("15"));
            dlg->spmc->setText(QStringLiteral("雨刷"));
            dlg->kcsl->setFocus(Qt::TabFocusReason);  // leaving the name fills the initials
            QCOMPARE(dlg->pyzjh->text(), QStringLiteral("ys"));
            QTest::keyClick(dlg->pyzjh, Qt::Key_Return);
            Click(dlg->btnBack);
        });
        // Return in the initials box saves. As the name changed, a new row is written rather than
        // the old one updated.
        Click(window.btnModifyRedemption);
        // This save shows no message.
        QVERIFY(home.messages.texts.isEmpty());
        // The changed name made a new entry; the old one is as it was.
        QCOMPARE(window.gridRedemption->model()->rowCount(), 2);
        QCOMPARE(db.Scalar("select kcsl from fy_dhspszb where spmc='雨刷'").toDouble(), 15.0);
        QCOMPARE(db.Scalar("select pyzjh from fy_dhspszb where spmc='毛巾'").toString(),
                 QStringLiteral("MJ"));
    }

    // Checks interval rules, which products are offered for one, and adding, changing and deleting
    // intervals from the product window.
    void reminderIntervals() {
        TestHome home;
        Tdbhouse &db = home.db();
        MakeProduct(db, QStringLiteral("精洗"), ServiceCategory());
        MakeProduct(db, QStringLiteral("换机油"), ServiceCategory());
        MakeProduct(db, QStringLiteral("可乐"), QStringLiteral("饮料"));
        // Empty and malformed day counts are refused before any row is written.
        QCOMPARE(Refusal([&] { AddReminderInterval(db, "精洗", ""); }),
                 QStringLiteral("间隔天数据不能为空！"));
        QCOMPARE(Refusal([&] { AddReminderInterval(db, "精洗", "3.."); }),
                 QStringLiteral("提示天数间隔必须是数字！"));
        AddReminderInterval(db, QStringLiteral("换机油"), "90");
        // Only products without an interval are offered, across all categories or within one; 换机油
        // already has one.
        QCOMPARE(Names(db, ProductsWithoutInterval(QStringLiteral("所有"))), (QStringList{"精洗", "可乐"}));
        QCOMPARE(Names(db, ProductsWithoutInterval(ServiceCategory())), QStringList{"精洗"});

        TFormspsz window;
        window.show();
        // The picker opens with 所有 and the two products that have no interval. Its OK opens a
        // nested entry dialog for the current product.
        OnNextModalThenClose([](QWidget *w) {
            auto *picker = qobject_cast<TFormspxhhts *>(w);
            QCOMPARE(picker->cbCategory->currentText(), QStringLiteral("所有"));
            QCOMPARE(picker->grid->model()->rowCount(), 2);
            // Armed inside the picker's script, so it applies to the entry dialog that the
            // picker's OK opens.
            OnNextModalThenClose([](QWidget *entry) {
                auto *dlg = qobject_cast<TFormtsspjg *>(entry);
                QCOMPARE(dlg->spmc->text(), QStringLiteral("精洗"));
                dlg->tsjg->setText("30");
                Click(dlg->btnOk);
            });
            Click(picker->btnOk);
            QCOMPARE(picker->grid->model()->rowCount(), 1);  // the product just set leaves the list
            Click(picker->btnBack);
        });
        Click(window.btnAddReminder);
        // The reminder grid now holds 换机油 and 精洗.
        QCOMPARE(window.gridReminders->model()->rowCount(), 2);

        SelectRow(window.gridReminders, "spmc", QStringLiteral("精洗"));
        // An empty interval is refused with a message while the dialog stays open, and a second
        // try with 45 saves.
        OnNextModalThenClose([](QWidget *w) {
            auto *dlg = qobject_cast<TFormxgts *>(w);
            QCOMPARE(dlg->tsjg->text(), QStringLiteral("30"));
            dlg->tsjg->clear();
            Click(dlg->btnOk);
            dlg->tsjg->setText("45");
            Click(dlg->btnOk);
        });
        Click(window.btnChangeReminder);
        // The refusal is the only message; the successful change shows none.
        QCOMPARE(home.messages.texts, QStringList{"提醒间隔不能为空！"});
        QCOMPARE(db.Scalar("select tsjg from fy_spxhhtsb where spmc='精洗'").toDouble(), 45.0);
        QCOMPARE(db.Scalar("select tsjg from fy_spxhhtsb where spmc='换机油'").toDouble(), 90.0);

        SelectRow(window.gridReminders, "spmc", QStringLiteral("精洗"));
        Click(window.btnDeleteReminder);
        QCOMPARE(Column(db, "select spmc from fy_spxhhtsb"), QStringList{"换机油"});
        // Deleting the interval puts 精洗 back among the products without one.
        QCOMPARE(Names(db, ProductsWithoutInterval(QStringLiteral("所有"))), (QStringList{"精洗", "可乐"}));
    }

    // Starts the main window and opens three menu entries by name, checking the class of the
    // window each shows.
    void menuEntriesOpenTheWindows() {
        TestHome home;
        TFormmain main;
        QVERIFY(main.StartUp());
        // The main window's timer is stopped so that it cannot fire while the test runs.
        main.Timer1->stop();
        const std::pair<const char *, const char *> entries[] = {
            {"s_spsz", "TFormspsz"}, {"s_yggl", "TFormyggl"}, {"s_tc", "TFormtcb"}};
        for (const auto &[entry, window] : entries) {
            main.OpenEntry(QString::fromLatin1(entry));
            const QList<QMdiSubWindow *> open = main.MdiArea()->subWindowList();
            // After each entry exactly one subwindow is open, and it is of the expected class.
            QCOMPARE(open.size(), 1);
            QCOMPARE(open.first()->widget()->metaObject()->className(), window);
        }
        // "返回" of the packages window closes it with its frame.
        auto *packages = qobject_cast<TFormtcb *>(main.MdiArea()->subWindowList().first()->widget());
        // Back closes the packages window together with its frame.
        Click(packages->btnBack);
        // Sends pending deferred deletions, so a frame scheduled with deleteLater is gone before
        // the list is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(main.MdiArea()->subWindowList().isEmpty());
    }
};

// QTEST_MAIN supplies main(), creates the application object and runs every slot. The moc include
// is needed because a Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestCatalogue)
#include "tst_catalogue.moc"
