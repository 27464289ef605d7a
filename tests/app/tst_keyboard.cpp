// The counter clerk's keyboard and screen, across every window built so far: where Enter moves
// the focus, where the focus is when a window opens and after a dialog closes, and whether every
// window fits a 1024 x 768 screen. Runs on the program's own application object, so the shared
// keyboard habits are installed as in the program.
#include <QAbstractButton>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

#include "app/login.h"
#include "app/main.h"
#include "cards/fygs.h"
#include "cards/fykgl.h"
#include "cards/fyksz.h"
#include "cards/fyxf.h"
#include "cards/gsbb.h"
#include "cards/hykxx.h"
#include "cards/hyxxcx.h"
#include "cards/jcxf.h"
#include "cards/tkcx.h"
#include "cards/tkgl.h"
#include "cards/xgfyk.h"
#include "cards/xzfwcs.h"
#include "cards/xzfyk.h"
#include "cards/xzjb.h"
#include "cards/xzyfzl.h"
#include "cards/zdjf.h"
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
#include "consumption/zhjecx.h"
#include "reminders/dxts.h"
#include "reminders/xzsj.h"
#include "settlement/jffs1.h"
#include "settlement/jffs2.h"
#include "settlement/jffsbk.h"
#include "settlement/jffsxh.h"
#include "settlement/jffsxhtk.h"
#include "staff/xzyg.h"
#include "staff/yggl.h"
#include "stats/czcx.h"
#include "support/testenv.h"
#include "ui/Dialog.h"
#include "ui/Pickdate.h"
#include "ui/daterange.h"
#include "ui/fonts.h"
#include "ui/grid.h"
#include "ui/guardedapplication.h"

namespace {
// The screen every check below is measured against. SmallScreen resizes the main window to it, and
// dialogsFitTheScreen compares each dialog's frame with it, frame included.
const QSize kScreen(1024, 768);

// A member, a product and the package service the windows below act on.
struct ShopHome : TestHome {
    // Every case builds its own ShopHome, so each starts from the same rows. Member 1001 has 50 in
    // kxhje and 0 in ycs. The keyboard top-up of 100 therefore expects 150, and the count sale of
    // 5 expects ycs to reach 5.
    ShopHome() {
        db().Exec(
            "insert into fy_khkhb(fykh,fyxm,fydj,yhfs,yhfssm,ckje,kxhje,fyjf,ycs,drq) "
            "values('1001','张三','无卡客户','无优惠','所付X1',0,50,0,0,'2026-03-01')");
        // The fy_gsb row for card 1001 belongs to the same member the loss, re-issue and return
        // cases open with.
        db().Exec("insert into fy_gsb(fykh,fyxm,gsbz,gsrq) values('1001','张三','否','')");
        // 精致洗车 is the product the stock, reminder-interval and change-interval cases name. It is
        // also the service the count sale puts in the basket, so the row must exist before those
        // windows are built.
        db().Exec(
            "insert into fy_spmcszb(sslb,spmc,pyzjh,spdw,xsdj,jhdj,spsl,sfcykc) "
            "values('服务类','精致洗车','jzxc','次',30,0,0,'否')");
    }
};

// QVERIFY in a helper returns only from the helper. A window that never becomes active marks the
// test failed, but the caller carries on.
void ShowActive(QWidget *w) {
    w->show();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
}

QWidget *Focused() {
    return QApplication::focusWidget();
}

// Failure messages print the class name as well as the objectName, so the widget holding the focus
// can still be told apart when its objectName is empty. A null widget prints "(nothing)".
QString NameOf(const QWidget *w) {
    if (!w) return QStringLiteral("(nothing)");
    return QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(' ') + w->objectName();
}

// The Return key goes to the widget given, not to whatever has the focus. Callers pass Focused()
// when they mean the focus.
void PressEnter(QWidget *w) {
    QTest::keyClick(w, Qt::Key_Return);
}

// ---------------------------------------------------------------------------------------------
// Enter chains: the boxes in the order Enter walks them; Enter in the last one does what the
// main button does.

struct Chain {
    QWidget *window;  // owned by the case
    // The order Enter must walk. Enter in the last box must do what mainButton does; every earlier
    // box must hand the focus to the next one.
    QList<QWidget *> boxes;
    // Clicked after Enter in the last box. The messages it produces must equal those Enter
    // produced.
    QAbstractButton *mainButton;
};

// make builds a new window on every call. Each data row of enterChains therefore gets its own
// window, created after that row's ShopHome has filled the database.
struct ChainCase {
    const char *name;
    std::function<Chain()> make;
};

template <class W>
W *Dialog(W *w) {
    // Closing the window through its own button then leaves it alive. Its deletion is left to the
    // unique_ptr that owns it in the test.
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    return w;
}

// Member 1001, with 100 both to settle and due, before the given tab is brought forward. The same
// pointer comes back so the call can sit inline in both case tables.
TFormjffs *Settlement(TFormjffs *w, PayMethod tab) {
    w->SetMember("1001", "张三");
    w->SetAmountToSettle(100);
    w->SetDueAll(100);
    w->SelectMethod(tab);
    return w;
}

// The chain is built from the tab's own fields. The mobile tab starts at zffs, every tab then has
// its due box, and the combined tab adds its four part boxes. The received box closes the chain
// only when the tab has one.
Chain SettlementChain(TFormjffs *w, PayMethod tab) {
    Settlement(w, tab);
    const TFormjffs::TabFields &f = w->Fields(tab);
    QList<QWidget *> boxes;
    if (tab == PayMethod::Mobile) boxes << w->zffs;
    boxes << f.due;
    if (tab == PayMethod::Combined) boxes << w->cashPart << w->storedPart << w->creditPart << w->voucherPart;
    // isHidden rather than isVisible, because the window is not shown yet. isVisible would be
    // false for every box here, while isHidden is true only for a box that was hidden on purpose.
    if (f.received && !f.received->isHidden()) boxes << f.received;
    return {w, boxes, w->btnOk};
}

const QList<ChainCase> &ChainCases() {
    // A function-local static built on first use. Its lambdas run only when a row's make is
    // called, after that row's ShopHome exists.
    static const QList<ChainCase> cases = {
        {"level 会员级别设置",
         [] {
             auto *w = Dialog(new TFormxzjb);
             return Chain{w, {w->jbmc, w->fwzk, w->cpzk, w->jfstart, w->jfend}, w->btnSave};
         }},
        {"scheme 优惠信息, deposit",
         [] {
             auto *w = Dialog(new TFormxzyfzl);
             return Chain{w, {w->yhmc, w->yhzl, w->ckyhl}, w->btnSave};
         }},
        {"scheme 优惠信息, conversion",
         [] {
             auto *w = Dialog(new TFormxzyfzl);
             // With the scheme kind switched, the chain runs through ljxhje and zhje instead of
             // ckyhl.
             w->yhzl->setCurrentText("消费金额转现金");
             return Chain{w, {w->yhmc, w->yhzl, w->ljxhje, w->zhje}, w->btnSave};
         }},
        {"issue 会员卡信息 (加入日期 last)",
         [] {
             auto *w = Dialog(new TFormxzfyk);
             return Chain{
                 w,
                 {w->edCard,     w->edName,     w->cbLevel,     w->edPassword, w->edConfirm, w->edDiscount,
                  w->cbScheme,   w->edDeposit,  w->edSpendable, w->edPoints,   w->edRemark,  w->edPlate,
                  w->edBirthday, w->edEmployer, w->edPhone,     w->edMileage,  w->edEmail,   w->edBrand,
                  w->cbColour,   w->edAddress,  w->edOther,     w->edJoined},
                 w->btnSave};
         }},
        {"edit 会员信息修改 (加入日期 last)",
         [] {
             auto *w = Dialog(new TFormxgfyk("1001"));
             return Chain{
                 w,
                 {w->edCard,     w->edName,     w->cbLevel,     w->edPassword, w->edConfirm, w->edDiscount,
                  w->cbScheme,   w->edDeposit,  w->edSpendable, w->edPoints,   w->edRemark,  w->edPlate,
                  w->edBirthday, w->edEmployer, w->edPhone,     w->edMileage,  w->edEmail,   w->edBrand,
                  w->cbColour,   w->edAddress,  w->edOther,     w->edJoined},
                 w->btnSave};
         }},
        {"loss 会员挂失",
         [] {
             // The report step, whose action button is the one Enter in the password box must
             // match.
             auto *w = Dialog(new TFormfygs(LossStep::Report, "1001", "张三"));
             return Chain{w, {w->edCard, w->edPassword}, w->btnAction};
         }},
        {"re-issue 会员补办卡",
         [] {
             auto *w = Dialog(new TFormgsbb("1001", "张三"));
             return Chain{
                 w, {w->edOldCard, w->edOldPassword, w->edNewCard, w->edNewPassword, w->edConfirm}, w->btnOk};
         }},
        {"return 退卡管理",
         [] {
             auto *w = Dialog(new TFormtkgl("1001", "张三", 0));
             return Chain{w, {w->edCard, w->edPassword, w->edName}, w->btnOk};
         }},
        {"returned cards 退卡查询",
         [] {
             auto *w = Dialog(new TFormtkcx);
             return Chain{w, {w->range->edFrom, w->range->edTo}, w->btnQuery};
         }},
        {"top-up 会员续费",
         [] {
             // Reads member 1001 from the shared database, which works only because ShopHome
             // inserted that row before make runs.
             auto *w = Dialog(new TFormfyxf(ReadMember(*dbhouse, "1001", QString())));
             return Chain{w, {w->edCharged, w->edCredited, w->edRemark}, w->btnSave};
         }},
        {"count item 非套餐录入",
         [] {
             // The count-item window has two chains: the service fields end at btnServiceOk, while
             // the package box alone ends at btnPackageOk (next case).
             auto *w = Dialog(new TFormxzfwcs(BasketKind::TopUp, "1001", "张三"));
             return Chain{w, {w->edService, w->edCounts, w->edFee}, w->btnServiceOk};
         }},
        {"count item 套餐录入",
         [] {
             auto *w = Dialog(new TFormxzfwcs(BasketKind::TopUp, "1001", "张三"));
             return Chain{w, {w->edPackage}, w->btnPackageOk};
         }},
        {"points threshold 指定积分",
         [] {
             auto *w = Dialog(new TFormzdjf);
             return Chain{w, {w->edPoints}, w->btnOk};
         }},
        {"member event 新增事件",
         [] {
             auto *w = Dialog(new TFormxzsj);
             w->SetMember("1001", "张三");
             return Chain{w, {w->ComboBox1, w->Edit1, w->Edit2}, w->btnOk};
         }},
        {"top-up query 充值查询",
         [] {
             auto *w = Dialog(new TFormczcx);
             w->edFrom->setText("2026-13-01");  // the query refuses it, which shows it ran
             return Chain{w, {w->edFrom, w->edTo, w->edCard}, w->btnQuery};
         }},
        {"employee 新增员工",
         [] {
             auto *w = Dialog(new TFormxzyg);
             return Chain{w, {w->ygxm, w->lxdh, w->lxdz, w->bzsm, w->pyzjh}, w->btnSave};
         }},
        {"category 商品类别设置",
         [] {
             auto *w = Dialog(new TFormsplbsz);
             return Chain{w, {w->lbmc}, w->btnSave};
         }},
        {"product 商品名称设置",
         [] {
             auto *w = Dialog(new TFormspmcsz);
             return Chain{
                 w, {w->sslb, w->spmc, w->spdw, w->xsdj, w->jhdj, w->spsl, w->sfcykc, w->bzsm}, w->btnSave};
         }},
        {"stock 商品进退货",
         [] {
             auto *w = Dialog(new TFormspjth({"精致洗车", "次", "服务类", 0, 30}, QString()));
             return Chain{w, {w->cpmc, w->cpdw, w->quantity, w->bzsm}, w->btnOk};
         }},
        {"redemption goods 商品设置",
         [] {
             auto *w = Dialog(new TFormdhspsz);
             return Chain{w, {w->spmc, w->kcsl, w->dhjf, w->pyzjh}, w->btnSave};
         }},
        {"reminder interval 提醒间隔",
         [] {
             auto *w = Dialog(new TFormtsspjg("精致洗车"));
             return Chain{w, {w->tsjg}, w->btnOk};
         }},
        {"change interval 修改天数",
         [] {
             auto *w = Dialog(new TFormxgts(1, "精致洗车", 30));
             // The box is emptied, so the chain starts from an empty tsjg rather than the 30
             // passed to the constructor.
             w->tsjg->clear();
             return Chain{w, {w->tsjg}, w->btnOk};
         }},
        {"packages 套餐设置",
         [] {
             auto *w = Dialog(new TFormtcb);
             return Chain{w, {w->tcmc, w->fwxm, w->kycs, w->jfje}, w->btnSave};
         }},
        {"settlement 收费窗体 cash",
         [] { return SettlementChain(Dialog(new TFormjffsbk), PayMethod::Cash); }},
        {"settlement 收费窗体 credit card",
         [] { return SettlementChain(Dialog(new TFormjffs2), PayMethod::CreditCard); }},
        {"settlement 收费窗体 voucher",
         [] { return SettlementChain(Dialog(new TFormjffsxh), PayMethod::Voucher); }},
        {"settlement 收费窗体 combined",
         [] { return SettlementChain(Dialog(new TFormjffsxh), PayMethod::Combined); }},
        {"settlement 收费窗体 mobile",
         [] { return SettlementChain(Dialog(new TFormjffs1), PayMethod::Mobile); }},
        {"settlement 冲正消费窗体 stored value",
         [] { return SettlementChain(Dialog(new TFormjffsxhtk), PayMethod::StoredValue); }},
    };
    return cases;
}

// ---------------------------------------------------------------------------------------------
// Windows at 1024 x 768.

// What is wrong with the widgets of `window` at its present size, one line each.
QStringList LayoutFaults(QWidget *window) {
    QStringList faults;
    // A window smaller than its layout's minimum size hint squeezes its widgets. This check
    // reports the actual and the needed size.
    if (window->width() < window->minimumSizeHint().width() ||
        window->height() < window->minimumSizeHint().height())
        faults << QStringLiteral("%1 is %2x%3, its layout needs %4x%5")
                      .arg(window->windowTitle())
                      .arg(window->width())
                      .arg(window->height())
                      .arg(window->minimumSizeHint().width())
                      .arg(window->minimumSizeHint().height());
    const QRect inside = window->rect();
    for (QWidget *w : window->findChildren<QWidget *>()) {
        // Hidden widgets take no room, and child windows are checked on their own, so both are
        // skipped.
        if (!w->isVisible() || w->isWindow()) continue;
        // Items of a scrolled area are clipped by it on purpose.
        if (qobject_cast<QAbstractScrollArea *>(w->parentWidget()->parentWidget())) continue;
        // Top-left mapped into window coordinates, so nested widgets are compared with the
        // window's own rectangle.
        const QRect r(w->mapTo(window, QPoint(0, 0)), w->size());
        if (!inside.contains(r)) faults << NameOf(w) + QStringLiteral(" lies outside the window");
        if (auto *b = qobject_cast<QAbstractButton *>(w)) {
            // Ampersands only mark the mnemonic and are not drawn, so they are left out of the
            // measured width. A caption 60 px wide needs a button at least 66 px wide.
            const int text = b->fontMetrics().horizontalAdvance(QString(b->text()).remove(QLatin1Char('&')));
            if (b->width() < text + 6) faults << QStringLiteral("button \"%1\" is cut").arg(b->text());
        }
        // A line edit inside a combo box is the combo's own editor and is measured through the
        // combo instead. Any other line edit or combo narrower than 48 px counts as squeezed.
        if ((qobject_cast<QLineEdit *>(w) && !qobject_cast<QComboBox *>(w->parentWidget())) ||
            qobject_cast<QComboBox *>(w))
            if (w->width() < 48)
                faults << NameOf(w) + QStringLiteral(" is squeezed to %1 px").arg(w->width());
    }
    return faults;
}

struct DialogCase {
    const char *name;
    std::function<QWidget *()> make;
};

// Each make returns a new top-level widget with no parent. dialogsFitTheScreen takes ownership of
// it.
const QList<DialogCase> &DialogCases() {
    static const QList<DialogCase> cases = {
        {"Tloginfm", [] { return new Tloginfm(nullptr); }},
        {"TDialogfm", [] { return new TDialogfm; }},
        {"TBrDateForm", [] { return new TBrDateForm; }},
        {"TFormxzsj", [] { return new TFormxzsj; }},
        {"TFormxzjb", [] { return new TFormxzjb; }},
        {"TFormxzyfzl", [] { return new TFormxzyfzl; }},
        {"TFormhyxxcx",
         [] {
             // These two windows take the shared query qfykgl, so it is opened on the member table
             // before they are built.
             dbhouse->qfykgl.Open("select * from fy_khkhb");
             return new TFormhyxxcx(dbhouse->qfykgl);
         }},
        {"TFormzdjf", [] { return new TFormzdjf; }},
        {"TFormhykxx",
         [] {
             dbhouse->qfykgl.Open("select * from fy_khkhb");
             return new TFormhykxx(dbhouse->qfykgl);
         }},
        {"TFormdxts",
         [] {
             auto *w = new TFormdxts;
             // SetBatch runs before the window is shown, so its layout is measured in the batch
             // arrangement.
             w->SetBatch();
             return w;
         }},
        {"TFormxzfyk", [] { return new TFormxzfyk; }},
        {"TFormxzfwcs", [] { return new TFormxzfwcs(BasketKind::Issue, "1001", "张三"); }},
        {"TFormcsxm", [] { return new TFormcsxm; }},
        {"TFormjcxf", [] { return new TFormjcxf("1001", "张三", "无优惠"); }},
        {"TFormfyxf", [] { return new TFormfyxf(ReadMember(*dbhouse, "1001", QString())); }},
        {"TFormczcx", [] { return new TFormczcx; }},
        {"TFormxgfyk", [] { return new TFormxgfyk("1001"); }},
        {"TFormfygs", [] { return new TFormfygs(LossStep::Lift, "1001", "张三"); }},
        {"TFormgsbb", [] { return new TFormgsbb("1001", "张三"); }},
        {"TFormtkgl", [] { return new TFormtkgl("1001", "张三", 0); }},
        {"TFormtkcx", [] { return new TFormtkcx; }},
        {"TFormzhjecx", [] { return new TFormzhjecx; }},
        {"TFormjffsbk", [] { return Settlement(new TFormjffsbk, PayMethod::Cash); }},
        {"TFormjffs2", [] { return Settlement(new TFormjffs2, PayMethod::Cash); }},
        {"TFormjffs1", [] { return Settlement(new TFormjffs1, PayMethod::Mobile); }},
        {"TFormjffsxh", [] { return Settlement(new TFormjffsxh, PayMethod::Combined); }},
        {"TFormjffsxhtk", [] { return Settlement(new TFormjffsxhtk, PayMethod::StoredValue); }},
        {"TFormspmcsz", [] { return new TFormspmcsz; }},
        {"TFormspjth",
         [] {
             return new TFormspjth({"精致洗车", "次", "服务类", 0, 30}, QString());
         }},
        {"TFormsplbsz", [] { return new TFormsplbsz; }},
        {"TFormdhspsz", [] { return new TFormdhspsz; }},
        {"TFormspxhhts", [] { return new TFormspxhhts; }},
        {"TFormtsspjg", [] { return new TFormtsspjg("精致洗车"); }},
        {"TFormxgts", [] { return new TFormxgts(1, "精致洗车", 30); }},
        {"TFormxztc", [] { return new TFormxztc; }},
        {"TFormxzyg", [] { return new TFormxzyg; }},
    };
    return cases;
}

// The main window on a 1024 x 768 screen, started (showing it runs the start-up steps) without
// the login they lead to.
struct SmallScreen {
    TFormmain main;
    SmallScreen() {
        // Resized before it is shown, so the first layout already happens at 1024 x 768.
        main.resize(kScreen);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        // Showing starts Timer1 as one of the start-up steps. Waiting for it to start, then
        // stopping it, keeps the login those steps lead to from appearing during the test.
        QTRY_VERIFY(main.Timer1->isActive());
        main.Timer1->stop();
        // Confirms the resize held after showing, so the checks really run at the small size.
        QCOMPARE(main.size(), kScreen);
    }
    QMdiSubWindow *Open(const QString &entry) {
        main.OpenEntry(entry);
        QApplication::processEvents();
        // The first subwindow, or null when the entry opened none. Callers QVERIFY the result.
        return main.MdiArea()->subWindowList().value(0);
    }
};

// The column title of what the grid shows at `p` (a point of the grid), whichever view draws it.
QString ColumnShownAt(QTableView *grid, const QPoint &p) {
    // Walks from the child at p up through its parents to the first table view. That view may be
    // one drawn over the grid rather than the grid itself.
    for (QWidget *w = grid->childAt(p); w; w = w->parentWidget())
        if (auto *view = qobject_cast<QTableView *>(w)) {
            // The point is mapped into that view's own viewport, because indexAt works in viewport
            // coordinates.
            const QModelIndex i = view->indexAt(view->viewport()->mapFrom(grid, p));
            return view->model()->headerData(i.column(), Qt::Horizontal).toString();
        }
    // Empty when no child widget lies at p, such as a point on the grid's frame.
    return {};
}
}  // namespace

class TestKeyboard : public QObject {
    Q_OBJECT
  private slots:
    // Run once, before any window is built and measured.
    void initTestCase() { SetupChineseFonts(); }

    void enterChains_data() {
        QTest::addColumn<int>("index");
        // One data row per table entry, named by the case and carrying only its index.
        for (int i = 0; i < ChainCases().size(); ++i) QTest::newRow(ChainCases()[i].name) << i;
    }

    // One table for every window: Enter walks the boxes in order, Enter in the last box does
    // what the main button does (the same messages, a question answered No for the payments).
    void enterChains() {
        QFETCH(int, index);
        // Created before make, because several windows read member 1001 in their constructors.
        ShopHome home;
        const Chain chain = ChainCases()[index].make();
        std::unique_ptr<QWidget> owner(chain.window);
        ShowActive(chain.window);
        // Stops one short of the end: the last box is tested against the main button below.
        for (int i = 0; i + 1 < chain.boxes.size(); ++i) {
            chain.boxes[i]->setFocus();
            // The focus moves through the event loop, so the check retries until it has arrived.
            QTRY_COMPARE(Focused(), chain.boxes[i]);
            PressEnter(Focused());
            QVERIFY2(Focused() == chain.boxes[i + 1],
                     qPrintable(QStringLiteral("Enter in box %1 went to %2").arg(i).arg(NameOf(Focused()))));
        }
        chain.boxes.last()->setFocus();
        QTRY_COMPARE(Focused(), chain.boxes.last());
        // Questions the test has not scripted are answered No. A payment's confirmation then ends
        // the action instead of carrying it through.
        home.messages.AnswerUnscripted(false);
        PressEnter(Focused());
        // Copied before Clear, so the button's messages can be compared with these ones, order
        // included.
        const QStringList byEnter = home.messages.texts;
        QVERIFY2(!byEnter.isEmpty(), "Enter in the last box did nothing");
        home.messages.Clear();
        chain.mainButton->click();
        QCOMPARE(byEnter, home.messages.texts);
    }

    // The amount received of the tab in view has the focus, on opening and after a tab change.
    void settlementFocusesTheAmountReceived() {
        ShopHome home;
        // Each settlement window with the tab it opens on.
        const struct {
            TFormjffs *window;
            PayMethod opens;
        } cases[] = {{new TFormjffsbk, PayMethod::Cash},
                     {new TFormjffs2, PayMethod::Cash},
                     {new TFormjffs1, PayMethod::Mobile},
                     {new TFormjffsxh, PayMethod::StoredValue},
                     {new TFormjffsxhtk, PayMethod::StoredValue}};
        for (const auto &c : cases) {
            std::unique_ptr<TFormjffs> w(c.window);
            w->SetAmountToSettle(500);
            w->SetDueAll(500);
            ShowActive(w.get());
            const TFormjffs::TabFields &f = w->Fields(c.opens);
            // The consumption windows' stored-value tab has only the due box.
            QTRY_COMPARE(Focused(), f.received && !f.received->isHidden() ? f.received : f.due);
            // The tab is chosen by casting PayMethod to an index, so the enum's order must match
            // the order of the tabs.
            w->PageControl1->setCurrentIndex(int(PayMethod::CreditCard));
            QCOMPARE(Focused(), w->Fields(PayMethod::CreditCard).received);
            w->PageControl1->setCurrentIndex(int(PayMethod::Combined));
            QCOMPARE(Focused(), w->cashPart);
            // Typing the cash goes into the received box, not over the amount due.
            w->PageControl1->setCurrentIndex(int(PayMethod::Cash));
            // After returning to the cash tab, typing goes to whatever has the focus. The checks
            // show it reached received (600) while due kept its 500.
            QTest::keyClicks(Focused(), "600");
            QCOMPARE(w->Fields(PayMethod::Cash).received->text(), QString("600"));
            QCOMPARE(w->Fields(PayMethod::Cash).due->text(), QString("500"));
        }
    }

    void topUpOpensOnTheAmount() {
        ShopHome home;
        TFormfyxf w(ReadMember(home.db(), "1001", QString()));
        ShowActive(&w);
        QTRY_COMPARE(Focused(), w.edCharged);
        // Tab walks the boxes typed into, not the member's read-only details.
        for (QLineEdit *e : {w.edCard, w.edName, w.edLevel, w.edScheme, w.edBalance})
            QVERIFY(!(e->focusPolicy() & Qt::TabFocus));
    }

    void failedLoginClearsAndFocusesThePassword() {
        ShopHome home;
        Tloginfm w(nullptr);
        ShowActive(&w);
        w.Edit1->setText("admin");
        w.Edit1->setFocus();
        QTRY_COMPARE(Focused(), w.Edit1);
        // Enter in the user box moves to the password box; the second Enter submits the login.
        PressEnter(w.Edit1);
        QCOMPARE(Focused(), w.Edit2);
        QTest::keyClicks(w.Edit2, "99");
        PressEnter(w.Edit2);
        QCOMPARE(home.messages.Last(), QString("口令错误!,请核对后重新输入！"));
        // After the refusal the password box is empty and holds the focus, and FailedLogins has
        // counted one failure.
        QCOMPARE(w.Edit2->text(), QString());
        QCOMPARE(Focused(), w.Edit2);
        // The retyped password is not appended to the wrong one.
        QTest::keyClicks(w.Edit2, "12");
        QCOMPARE(w.Edit2->text(), QString("12"));
        QCOMPARE(w.FailedLogins, 1);
    }

    void focusComesBackAfterADialog_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("button");
        // Each row names the window key used below and the text of the button to press.
        QTest::newRow("member list, 会员续费") << "fykgl"
                                               << "会员续费";
        QTest::newRow("member list, 计次卡续费") << "fykgl"
                                                 << "计次卡续费";
        QTest::newRow("member list, 新增会员") << "fykgl"
                                               << "新增会员";
        QTest::newRow("products, 商品进退货") << "spsz"
                                              << "商品进退货";
        QTest::newRow("employees, 添加") << "yggl"
                                         << "添加";
        QTest::newRow("card settings, 添加") << "fyksz"
                                             << "添加";
    }

    // Enter on the focused button opens the dialog; when it closes the button has the focus again.
    void focusComesBackAfterADialog() {
        QFETCH(QString, window);
        QFETCH(QString, button);
        ShopHome home;
        std::unique_ptr<QWidget> w;
        if (window == "fykgl") w.reset(new TFormfykgl);
        if (window == "spsz") w.reset(new TFormspsz);
        if (window == "yggl") w.reset(new TFormyggl);
        if (window == "fyksz") w.reset(new TFormfyksz);
        // Without this, closing the window would delete it under the unique_ptr.
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        ShowActive(w.get());
        // Only the member list needs a selected member before its buttons act. The row chosen is
        // the one with fykh 1001.
        if (auto *list = qobject_cast<TFormfykgl *>(w.get())) SelectWhere(list->DBGrid1, "fykh", "1001");
        QPushButton *opener = nullptr;
        // The first button whose text matches the row's button.
        for (QPushButton *b : w->findChildren<QPushButton *>())
            if (b->text() == button && !opener) opener = b;
        QVERIFY(opener);
        opener->setFocus();
        QTRY_COMPARE(Focused(), opener);
        bool opened = false;
        // The flag is set only if a modal dialog actually opens. The handler closes it again, so
        // the test goes on to the focus check.
        OnNextModalThenClose([&opened](QWidget *) { opened = true; });
        PressEnter(opener);
        QVERIFY2(opened, "Enter on the focused button did not press it");
        // The focus comes back only after the dialog has closed and events have run, hence the
        // retry.
        QTRY_COMPARE(Focused(), opener);
        QTRY_COMPARE(QApplication::activeWindow(), w.get());
    }

    // A whole top-up by keyboard: the amount, Enter to the end, the settlement confirmed with
    // Enter; the member list has the focus again afterwards.
    void topUpByKeyboardEndsInTheMemberList() {
        ShopHome home;
        TFormfykgl list;
        list.setAttribute(Qt::WA_DeleteOnClose, false);
        ShowActive(&list);
        SelectWhere(list.DBGrid1, "fykh", "1001");
        list.btnTopUp->setFocus();
        // The handler runs inside the top-up's modal loop. It types 100, then two Enters walk
        // edCredited to edRemark. The settlement handler must be registered before the last Enter
        // saves and opens the settlement.
        OnNextModal([](QWidget *d) {
            auto *topUp = qobject_cast<TFormfyxf *>(d);
            QVERIFY(topUp);
            QTRY_COMPARE(Focused(), topUp->edCharged);
            QTest::keyClicks(topUp->edCharged, "100");
            PressEnter(Focused());
            PressEnter(Focused());
            OnNextModal([](QWidget *s) {
                QTRY_COMPARE(Focused(), qobject_cast<TFormjffs *>(s)->Fields(PayMethod::Cash).received);
                QTest::keyClicks(Focused(), "100");
                PressEnter(Focused());
            });
            PressEnter(Focused());  // in 备注说明: 保存
        });
        PressEnter(list.btnTopUp);
        // 50 already in kxhje plus the 100 charged gives 150.
        QCOMPARE(home.db().Scalar("select kxhje from fy_khkhb where fykh='1001'").toDouble(), 150.0);
        QTRY_COMPARE(Focused(), list.btnTopUp);
        QTRY_COMPARE(QApplication::activeWindow(), &list);
    }

    void countSaleEndsInTheMemberList() {
        ShopHome home;
        TFormfykgl list;
        list.setAttribute(Qt::WA_DeleteOnClose, false);
        ShowActive(&list);
        SelectWhere(list.DBGrid1, "fykh", "1001");
        list.btnCountTopUp->setFocus();
        // home is captured by reference, so the basket line goes into the same database the window
        // reads.
        OnNextModal([&home](QWidget *d) {
            auto *counts = qobject_cast<TFormjcxf *>(d);
            QVERIFY(counts);
            AddServiceToBasket(home.db(), BasketKind::TopUp,
                               {"1001", "张三", "精致洗车", "5", "100", "服务类"});
            // Switching pages makes the window read the basket, picking up the line added behind
            // its back.
            counts->PageControl1->setCurrentIndex(1);  // reloads the basket
            OnNextModal([](QWidget *s) {
                QTRY_COMPARE(Focused(), qobject_cast<TFormjffs *>(s)->Fields(PayMethod::Mobile).received);
                PressEnter(Focused());
            });
            counts->btnSave->setFocus();
            PressEnter(counts->btnSave);
        });
        PressEnter(list.btnCountTopUp);
        // ycs was 0, and the basket line adds 5 counts.
        QCOMPARE(home.db().Scalar("select ycs from fy_khkhb where fykh='1001'").toDouble(), 5.0);
        QTRY_COMPARE(Focused(), list.btnCountTopUp);
    }

    void downInASearchBoxMovesIntoTheResults() {
        ShopHome home;
        TFormfykgl members;
        members.setAttribute(Qt::WA_DeleteOnClose, false);
        TFormspsz products;
        // Each search box paired with the grid Down should move into.
        const std::pair<QLineEdit *, QTableView *> boxes[] = {{members.edSearch, members.DBGrid1},
                                                              {products.edSearch, products.gridProducts}};
        for (QWidget *w : {static_cast<QWidget *>(&members), static_cast<QWidget *>(&products)})
            ShowActive(w);
        for (const auto &[box, grid] : boxes) {
            // Both windows are shown, so the box's own window is activated before its box can take
            // the focus.
            box->activateWindow();
            box->setFocus();
            QTRY_COMPARE(Focused(), box);
            QTest::keyClick(box, Qt::Key_Down);
            QCOMPARE(Focused(), grid);
            // Down must also make a row current, not only move the focus.
            QVERIFY(grid->currentIndex().isValid());
        }
    }

    void topMenusOpenWithAlt() {
        ShopHome home;
        SmallScreen screen;
        // Every top menu title must end in an uppercase letter mnemonic in brackets, such as
        // "(&H)".
        for (QMenu *m : screen.main.TopMenus())
            QVERIFY2(m->title().contains(QRegularExpression("\\(&[A-Z]\\)$")), qPrintable(m->title()));
        QCOMPARE(screen.main.TopMenu("m_fykgl")->title(), QString("会员管理(&H)"));
        screen.main.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&screen.main));
        // Alt alone moves into the menu bar, Alt with a menu's letter opens it.
        QTest::keyClick(&screen.main, Qt::Key_Alt, Qt::AltModifier);
        QVERIFY(screen.main.menuBar()->activeAction());
        QTest::keyClick(&screen.main, Qt::Key_H, Qt::AltModifier);
        QTRY_VERIFY(screen.main.TopMenu("m_fykgl")->isVisible());
        screen.main.TopMenu("m_fykgl")->close();
    }

    void workingWindowsOpenWhereTheyBelong_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("maximized");
        // Each row gives the entry to open and whether its subwindow should open maximized.
        QTest::newRow("会员卡设置") << "s_fyksz" << false;
        QTest::newRow("会员管理") << "s_fygl" << false;
        QTest::newRow("商品设置") << "s_spsz" << false;
        QTest::newRow("员工管理") << "s_yggl" << false;
        QTest::newRow("套餐设置") << "s_tc" << true;
        QTest::newRow("在线帮助") << "N4" << false;
    }

    // At the top left of the working area unless meant to fill it, and whole at 1024 x 768.
    void workingWindowsOpenWhereTheyBelong() {
        QFETCH(QString, entry);
        QFETCH(bool, maximized);
        ShopHome home;
        SmallScreen screen;
        QMdiSubWindow *sub = screen.Open(entry);
        QVERIFY(sub);
        // Grabbing paints the whole main window, so the layout has run before it is measured.
        QVERIFY(!screen.main.grab().isNull());
        const QStringList faults = LayoutFaults(sub->widget());
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
        QCOMPARE(sub->isMaximized(), maximized);
        // Each subwindow opens at the top left of the working area, and all of it lies inside the
        // viewport.
        QCOMPARE(sub->pos(), QPoint(0, 0));
        QVERIFY(screen.main.MdiArea()->viewport()->rect().contains(sub->geometry()));
    }

    void dialogsFitTheScreen_data() {
        QTest::addColumn<int>("index");
        for (int i = 0; i < DialogCases().size(); ++i) QTest::newRow(DialogCases()[i].name) << i;
    }

    void dialogsFitTheScreen() {
        QFETCH(int, index);
        ShopHome home;
        std::unique_ptr<QWidget> w(DialogCases()[index].make());
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        // frameGeometry includes the title bar and borders, so the whole window must fit the
        // screen.
        QVERIFY(w->frameGeometry().width() <= kScreen.width() &&
                w->frameGeometry().height() <= kScreen.height());
        const QStringList faults = LayoutFaults(w.get());
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
    }

    // Scrolled to the right end, the grid still shows card number and name at its left; the
    // money columns line up on the right.
    void memberListKeepsCardAndNameInView() {
        ShopHome home;
        SmallScreen screen;
        QMdiSubWindow *sub = screen.Open("s_fygl");
        auto *list = qobject_cast<TFormfykgl *>(sub->widget());
        QVERIFY(list);
        QTableView *grid = list->DBGrid1;
        QScrollBar *across = grid->horizontalScrollBar();
        // Without horizontal scrolling this test would prove nothing, so it fails instead.
        QVERIFY2(across->maximum() > 0, "the grid does not need to scroll at 1024 x 768");
        across->setValue(across->maximum());
        QApplication::processEvents();
        // A y five pixels into the first row, in grid coordinates, so ColumnShownAt sees whichever
        // view draws there.
        const int y = grid->viewport()->mapTo(grid, QPoint(0, grid->rowViewportPosition(0) + 5)).y();
        QStringList shown;
        // Samples every 20 px across the left half, starting 5 px inside the viewport.
        for (int x = grid->viewport()->mapTo(grid, QPoint(0, 0)).x() + 5; x < grid->width() / 2; x += 20)
            shown << ColumnShownAt(grid, QPoint(x, y));
        QVERIFY2(shown.contains("会员卡号") && shown.contains("会员姓名"), qPrintable(shown.join(',')));
        // A click on a card number there makes that member current, for the buttons above.
        int x = grid->viewport()->mapTo(grid, QPoint(0, 0)).x() + 5;
        while (ColumnShownAt(grid, QPoint(x, y)) != "会员卡号") x += 5;
        // Same x, second row: the click below must land on a card-number cell.
        const QPoint second(x,
                            grid->viewport()->mapTo(grid, QPoint(0, grid->rowViewportPosition(1) + 5)).y());
        // The click goes to the child that draws at that point, with the point mapped into that
        // child.
        QWidget *under = grid->childAt(second);
        QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFrom(grid, second));
        // The clicked row's member must be current, and the grid must keep the focus.
        QCOMPARE(CurrentValue(grid, "fykh").toString(), QString("1001"));
        QCOMPARE(Focused(), grid);
        for (const char *title : {"卡余额/可消费金额", "累计消费金额"}) {
            int column = -1;
            // The column is the last one whose header matches the title.
            for (int c = 0; c < grid->model()->columnCount(); ++c)
                if (grid->model()->headerData(c, Qt::Horizontal).toString() == QString::fromUtf8(title))
                    column = c;
            // Only the AlignRight bit is compared, so vertical alignment flags do not matter.
            QCOMPARE(grid->model()->index(0, column).data(Qt::TextAlignmentRole).toInt() & Qt::AlignRight,
                     int(Qt::AlignRight));
        }
    }
};

int main(int argc, char **argv) {
    GuardedApplication app(argc, argv);
    TestKeyboard test;
    // Sets the source path QFINDTESTDATA uses, which QTEST_MAIN would otherwise set.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_keyboard.moc"
