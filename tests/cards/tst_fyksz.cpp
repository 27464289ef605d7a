/*
 * Tests the card settings window, whose grids list levels (fy_zzszb) and discount schemes
 * (fy_yhfsszb), and the two dialogs that edit them. The level dialog keys rows by name, so
 * re-saving an existing name updates it, while a new name inserts a row. Levels and Schemes
 * flatten each table into one string, so a test can compare whole contents before and after. Each
 * fresh TestHome holds the reserved rows 无卡客户 and 无优惠, which every edit, delete or same-name save
 * must refuse.
 */
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QtTest>

#include "app/main.h"
#include "cards/fyksz.h"
#include "cards/xzjb.h"
#include "cards/xzyfzl.h"
#include "support/testenv.h"

namespace {
// Scans every cell for a column whose header matches field and whose text matches value. The first
// match becomes the current index; the test fails if none is found.
void SelectRow(QTableView *grid, const QString &field, const QString &value) {
    auto *m = grid->model();
    for (int r = 0; r < m->rowCount(); ++r)
        for (int c = 0; c < m->columnCount(); ++c)
            if (m->headerData(c, Qt::Horizontal).toString() == field &&
                m->index(r, c).data().toString() == value) {
                grid->setCurrentIndex(m->index(r, c));
                return;
            }
    QFAIL("row not found");
}

// Joins name:service discount/product discount/points start/end for each level, space-separated.
// Rows are fed to group_concat in iid order. The values are stored as reals, so they print as 1.0,
// 0.0 and so on.
QString Levels(Tdbhouse &db) {
    return db
        .Scalar(
            "select group_concat(jbmc||':'||fwzk||'/'||cpzk||'/'||jfstart||'/'||jfend, ' ') from "
            "(select * from fy_zzszb order by iid) t")
        .toString();
}

// Same flattening for schemes: name:kind/factor/threshold/amount/description.
QString Schemes(Tdbhouse &db) {
    return db
        .Scalar(
            "select group_concat(yhmc||':'||yhzl||'/'||ckyhl||'/'||ljxhje||'/'||zhje||'/'||yhsm, ' ') "
            "from (select * from fy_yhfsszb order by iid) t")
        .toString();
}
}  // namespace

class TestCardSettings : public QObject {
    Q_OBJECT
  private slots:
    // A factor of exactly one, typed as 1 or 1.0, turns 存款优惠 into 无优惠. The description keeps the
    // text as typed, e.g. X1.0. A factor of 1.2 stays a deposit bonus.
    void schemeRows_data() {
        QTest::addColumn<QStringList>("typed");  // kind, factor, threshold, amount
        QTest::addColumn<QString>("yhzl");
        QTest::addColumn<QString>("yhsm");
        QTest::newRow("factor 1") << QStringList{"存款优惠", "1", "0", "0"} << "无优惠"
                                  << "可消费金额=所付金额X1";
        QTest::newRow("factor 1.0") << QStringList{"存款优惠", "1.0", "0", "0"} << "无优惠"
                                    << "可消费金额=所付金额X1.0";
        QTest::newRow("bonus") << QStringList{"存款优惠", "1.2", "0", "0"} << "存款优惠"
                               << "可消费金额=所付金额X1.2";
        QTest::newRow("conversion") << QStringList{"消费金额转现金", "1", "1000", "50"} << "消费金额转现金"
                                    << "累计消费 1000转换金额50";
    }
    void schemeRows() {
        QFETCH(QStringList, typed);
        QFETCH(QString, yhzl);
        QFETCH(QString, yhsm);
        SchemeRow row;
        // The leading "x" is the scheme name.
        QVERIFY(SchemeRowFrom({"x", typed[0], typed[1], typed[2], typed[3]}, &row));
        QCOMPARE(row.yhzl, yhzl);
        QCOMPARE(row.yhsm, yhsm);
        // A lone "." as the factor makes the conversion fail.
        QVERIFY(!SchemeRowFrom({"x", typed[0], ".", typed[2], typed[3]}, &row));
    }

    void openedFromTheMenuAndClosedByBack() {
        TestHome home;
        TFormmain main;
        QVERIFY(main.StartUp());
        main.Timer1->stop();
        main.OpenEntry("s_fyksz");
        QCOMPARE(main.MdiArea()->subWindowList().size(), 1);
        QPointer<TFormfyksz> w = qobject_cast<TFormfyksz *>(main.MdiArea()->subWindowList()[0]->widget());
        QVERIFY(w);
        // A fresh database holds only the reserved level row.
        QCOMPARE(w->DBGrid1->model()->rowCount(), 1);
        Click(w->btnBack);
        // QPointer goes null once the window is deleted. QTRY waits because the deletion happens
        // later, not inside the click.
        QTRY_VERIFY(w.isNull());
        QTRY_COMPARE(main.MdiArea()->subWindowList().size(), 0);
    }

    void levelEditorAddsAndUpdatesByName() {
        TestHome home;
        TFormfyksz w;
        int reloads = 0;
        TFormxzjb add(&w);
        connect(&add, &TFormxzjb::saved, [&] { ++reloads; });
        add.show();
        Click(add.btnSave);
        QCOMPARE(home.messages.Last(), QStringLiteral("会员卡级别不能为空！"));
        QCOMPARE(add.focusWidget(), add.jbmc);
        add.jbmc->setText("金卡");
        add.fwzk->setText("0.8");
        Click(add.btnSave);
        QCOMPARE(home.messages.Last(), QStringLiteral("产品折扣不能为空！"));
        add.cpzk->setText("0.9");
        // Enter in the last box saves. The dialog then clears the name and emits saved once, so
        // the parent can reload.
        QTest::keyClick(add.jfend, Qt::Key_Return);  // Enter in the last box saves
        QVERIFY(add.isVisible());                    // stays open for the next level
        QVERIFY(add.jbmc->text().isEmpty());
        QCOMPARE(reloads, 1);
        // Unfilled points bounds are stored as 0.
        QCOMPARE(Levels(home.db()), QStringLiteral("无卡客户:1.0/1.0/0.0/0.0 金卡:0.8/0.9/0.0/0.0"));

        add.jbmc->setText("银卡");
        add.fwzk->setText(".");
        add.cpzk->setText("1");
        Click(add.btnSave);
        // A non-numeric discount is refused before any insert, so the table keeps its two rows.
        QCOMPARE(home.messages.Last(), QStringLiteral("服务折扣必须是数字！"));
        QCOMPARE(home.db().Scalar("select count(*) from fy_zzszb").toInt(), 2);

        home.messages.Clear();
        TFormxzjb edit(&w);
        edit.show();
        // Filling an existing name and saving updates that row and closes the dialog.
        edit.Fill({"金卡", 0.8, 0.9, 0, 0});
        edit.jfend->setText("500");
        Click(edit.btnSave);
        QCOMPARE(home.messages.texts, QStringList{"修改成功！"});
        QVERIFY(!edit.isVisible());
        TFormxzjb renamed(&w);
        renamed.Fill({"金卡", 0.8, 0.9, 0, 500});
        // Renaming inserts 白金卡 as a new row, because rows are matched by name; 金卡 keeps its
        // earlier values.
        renamed.jbmc->setText("白金卡");
        Click(renamed.btnSave);
        QCOMPARE(Levels(home.db()),
                 QStringLiteral("无卡客户:1.0/1.0/0.0/0.0 金卡:0.8/0.9/0.0/500.0 白金卡:0.8/0.9/0.0/500.0"));
    }

    void schemeEditor() {
        TestHome home;
        TFormxzyfzl e;
        e.show();
        // The deposit kind shows only the deposit panel.
        QVERIFY(e.depositPanel->isVisible() && !e.conversionPanel->isVisible());
        e.yhmc->setText("充一千送二百");
        e.ckyhl->setText("1.2");
        e.ljxhje->setText("0");  // accepted on the deposit kind
        QTest::keyClick(e.ckyhl, Qt::Key_Return);
        QVERIFY(e.isVisible());
        // Saving by Enter keeps the dialog open and resets the factor box to 1.
        QCOMPARE(e.ckyhl->text(), QStringLiteral("1"));
        e.yhzl->setCurrentText("消费金额转现金");
        // Switching to the conversion kind swaps which panel is shown.
        QVERIFY(!e.depositPanel->isVisible() && e.conversionPanel->isVisible());
        e.yhmc->setText("满千返五十");
        Click(e.btnSave);
        // A zero threshold is refused on the conversion kind, and focus goes to that box.
        QCOMPARE(home.messages.Last(), QStringLiteral("累计消费不能设置为零"));
        QCOMPARE(e.focusWidget(), e.ljxhje);
        e.ljxhje->setText("1000");
        e.zhje->setText("50");
        Click(e.btnSave);
        e.yhzl->setCurrentText("打折");
        Click(e.btnSave);
        // A kind outside the list is refused, so 打折 adds no row.
        QCOMPARE(home.messages.Last(), QStringLiteral("优惠种类不对或来能为空！"));
        QCOMPARE(Schemes(home.db()),
                 QStringLiteral("无优惠:无优惠/1.0/0.0/0.0/可消费金额=所付金额X1 "
                                "充一千送二百:存款优惠/1.2/0.0/0.0/可消费金额=所付金额X1.2 "
                                "满千返五十:消费金额转现金/1.0/1000.0/50.0/累计消费 1000转换金额50"));
    }

    void editorBoxesRefusePastedAndNegativeText_data() {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("service discount") << "fwzk"
                                          << "-0.8"
                                          << "服务折扣不能为负数";
        QTest::newRow("points bound") << "jfstart"
                                      << "-100"
                                      << "积分区间不能为负数";
        QTest::newRow("product discount, spaces") << "cpzk"
                                                  << "  "
                                                  << "产品折扣不能为空！";
        QTest::newRow("deposit factor") << "ckyhl"
                                        << "-1.2"
                                        << "存款比例不能为负数";
        QTest::newRow("deposit factor, space") << "ckyhl"
                                               << " "
                                               << "存款比例不能为空！";
    }

    void editorBoxesRefusePastedAndNegativeText() {
        QFETCH(QString, box);
        QFETCH(QString, text);
        QFETCH(QString, message);
        TestHome home;
        // The level dialog is filled with valid values, and the ckyhl rows switch to the scheme
        // dialog. The box under test is then the only invalid field.
        const QString before = Levels(home.db()) + Schemes(home.db());
        TFormxzjb level;
        level.Fill({"金卡", 0.8, 0.9, 0, 0});
        TFormxzyfzl scheme;
        scheme.yhmc->setText("充一千送二百");
        QDialog *editor = &level;
        QPushButton *save = level.btnSave;
        if (box == QLatin1String("ckyhl")) {
            editor = &scheme;
            save = scheme.btnSave;
        }
        editor->show();
        auto *edit = editor->findChild<QLineEdit *>(box);
        QVERIFY(edit);
        edit->clear();
        Paste(edit, text);
        // Pasting a negative or blank value is dropped by the box's filter, so the box stays
        // empty.
        QCOMPARE(edit->text(), QString());

        // Text the key filter never saw is refused at save.
        edit->setText(text);
        Click(save);
        QCOMPARE(home.messages.texts, QStringList{message});
        QCOMPARE(editor->focusWidget(), edit);
        QCOMPARE(Levels(home.db()) + Schemes(home.db()), before);
    }

    // Edit and delete on both reserved rows, then adding under a reserved name in each dialog,
    // make six identical refusals. Neither table changes.
    void reservedRowsAreProtected() {
        TestHome home;
        const QString before = Levels(home.db()) + Schemes(home.db());
        TFormfyksz w;
        w.show();
        SelectRow(w.DBGrid1, "会员卡级别", "无卡客户");
        SelectRow(w.DBGrid2, "优惠名称", "无优惠");
        for (QPushButton *b : {w.btnLevelEdit, w.btnLevelDelete, w.btnSchemeEdit, w.btnSchemeDelete})
            Click(b);
        QCOMPARE(home.messages.texts, QStringList(4, "系统默认值，不能修改！"));
        TFormxzjb level(&w);
        level.Fill({"无卡客户", 0.5, 0.5, 0, 0});  // "添加" under the reserved name
        Click(level.btnSave);
        TFormxzyfzl scheme(&w);
        scheme.yhmc->setText("无优惠");
        Click(scheme.btnSave);
        QCOMPARE(home.messages.texts, QStringList(6, "系统默认值，不能修改！"));
        QCOMPARE(Levels(home.db()) + Schemes(home.db()), before);
    }

    void deleting() {
        TestHome home;
        home.db().Exec(
            "insert into fy_zzszb(jbmc,fwzk,cpzk) values('金卡',1,1),('金卡',0.9,0.9),('银卡',1,1)");
        SaveScheme(home.db(), "甲", {"存款优惠", "可消费金额=所付金额X2", 2, 0, 0});
        home.db().Exec("insert into fy_yhfsszb(yhmc,yhzl) values('甲','无优惠')");
        TFormfyksz w;
        w.show();
        SelectRow(w.DBGrid1, "会员卡级别", "金卡");
        // The delete confirmation is answered no on the first click. After that click both 金卡 rows
        // and 银卡 remain beside the reserved row, four in all.
        home.messages.Answer("删除会员卡级别", false);
        Click(w.btnLevelDelete);
        QCOMPARE(home.messages.Last(), QStringLiteral("您确定要删除会员卡级别为：金卡记录吗？"));
        QCOMPARE(home.db().Scalar("select count(*) from fy_zzszb").toInt(), 4);
        // The second click removes every row named 金卡, not just the selected one.
        Click(w.btnLevelDelete);
        QCOMPARE(home.db().Scalar("select group_concat(jbmc) from fy_zzszb").toString(),
                 QStringLiteral("无卡客户,银卡"));
        SelectRow(w.DBGrid2, "优惠种类", "存款优惠");
        // Scheme deletion removes only the current 甲 row. The reserved row and the other 甲 remain,
        // so the grid shows two rows.
        Click(w.btnSchemeDelete);
        QCOMPARE(home.messages.Last(), QStringLiteral("您确定要删除优惠名称为：甲记录吗？"));
        QCOMPARE(home.db().Scalar("select group_concat(yhzl) from fy_yhfsszb where yhmc='甲'").toString(),
                 QStringLiteral("无优惠"));  // only the current row
        QCOMPARE(w.DBGrid2->model()->rowCount(), 2);
    }

    void editingADepositSchemeOfFactorOne() {
        TestHome home;
        // A saved 无优惠 row with factor 1 reopens in the dialog as a deposit scheme, with factor 1
        // and the deposit panel shown. reject closes it without saving.
        SaveScheme(home.db(), "会员价", {"无优惠", "可消费金额=所付金额X1", 1, 0, 0});
        TFormfyksz w;
        w.show();
        SelectRow(w.DBGrid2, "优惠名称", "会员价");
        OnNextModal([](QWidget *dialog) {
            auto *e = qobject_cast<TFormxzyfzl *>(dialog);
            QVERIFY(e);
            QCOMPARE(e->yhzl->currentText(), QStringLiteral("存款优惠"));
            QCOMPARE(e->ckyhl->text(), QStringLiteral("1"));
            QVERIFY(e->depositPanel->isVisible());
            e->reject();
        });
        Click(w.btnSchemeEdit);
    }
};

QTEST_MAIN(TestCardSettings)
#include "tst_fyksz.moc"
