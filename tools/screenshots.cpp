// Renders the program's windows offscreen to PNG files, for looking at them and for the help:
// the main window at 1024 x 768, the smallest screen the program is used on, with each working
// window opened in it, and every dialog in its own size.
// Usage: tessaly_screenshots OUTDIR
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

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
#include "catalogue/spxhhts.h"
#include "catalogue/tsspjg.h"
#include "catalogue/xgts.h"
#include "catalogue/xztc.h"
#include "consumption/csxh.h"
#include "consumption/dhsp.h"
#include "consumption/fykh.h"
#include "consumption/xzxh.h"
#include "consumption/zhjecx.h"
#include "core/Global.h"
#include "core/clock.h"
#include "data/database.h"
#include "data/dbware.h"
#include "data/paths.h"
#include "data/schema.h"
#include "demo/demodata.h"
#include "maintenance/zhhd.h"
#include "operators/rzcx.h"
#include "operators/userfm.h"
#include "operators/yhsqgl.h"
#include "reminders/dxts.h"
#include "reminders/xzsj.h"
#include "settlement/jffs1.h"
#include "settlement/jffs2.h"
#include "settlement/jffsbk.h"
#include "settlement/jffsxh.h"
#include "settlement/jffsxhtk.h"
#include "staff/xzyg.h"
#include "stats/cstj.h"
#include "stats/czcx.h"
#include "stats/czfz.h"
#include "stats/dhtj.h"
#include "stats/fycztj.h"
#include "stats/fyqktj.h"
#include "stats/kctj.h"
#include "stats/sptj.h"
#include "stats/xhtj.h"
#include "stats/zhtj.h"
#include "ui/Dialog.h"
#include "ui/Pickdate.h"
#include "ui/daterange.h"
#include "ui/fonts.h"
#include "ui/printout.h"
#include "ui/ts.h"

namespace {
// Writes the widget's own rendering to dir/name.png and prints the path, one line per picture, so
// a caller can collect the files from standard output. grab paints into a pixmap, so nothing needs
// to be on a real screen.
void Save(QWidget *w, const QString &dir, const QString &name) {
    const QString path = QDir(dir).filePath(name + QStringLiteral(".png"));
    w->grab().save(path);
    std::printf("%s\n", qPrintable(path));
}
// Shows the widget and lets pending layout and paint events run, so the picture is not taken half
// laid out, then saves and closes it. Dialogs are pictured this way at their own size rather than
// inside the frame.
void Show(QWidget *w, const QString &dir, const QString &name) {
    w->show();
    QApplication::processEvents();
    Save(w, dir, name);
    w->close();
}

// Opens a working window from the main window's menu and saves the whole frame.
void ShowEntry(TFormmain &main, const char *entry, const QString &dir, const QString &name) {
    // The window stays open inside the main window after its picture; most groups below end with
    // CloseOtherWindows.
    main.OpenEntry(QString::fromLatin1(entry));
    QApplication::processEvents();
    Save(&main, dir, name);
}

// The card settings window in the frame, then the new-level and discount-scheme dialogs filled
// with sample values so their fields are not blank.
void ShowCardSettings(TFormmain &main, const QString &dir) {
    ShowEntry(main, "s_fyksz", dir, QStringLiteral("fyksz"));
    TFormxzjb level(&main);
    level.Fill({QStringLiteral("金卡"), 0.8, 0.9, 0, 5000});
    Show(&level, dir, QStringLiteral("xzjb"));
    TFormxzyfzl scheme(&main);
    scheme.yhmc->setText(QStringLiteral("满千返五十"));
    scheme.yhzl->setCurrentText(QStringLiteral("消费金额转现金"));
    Show(&scheme, dir, QStringLiteral("xzyfzl"));
    CloseOtherWindows();
}

// Each payment window with an amount due. The numbers agree with each other: 1200 received on 1150
// due shows 50 change, and the combined reversal's 40 cash and 60 stored value make up its 100.
void ShowSettlementWindows(TFormmain &main, const QString &dir) {
    TFormjffsbk bk(&main);
    bk.SetAmountToSettle(1150);
    bk.Fields(PayMethod::Cash).received->setText(QStringLiteral("1200"));
    bk.Fields(PayMethod::Cash).change->setText(QStringLiteral("50"));
    Show(&bk, dir, QStringLiteral("jffsbk"));
    TFormjffs2 topUp(&main);
    topUp.SetDueAll(500);
    Show(&topUp, dir, QStringLiteral("jffs2"));
    TFormjffs1 count(&main);
    count.SetDueAll(200);
    Show(&count, dir, QStringLiteral("jffs1"));
    TFormjffsxh consumption(&main);
    consumption.SetAmountToSettle(88.5);
    Show(&consumption, dir, QStringLiteral("jffsxh"));
    TFormjffsxhtk reversal(&main);
    reversal.SetAmountToSettle(100);
    reversal.SelectMethod(PayMethod::Combined);
    reversal.cashPart->setText(QStringLiteral("40"));
    reversal.storedPart->setText(QStringLiteral("60"));
    Show(&reversal, dir, QStringLiteral("jffsxhtk"));
}
// The counter on a demo member whose history holds a reversal: the screen in the frame, the entry
// window with a few lines, its product picker and the password window.
void ShowCounter(TFormmain &main, const QString &dir) {
    Tdbhouse &db = *dbhouse;
    // Takes the earliest matching row by iid, so the same member is chosen on every run over the
    // same demo data.
    const QString fykh =
        db.Scalar(
              QStringLiteral("select fykh from fy_xhhzb where ysje<0 and fykh<>'0000' order by iid limit 1"))
            .toString();
    main.OpenEntry(QStringLiteral("s_fyxh"));
    // The screen is looked up inside the MDI area after OpenEntry. Clicking search through
    // invokeMethod runs the button's click slot as a user's click would, and processEvents lets
    // the result show before the frame is saved.
    auto *screen = main.MdiArea()->findChild<TFormfykh *>();
    screen->edLookup->setText(fykh);
    QMetaObject::invokeMethod(screen->btnSearch, "click");
    QApplication::processEvents();
    Save(&main, dir, QStringLiteral("fykh"));

    // The buyer is built as BuyerOfCard in moneyops builds it: the member row, then its level
    // discounts.
    TQuery &q = db.qcx;
    q.Open(QStringLiteral("select * from fy_khkhb where fykh= :fykh "), {{"fykh", fykh}});
    Buyer buyer = BuyerOfRow(q, 0);
    q.Close();
    ReadLevelDiscounts(db, buyer);
    // The work table is emptied before and after each set of lines, so each entry window shows
    // exactly the lines added here and nothing is left for later groups.
    db.Exec(QStringLiteral("delete from fy_xhmxlsb"));
    AddPurchaseLine(db, buyer, QStringLiteral("精致洗车"), 1);
    AddPurchaseLine(db, buyer, QStringLiteral("打蜡"), 1);
    AddPurchaseLine(db, buyer, QStringLiteral("玻璃水"), 2);
    {
        // Each entry window has its own block, so it is destroyed before the work rows it shows
        // are replaced.
        TFormxzxh entry(buyer, EntryMode::Consumption, &main);
        entry.edRemark->setText(QStringLiteral("洗车后打蜡"));
        entry.cbEmployee->setEditText(QStringLiteral("王师傅"));
        Show(&entry, dir, QStringLiteral("xzxh"));
    }
    // The picker reads db.qdcxhsp, opened here with a search text. Its block ends before the query
    // is closed.
    OpenCatalogueSearch(db.qdcxhsp, QStringLiteral("洗"));
    {
        TFormdcxhspr picker(db.qdcxhsp, &main);
        Show(&picker, dir, QStringLiteral("dcxhspr"));
    }
    db.qdcxhsp.Close();
    TFormxhmm password(fykh, &main);
    password.edPassword->setText(QStringLiteral("1234"));
    Show(&password, dir, QStringLiteral("xhmm"));
    db.Exec(QStringLiteral("delete from fy_xhmxlsb"));
    AddPurchaseLine(db, buyer, QStringLiteral("精致洗车"), 1, EntryMode::Reversal);
    {
        TFormxzxh entry(buyer, EntryMode::Reversal, &main);
        entry.edRemark->setText(QStringLiteral("多收一次洗车"));
        Show(&entry, dir, QStringLiteral("xzxh_reversal"));
    }
    db.Exec(QStringLiteral("delete from fy_xhmxlsb"));
    CloseOtherWindows();
}

// The count windows in both modes over a member holding prepaid services, each with a use held, and
// the redemption window over a member with points and a unit chosen.
void ShowCountsAndRedemption(TFormmain &main, const QString &dir) {
    Tdbhouse &db = *dbhouse;
    TQuery &q = db.qcx;
    // Joins prepaid services to their members and takes the first by iid that still has a use
    // left, so the consumption window has something to use.
    q.Open(
        QStringLiteral("select k.*,b.fwmc from fy_csxhxmb_bak b "
                       "join fy_khkhb k on k.fykh=b.fykh where b.kycs>=1 order by b.iid limit 1"));
    const Buyer m = BuyerOfRow(q, 0);
    const QString fwmc = q.AsString(QStringLiteral("fwmc"));
    q.Close();
    const struct {
        CountMode mode;
        const char *name;
    } counts[] = {{CountMode::Consumption, "csxh"}, {CountMode::Reversal, "csxh_reversal"}};
    // One count line per mode, shown and then cleared from the work table before the other mode
    // adds its own.
    for (const auto &c : counts) {
        AddCountLine(db, m, fwmc, 1, c.mode, QString());
        TFormcsxh window(m, c.mode, &main);
        window.edRemark->setText(QStringLiteral("洗车一次"));
        Show(&window, dir, QString::fromLatin1(c.name));
        db.Exec(QStringLiteral("delete from fy_xhmxlsb"));
    }

    // Takes the member with the most points among those who can afford the cheapest redemption
    // goods, excluding '0000'. The goods chosen next are that cheapest item, so the selection
    // below is within reach.
    q.Open(
        QStringLiteral("select fykh,fyxm from fy_khkhb where fyjf>=(select min(dhjf) from fy_dhspszb) "
                       "and fykh<>'0000' order by fyjf desc limit 1"));
    const QString fykh = q.AsString(QStringLiteral("fykh")), fyxm = q.AsString(QStringLiteral("fyxm"));
    q.Close();
    const QString goods =
        db.Scalar(QStringLiteral("select spmc from fy_dhspszb order by dhjf limit 1")).toString();
    // The goods are entered for the card before the window opens. ReleaseRedemptions for the same
    // card follows once the window's block has ended.
    SelectRedemption(db, fykh, fyxm, goods);
    {
        TFormdhsp window({.fykh = fykh, .fyxm = fyxm}, &main);
        Show(&window, dir, QStringLiteral("dhsp"));
    }
    ReleaseRedemptions(db, fykh);
}

// The card windows over a few sample members.
void CardWindows(TFormmain &main, const QString &out) {
    QWidget *parent = &main;
    Tdbhouse &db = *dbhouse;
    // Fixed sample rows go in on top of the demo data: a discount scheme, members 1001 and 1002,
    // eight prepaid uses of a service for 1001 and a top-up record for 1001. The member windows
    // below are built on these rows.
    db.Exec(QStringLiteral(
        "insert into fy_yhfsszb(yhmc,yhzl,ckyhl,ljxhje,zhje,yhsm) values('充1000送200','存款优惠',"
        "1.2,0,0,'可消费金额=所付金额X1.2')"));
    db.Exec(QStringLiteral(
        "insert into fy_khkhb(fykh,fyxm,fydj,yhfs,yhfssm,ckje,kxhje,fyjf,ljxhje,ycs,cphm,lxdh,csrq,"
        "drq,ppxh) values('1001','张三','无卡客户','充1000送200','可消费金额=所付金额X1.2',1000,860,"
        "120,340,8,'粤B12345','13800000001','03-09','2026-03-01','宝马X5'),('1002','李四',"
        "'无卡客户','无优惠','可消费金额=所付金额X1',500,500,0,0,0,'粤B54321','','','2026-03-02',"
        "'大众')"));
    db.Exec(
        QStringLiteral("insert into fy_csxhxmb_bak(fykh,fyxm,fwmc,pyzjh,kycs,bcjf,jfrq) values('1001','张三',"
                       "'精致洗车','jzxc',8,240,'2026-03-01')"));
    db.Exec(QStringLiteral(
        "insert into fy_czb(jylsh,fykh,fyxm,yhfs,fydj,jfrq,ckje,kxhje,czy,jfsj,ckbz,bzsm) values("
        "'BK2603010010001','1001','张三','充1000送200','无卡客户','2026-03-01',1000,1200,'admin',"
        "'2026-03-01 10:00:00','办卡充值','办卡充值1000元')"));
    // Same steps as Show, kept local to this group.
    const auto shoot = [&out](QWidget *w, const char *name) {
        w->show();
        QApplication::processEvents();
        Save(w, out, QString::fromLatin1(name));
        w->close();
    };
    ShowEntry(main, "s_fygl", out, QStringLiteral("fykgl"));
    // Scrolled to the last columns: card number and name stay in view.
    auto *list = main.findChild<TFormfykgl *>();
    // Setting the horizontal bar to its maximum scrolls the grid to its last columns.
    list->DBGrid1->horizontalScrollBar()->setValue(list->DBGrid1->horizontalScrollBar()->maximum());
    QApplication::processEvents();
    Save(&main, out, QStringLiteral("fykgl_scrolled"));
    // Moves the list query to its first row; the member view and the card picker are both built
    // over this same query.
    dbhouse->qfykgl.First();
    TFormhyxxcx view(dbhouse->qfykgl, parent);
    shoot(&view, "hyxxcx");
    TFormzdjf points(parent);
    shoot(&points, "zdjf");
    TFormhykxx picker(dbhouse->qfykgl, parent);
    shoot(&picker, "hykxx");
    CloseOtherWindows();
    TFormdxts sms(parent);
    sms.SetBatch();
    shoot(&sms, "dxts");
    TFormxzfyk issue(parent);
    // The issue window gets card 1003, a number not among the sample members. A ten-use service
    // line for 200 goes into the issue basket, so the counts page, index 2, pictured next, has a
    // row.
    issue.edCard->setText(QStringLiteral("1003"));
    AddServiceToBasket(db, BasketKind::Issue,
                       {QStringLiteral("1003"), QString(), QStringLiteral("精致洗车"), QStringLiteral("10"),
                        QStringLiteral("200"), QStringLiteral("服务类")});
    shoot(&issue, "xzfyk");
    issue.PageControl1->setCurrentIndex(2);
    shoot(&issue, "xzfyk_counts");
    TFormxzfwcs item(BasketKind::Issue, QStringLiteral("1003"), QString(), parent);
    shoot(&item, "xzfwcs");
    TFormcsxm services(parent);
    shoot(&services, "csxm");
    TFormjcxf counts(QStringLiteral("1001"), QStringLiteral("张三"), QStringLiteral("充1000送200"), parent);
    shoot(&counts, "jcxf");
    TFormfyxf topUp(ReadMember(db, QStringLiteral("1001"), QString()), parent);
    shoot(&topUp, "fyxf");
    TFormczcx query(parent);
    query.edFrom->setText(QStringLiteral("2026-01-01"));
    query.edTo->setText(QStringLiteral("2026-12-31"));
    // The top-up query runs through its button slot before the picture.
    QMetaObject::invokeMethod(query.btnQuery, "click");
    shoot(&query, "czcx");
    TFormxgfyk edit(QStringLiteral("1001"), parent);
    shoot(&edit, "xgfyk");
    TFormfygs loss(LossStep::Report, QStringLiteral("1001"), QStringLiteral("张三"), parent);
    shoot(&loss, "fygs");
    TFormgsbb reissue(QStringLiteral("1001"), QStringLiteral("张三"), parent);
    shoot(&reissue, "gsbb");
    TFormtkgl cardReturn(QStringLiteral("1001"), QStringLiteral("张三"), 0, parent);
    shoot(&cardReturn, "tkgl");
    TFormtkcx returned(parent);
    shoot(&returned, "tkcx");
    // Made on the heap with main as parent and closed explicitly after its picture. Its start date
    // is cleared before the query runs.
    auto *conversions = new TFormzhjecx(parent);
    conversions->range->edFrom->clear();
    QMetaObject::invokeMethod(conversions->btnQuery, "click");
    shoot(conversions, "zhjecx");
    conversions->close();
}

// The catalogue and staff windows over the demo shop's master data.
void ShowCatalogue(TFormmain &main, const QString &dir) {
    ShowEntry(main, "s_spsz", dir, QStringLiteral("spsz"));
    // The product dialogs are filled from the current row of dbhouse->qspmcsz. The restock dialog
    // takes five fields of that same row plus a sample batch name.
    const TQuery &product = dbhouse->qspmcsz;
    TFormspmcsz spmcsz;
    spmcsz.Fill(product);
    Show(&spmcsz, dir, QStringLiteral("spmcsz"));
    TFormspjth spjth({product.AsString(QStringLiteral("spmc")), product.AsString(QStringLiteral("spdw")),
                      product.AsString(QStringLiteral("sslb")), product.AsFloat(QStringLiteral("jhdj")),
                      product.AsFloat(QStringLiteral("xsdj"))},
                     QStringLiteral("春季进货"));
    Show(&spjth, dir, QStringLiteral("spjth"));
    TFormsplbsz splbsz;
    Show(&splbsz, dir, QStringLiteral("splbsz"));
    TFormdhspsz dhspsz;
    // Sample redemption goods, so the dialog shows filled fields.
    dhspsz.Fill(QStringLiteral("车用香水"), 20, 300, QStringLiteral("cyxs"));
    Show(&dhspsz, dir, QStringLiteral("dhspsz"));
    {
        // Block-scoped, so this window is gone before the next dialog is made.
        TFormspxhhts spxhhts;
        Show(&spxhhts, dir, QStringLiteral("spxhhts"));
    }
    TFormtsspjg tsspjg(QStringLiteral("精洗洗车"));
    Show(&tsspjg, dir, QStringLiteral("tsspjg"));
    TFormxgts xgts(1, QStringLiteral("更换机油"), 90);
    Show(&xgts, dir, QStringLiteral("xgts"));
    ShowEntry(main, "s_tc", dir, QStringLiteral("tcb"));
    {
        TFormxztc xztc;
        xztc.ShowItemsOfCurrent();
        Show(&xztc, dir, QStringLiteral("xztc"));
    }
    ShowEntry(main, "s_yggl", dir, QStringLiteral("yggl"));
    TFormxzyg xzyg;
    xzyg.Fill({QStringLiteral("王小明"), QStringLiteral("13800001111"), QStringLiteral("城东路18号"),
               QStringLiteral("洗车组"), QStringLiteral("wxm")});
    Show(&xzyg, dir, QStringLiteral("xzyg"));
}

// A printed page as a picture: the job goes to a PDF file, pdftoppm makes the picture.
void SavePrint(QPushButton *print, const QString &dir, const QString &name) {
    // The print button is clicked while printing goes to PDFs in a temporary folder. Routing is
    // reset straight after, so later clicks print as usual. When no job came out, nothing is saved
    // and no path is printed.
    QTemporaryDir pdfs;
    SetPrintToPdf(pdfs.path());
    QMetaObject::invokeMethod(print, "click");
    const QList<PrintJob> jobs = PrintJobs();
    SetPrintToPdf(QString());
    if (jobs.isEmpty()) return;
    const QString path = QDir(dir).filePath(name);
    // pdftoppm with -singlefile renders only the first page, at 60 dpi, to dir/name.png, the path
    // printed below. QProcess::execute waits for it to finish, before the temporary folder and its
    // PDF are removed on return.
    QProcess::execute(QStringLiteral("pdftoppm"),
                      {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"),
                       QStringLiteral("-singlefile"), jobs.first().file, path});
    std::printf("%s.png\n", qPrintable(path));
}

// The statistics over the demo shop's last month (it ends yesterday).
void ShowStatistics(TFormmain &main, const QString &dir) {
    // from is 31 days back and to is yesterday, e.g. run on day 40 of the year the span is days 9
    // to 39.
    const QString from = DateText(Today().addDays(-31)), to = DateText(Today().addDays(-1));
    main.OpenEntry(QStringLiteral("s_zhtj"));
    auto *zhtj = main.MdiArea()->findChild<TFormzhtj *>();
    // The top-up tab covers yesterday only; the summary tab, index 1, covers the whole span.
    zhtj->rangeTopUps->edFrom->setText(DateText(Today().addDays(-1)));
    zhtj->rangeTopUps->edTo->setText(to);
    QMetaObject::invokeMethod(zhtj->btnTopUpQuery, "click");
    QApplication::processEvents();
    Save(&main, dir, QStringLiteral("zhtj"));
    zhtj->PageControl1->setCurrentIndex(1);
    zhtj->rangeSummary->edFrom->setText(from);
    zhtj->rangeSummary->edTo->setText(to);
    QMetaObject::invokeMethod(zhtj->btnSummaryQuery, "click");
    QApplication::processEvents();
    Save(&main, dir, QStringLiteral("zhtj_summary"));
    SavePrint(zhtj->btnPrint, dir, QStringLiteral("zhpjbb"));
    // This entry also shows a TFormzhtj. It is looked up again and its summary is run from
    // yesterday, giving the one-day picture.
    main.OpenEntry(QStringLiteral("s_fygs"));
    zhtj = main.MdiArea()->findChild<TFormzhtj *>();
    zhtj->PageControl1->setCurrentIndex(1);
    zhtj->rangeSummary->edFrom->setText(to);
    QMetaObject::invokeMethod(zhtj->btnSummaryQuery, "click");
    QApplication::processEvents();
    Save(&main, dir, QStringLiteral("zhtj_shift"));

    main.OpenEntry(QStringLiteral("s_fyxhtj"));
    auto *xhtj = main.MdiArea()->findChild<TFormxhtj *>();
    const struct {
        DateRangeBox *range;
        QPushButton *query;
        const char *name;
    } tabs[] = {{xhtj->rangeVouchers, xhtj->btnVoucherQuery, "xhtj"},
                {xhtj->rangeLines, xhtj->btnLineQuery, "xhtj_lines"},
                {xhtj->rangeRanking, xhtj->btnRankQuery, "xhtj_ranking"},
                {xhtj->rangeStaff, xhtj->btnStaffQuery, "xhtj_staff"}};
    // Four tabs in order. Only the ranking tab, index 2, starts at from; the others cover
    // yesterday alone.
    for (int i = 0; i < 4; ++i) {
        xhtj->PageControl1->setCurrentIndex(i);
        tabs[i].range->edFrom->setText(i == 2 ? from : to);
        tabs[i].range->edTo->setText(to);
        QMetaObject::invokeMethod(tabs[i].query, "click");
        QApplication::processEvents();
        Save(&main, dir, QString::fromLatin1(tabs[i].name));
    }

    main.OpenEntry(QStringLiteral("s_dhsptj"));
    auto *dhtj = main.MdiArea()->findChild<TFormdhtj *>();
    dhtj->range->edFrom->setText(from);
    dhtj->range->edTo->setText(to);
    QMetaObject::invokeMethod(dhtj->btnQuery, "click");
    QApplication::processEvents();
    Save(&main, dir, QStringLiteral("dhtj"));
    SavePrint(dhtj->btnPrint, dir, QStringLiteral("dhcxbb"));

    main.OpenEntry(QStringLiteral("s_spxhtj"));
    auto *sptj = main.MdiArea()->findChild<TFormsptj *>();
    // Both pages are queried before one processEvents: summary over the whole span, lines over
    // yesterday. The second page is pictured after switching tabs.
    for (TFormsptj::Page *page : {&sptj->summary, &sptj->lines}) {
        page->range->edFrom->setText(page == &sptj->summary ? from : to);
        page->range->edTo->setText(to);
        QMetaObject::invokeMethod(page->btnQuery, "click");
    }
    QApplication::processEvents();
    Save(&main, dir, QStringLiteral("sptj"));
    sptj->PageControl1->setCurrentIndex(1);
    QApplication::processEvents();
    Save(&main, dir, QStringLiteral("sptj_lines"));

    main.OpenEntry(QStringLiteral("s_spkctj"));
    auto *kctj = main.MdiArea()->findChild<TFormkctj *>();
    // The stock query has no date range. The purchase query runs with its start date cleared.
    QMetaObject::invokeMethod(kctj->btnStockQuery, "click");
    QApplication::processEvents();
    Save(&main, dir, QStringLiteral("kctj"));
    SavePrint(kctj->btnStockReport, dir, QStringLiteral("kctjbb"));
    kctj->PageControl1->setCurrentIndex(1);
    kctj->range->edFrom->clear();
    QMetaObject::invokeMethod(kctj->btnPurchaseQuery, "click");
    QApplication::processEvents();
    Save(&main, dir, QStringLiteral("kctj_purchases"));
    SavePrint(kctj->btnPurchaseReport, dir, QStringLiteral("jhcxbb"));

    main.OpenEntry(QStringLiteral("s_fyqktj"));
    auto *fyqktj = main.MdiArea()->findChild<TFormfyqktj *>();
    fyqktj->range->edFrom->setText(from);
    fyqktj->range->edTo->setText(to);
    QMetaObject::invokeMethod(fyqktj->btnQuery, "click");
    QApplication::processEvents();
    Save(&main, dir, QStringLiteral("fyqktj"));
    SavePrint(fyqktj->btnReport, dir, QStringLiteral("fyktjbb"));
    // Both entries open a TFormfycztj, each queried for yesterday. Only the one from s_fycztj is
    // printed.
    for (const char *entry : {"s_fycztj", "N5"}) {
        main.OpenEntry(QString::fromLatin1(entry));
        auto *window = main.MdiArea()->findChild<TFormfycztj *>();
        window->range->edFrom->setText(to);
        window->range->edTo->setText(to);
        QMetaObject::invokeMethod(window->btnQuery, "click");
        QApplication::processEvents();
        const bool topUps = QLatin1String(entry) == QLatin1String("s_fycztj");
        Save(&main, dir, topUps ? QStringLiteral("fycztj") : QStringLiteral("czmx"));
        if (topUps) SavePrint(window->btnReport, dir, QStringLiteral("fycztjbb"));
    }
    main.OpenEntry(QStringLiteral("s_ycstj"));
    auto *cstj = main.MdiArea()->findChild<TFormcstj *>();
    // This query runs without setting any dates.
    QMetaObject::invokeMethod(cstj->btnQuery, "click");
    QApplication::processEvents();
    Save(&main, dir, QStringLiteral("cstj"));
    main.OpenEntry(QStringLiteral("s_czfz"));
    auto *czfz = main.MdiArea()->findChild<TFormczfz *>();
    czfz->range->edFrom->setText(from);
    czfz->range->edTo->setText(to);
    QMetaObject::invokeMethod(czfz->btnQuery, "click");
    QApplication::processEvents();
    Save(&main, dir, QStringLiteral("czfz"));
    SavePrint(czfz->btnPrint, dir, QStringLiteral("czfzbb"));
    CloseOtherWindows();
}
// The operators, their rights, the log, and the reminders after login.
void ShowOperators(TFormmain &main, const QString &dir) {
    // The operator window in the frame, then the password and rename dialogs with sample values.
    ShowEntry(main, "s_xzczy", dir, QStringLiteral("userfm"));
    Tmmlr1_fm password;
    Show(&password, dir, QStringLiteral("mmlr1"));
    TFormxgxm rename(QStringLiteral("张敏"));
    Show(&rename, dir, QStringLiteral("xgxm"));
    main.OpenEntry(QStringLiteral("s_czysqgl"));
    auto *rights = main.MdiArea()->findChild<Tyhsqglfm *>();
    // findText gives -1 when the code is not in the list, and setCurrentIndex(-1) then clears the
    // selection. Focus goes to the list, as it would after choosing a code.
    rights->cbCode->setCurrentIndex(rights->cbCode->findText(QStringLiteral("zhangm")));
    rights->lstMain->setFocus();
    QApplication::processEvents();
    Save(&main, dir, QStringLiteral("yhsqgl"));
    main.OpenEntry(QStringLiteral("s_czyrzcx"));
    auto *log = main.MdiArea()->findChild<TFormrzcx *>();
    // The log query covers the last 30 days.
    log->range->edFrom->setText(DateText(Today().addDays(-30)));
    QMetaObject::invokeMethod(log->btnQuery, "click");
    QApplication::processEvents();
    Save(&main, dir, QStringLiteral("rzcx"));
    main.bitxtts->click();
    QApplication::processEvents();
    Save(&main, dir, QStringLiteral("xtts"));
    CloseOtherWindows();
}
// The maintenance windows: parameters, backup and restore, initialization.
void ShowMaintenance(TFormmain &main, const QString &dir) {
    ShowEntry(main, "s_qtsz", dir, QStringLiteral("qtcs"));
    ShowEntry(main, "s_sjbf", dir, QStringLiteral("xtbf"));
    ShowEntry(main, "s_csh", dir, QStringLiteral("xtcsh"));
    ShowEntry(main, "s_dyzl", dir, QStringLiteral("dyzl"));
    // The ledger check after a member's points were changed by hand.
    dbhouse->Exec(
        QStringLiteral("update fy_khkhb set fyjf=fyjf+5 where fykh=(select max(fykh) from fy_khkhb)"));
    main.OpenEntry(QStringLiteral("s_zhhd"));
    // The audit is clicked only if its window was found.
    if (auto *audit = main.MdiArea()->findChild<TFormzhhd *>()) audit->btnAudit->click();
    QApplication::processEvents();
    Save(&main, dir, QStringLiteral("zhhd"));
    dbhouse->Exec(
        QStringLiteral("update fy_khkhb set fyjf=fyjf-5 where fykh=(select max(fykh) from fy_khkhb)"));
    CloseOtherWindows();
}
}  // namespace

int main(int argc, char **argv) {
    // Set before QApplication is built, since the platform plugin is chosen then. The windows are
    // drawn with no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tessaly"));
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs/screenshots");
    QDir().mkpath(out);
    SetupChineseFonts();

    // A temporary home gives every run a fresh database, removed when main returns. A non-empty
    // result from CreateDatabase ends the run with status 1.
    QTemporaryDir home;
    SetProgramDir(home.path());
    QDir().mkpath(DataDir());
    if (!CreateDatabase(DatabasePath()).isEmpty()) return 1;
    TGlobal settings(home.path(), QStringLiteral("tessaly"));
    // Global and dbhouse point at locals of main, which stay alive until every group below has
    // run.
    Global = &settings;
    Tdbhouse data;
    dbhouse = &data;
    OpenDatabase(data, DatabasePath());
    // The pictures show the small demo shop, not empty grids.
    DemoPlan demo;
    DemoPlanFor(QStringLiteral("small"), &demo);
    GenerateDemoData(data, demo, 1);

    TFormmain main;
    main.resize(1024, 768);
    main.show();
    // Showing runs the start-up steps; the login they start is not part of the pictures.
    while (!main.Timer1->isActive()) QApplication::processEvents();
    // The operator is set by hand and AfterLogin is called directly, in place of a login.
    main.Timer1->stop();
    CurrentOperator = QStringLiteral("admin");
    main.AfterLogin();
    QApplication::processEvents();
    Save(&main, out, QStringLiteral("main"));

    Tloginfm login(&main);
    login.show();
    QApplication::processEvents();
    Save(&login, out, QStringLiteral("login"));
    login.LoginAttempted = true;
    login.close();

    {
        // The notice lives for its block; the shared info box is pictured while the notice is up.
        WorkingNotice notice(QStringLiteral("系统正在进行数据备份,请稍候..."));
        Save(InfoBox(), out, QStringLiteral("tsfm"));
    }
    TBrDateForm picker(&main);
    picker.show();
    QApplication::processEvents();
    Save(&picker, out, QStringLiteral("pickdate"));
    picker.close();
    TDialogfm password(&main);
    password.show();
    password.Edit1->setText(QStringLiteral("1234"));
    QApplication::processEvents();
    Save(&password, out, QStringLiteral("dialog"));
    password.close();

    TFormxzsj event(&main);
    event.SetMember(QStringLiteral("1001"), QStringLiteral("张三"));
    event.SetEvent(QStringLiteral("保险到期"), QDate(2026, 6, 30), QStringLiteral("交强险续保"));
    event.show();
    // The event dialog is activated and its first field given focus, so the picture shows it as in
    // use.
    event.activateWindow();
    event.Edit1->setFocus();
    QApplication::processEvents();
    Save(&event, out, QStringLiteral("xzsj"));
    event.close();

    // The groups share one database and run in this order. CardWindows adds its sample members
    // before the later groups run, and ShowMaintenance undoes its own points change before it
    // returns.
    ShowCardSettings(main, out);
    ShowSettlementWindows(main, out);
    ShowCounter(main, out);
    ShowCountsAndRedemption(main, out);
    CardWindows(main, out);
    ShowCatalogue(main, out);
    ShowStatistics(main, out);
    ShowOperators(main, out);
    ShowMaintenance(main, out);
    return 0;
}
