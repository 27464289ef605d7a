// The consumption screen: lookup, refusals, the member password and the main path of a sale.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

#include "cards/hykxx.h"
#include "consumption/csxh.h"
#include "consumption/dhsp.h"
#include "consumption/fykh.h"
#include "consumption/xzxh.h"
#include "demo/demodata.h"
#include "settlement/jffsxh.h"
#include "settlement/jffsxhtk.h"
#include "settlement/membercard.h"
#include "support/counter.h"
#include "support/testenv.h"
#include "ui/entry.h"
#include "ui/grid.h"

namespace {
// Builds a member from the four given texts. Every other TestMember field keeps its default, so
// password, balance, points and validity are the same for all members made this way.
TestMember Member(const QString &fykh, const QString &fyxm, const QString &lxdh, const QString &cphm) {
    TestMember m;
    m.fykh = fykh;
    m.fyxm = fyxm;
    m.lxdh = lxdh;
    m.cphm = cphm;
    return m;
}

// 10001 张三 (zs), 10002 李四 (ls), 20001 王五 (ww).
void MakeMembers(Tdbhouse &db) {
    // These rows are chosen so lookups overlap. Both 1000x cards share a card prefix, 10001 and
    // 20001 share the phone prefix 1390000 and the plate text B12, and only 10001 has the initials
    // zs. The walk-in card 0000 exists before these three are added, which is why it appears in
    // some expected lists.
    MakeMember(db, Member("10001", "张三", "13900001111", "粤B12345"));
    MakeMember(db, Member("10002", "李四", "13800002222", "粤A99999"));
    MakeMember(db, Member("20001", "王五", "13900003333", "粤B12999"));
}

// Reads fykh from every row in the query's order, starting at First. The query is left at Eof, so
// a caller that reads a current row afterwards has to move the cursor again.
QStringList Cards(TQuery &q) {
    QStringList cards;
    for (q.First(); !q.Eof(); q.Next()) cards << q.AsString("fykh");
    return cards;
}

// Types `password` into the member password window, then hands the entry window that opens next
// to `use`.
void ThroughPasswordToEntry(const QString &password, const std::function<void(TFormxzxh *)> &use) {
    // The outer handler waits for the password window. The handler for the entry window is
    // registered before Return is pressed, because that key is what accepts the password and opens
    // the entry window.
    OnNextModal([=](QWidget *modal) {
        auto *window = qobject_cast<TFormxhmm *>(modal);
        // Inside a lambda, QVERIFY returns only from the lambda. A wrong window type therefore
        // stops this handler and is recorded as a failure, but does not leave the test slot.
        QVERIFY(window);
        Type(window->edPassword, password);
        OnNextModal([=](QWidget *next) {
            auto *entry = qobject_cast<TFormxzxh *>(next);
            QVERIFY(entry);
            use(entry);
        });
        QTest::keyClick(window->edPassword, Qt::Key_Return);
    });
}

// Every lookup in these tests is started by typing and then pressing Return in the lookup box, so
// the key handling of edLookup is exercised each time.
void LookUp(TFormfykh &w, const QString &text) {
    Type(w.edLookup, text);
    QTest::keyClick(w.edLookup, Qt::Key_Return);
}
}  // namespace

// Drives TFormfykh and the functions behind it: the member lookup statement, refusals, the
// password window, the picker, the history lists and totals, sales, reversals, and points
// redemptions.
class TestConsumptionScreen : public QObject {
    Q_OBJECT
  private slots:
    // Each row gives a lookup text and the cards expected. Card and phone match only from their
    // start, while initials and plate match anywhere in the stored text.
    void lookupStatement_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("cards");
        QTest::newRow("card prefix") << "1000" << QStringList{"10001", "10002"};
        QTest::newRow("card is not matched inside") << "0001" << QStringList{};
        QTest::newRow("initials contained, any case") << "S" << QStringList{"0000", "10001", "10002"};
        QTest::newRow("initials") << "zs" << QStringList{"10001"};
        QTest::newRow("phone prefix") << "1390000" << QStringList{"10001", "20001"};
        QTest::newRow("phone is not matched inside") << "0000222" << QStringList{};
        QTest::newRow("plate contained") << "B12" << QStringList{"10001", "20001"};
        QTest::newRow("plate with its province") << "粤A9" << QStringList{"10002"};
        QTest::newRow("the name itself is not searched") << "张三" << QStringList{};
        QTest::newRow("empty matches everyone") << "" << QStringList{"0000", "10001", "10002", "20001"};
        // Pasted pages of text: no stored text is that long, and the engine refuses the pattern.
        QTest::newRow("longer than any stored text") << QString(20000, QChar(0x6D17)) << QStringList{};
    }
    // The lookup is opened on qfygl, the query the picker reads. The test checks both the matched
    // cards and that exactly these six columns are fetched.
    void lookupStatement() {
        QFETCH(QString, text);
        QFETCH(QStringList, cards);
        TestHome home;
        MakeMembers(home.db());
        OpenMemberLookup(home.db().qfygl, text);
        QCOMPARE(Cards(home.db().qfygl), cards);
        // Only what the picker lists is read.
        QCOMPARE(home.db().qfygl.FieldNames(), (QStringList{"iid", "fykh", "fyxm", "yhfs", "fydj", "lxdh"}));
    }

    // Texts of three characters and more are served by the trigram index: over a demo shop it finds
    // exactly what reading every member finds, after edits and deletions as well.
    void indexedLookupFindsWhatTheScanFinds() {
        // The reference for every lookup is a full scan of fy_khkhb, compared card list against
        // card list.
        TestHome home;
        Tdbhouse &db = home.db();
        GenerateDemoData(db, {1500, 2, 10, 2, 20, 2, 1, 0}, 11);
        // The scan uses plain LIKE with the same matching rules as the lookup: prefix for card and
        // phone, contained text for initials and plate. LikeLiteral and the backslash escape make
        // patterns such as "%12" and "1_3" match their % and _ literally.
        const auto scan = [&](const QString &text) {
            TQuery q(db, "scan");
            q.Open(
                "select fykh from fy_khkhb where fykh like :prefix escape '\\' or pyzjh like :contains "
                "escape "
                "'\\' or lxdh like :prefix escape '\\' or cphm like :contains escape '\\' order by fykh",
                {{"prefix", LikeLiteral(text) + '%'}, {"contains", '%' + LikeLiteral(text) + '%'}});
            return Cards(q);
        };
        // The fixed patterns include texts shorter than three characters, a quote and LIKE
        // wildcards. Each of up to 40 sampled members adds five more: a middle part of the plate,
        // its last four characters, the whole plate, lower-cased initials and the first three
        // initials.
        QStringList patterns = {"粤A", "粤B1", "100", "1001", "139", "0000", "QQQ", "a\"b", "%12", "1_3"};
        TQuery sample(db, "sample");
        sample.Open("select cphm,pyzjh from fy_khkhb where fykh<>'0000' order by iid limit 40");
        for (sample.First(); !sample.Eof(); sample.Next()) {
            const QString plate = sample.AsString("cphm"), initials = sample.AsString("pyzjh");
            patterns << plate.mid(1, 3) << plate.right(4) << plate << initials.toLower() << initials.left(3);
        }
        // The first five members by iid are among those sampled, and their plates are replaced by
        // one shared new plate. Patterns built from the old plates must then stop finding them,
        // while "Z99X" and "99x9" must find the new plate, through the index as well as the scan.
        db.Exec(
            "update fy_khkhb set cphm='粤Z99X99' where iid in (select iid from fy_khkhb order by iid limit "
            "5)");
        // Deleting the five highest iids checks that removed members also leave the indexed
        // results.
        db.Exec("delete from fy_khkhb where iid in (select iid from fy_khkhb order by iid desc limit 5)");
        patterns << "Z99X"
                 << "99x9";
        int indexed = 0;
        for (const QString &text : std::as_const(patterns)) {
            OpenMemberLookup(db.qfygl, text);
            QCOMPARE(Cards(db.qfygl), scan(text));
            // This counts how many patterns the contains index served. There are at most 10 + 40×5
            // + 2 = 212 patterns. Locally more than 100 of them must go through the index; on a
            // server backend none do.
            indexed += UsesContainsIndex(db, text);
        }
        QVERIFY(db.IsServer() ? indexed == 0 : indexed > 100);
        // After the edits, exactly the five renamed members carry Z99X.
        OpenMemberLookup(db.qfygl, "Z99X");
        QCOMPARE(db.qfygl.RecordCount(), 5);
    }

    // The test's current day falls between the first two rows. A validity ending the day before is
    // refused, one ending that day is still served, and an empty date sets no limit. A lost card
    // is refused whatever the date.
    void refusals_data() {
        QTest::addColumn<QDate>("yxrq");
        QTest::addColumn<bool>("lost");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("valid until yesterday")
            << QDate(2026, 3, 14) << false << "此会员已过有效日期,不能消费！";
        QTest::newRow("valid until today") << QDate(2026, 3, 15) << false << "";
        QTest::newRow("no valid-until date") << QDate() << false << "";
        QTest::newRow("lost") << QDate() << true << "此会员已挂失,不能消费！";
    }
    void refusals() {
        QFETCH(QDate, yxrq);
        QFETCH(bool, lost);
        QFETCH(QString, refusal);
        TestHome home;
        TestMember m;
        m.yxrq = yxrq;
        m.lost = lost;
        MakeMember(home.db(), m);
        // An empty refusal means the card is served. The screen shows 1001 only then; otherwise it
        // leaves the card field empty and shows the refusal text as the only message.
        QCOMPARE(ServingRefusal(home.db(), "1001"), refusal);
        TFormfykh w;
        w.show();
        LookUp(w, "1001");
        QCOMPARE(w.Field("fykh")->text(), refusal.isEmpty() ? QStringLiteral("1001") : QString());
        QCOMPARE(home.messages.texts, refusal.isEmpty() ? QStringList{} : QStringList{refusal});
    }

    // The stored fymm must not equal the typed password, so it is kept in another form. "ABC" is
    // then accepted for "abc", "abd" is refused with the window left open, and the walk-in card is
    // not asked for a password at all.
    void passwordIsVerifiedAgainstItsHash() {
        TestHome home;
        TestMember m;
        m.password = "abc";
        MakeMember(home.db(), m);
        QVERIFY(home.db().Scalar("select fymm from fy_khkhb where fykh='1001'").toString() != "abc");
        QVERIFY(AsksMemberPassword(home.db(), "1001"));
        QVERIFY(!AsksMemberPassword(home.db(), kWalkInCard));
        TFormxhmm w("1001");
        w.show();
        Type(w.edPassword, "abd");
        QTest::keyClick(w.edPassword, Qt::Key_Return);
        QCOMPARE(home.messages.Last(), QStringLiteral("密码输入不对！"));
        QVERIFY(w.isVisible());
        Type(w.edPassword, "ABC");
        Click(w.btnOk);
        QCOMPARE(w.result(), int(QDialog::Accepted));
        TFormxhmm cancelled("1001");
        cancelled.show();
        Click(cancelled.btnCancel);
        QCOMPARE(cancelled.result(), int(QDialog::Rejected));
    }

    // Several matches: the picker; "返回" keeps the member shown, a pick shows the new one.
    void lookupThroughThePicker() {
        // One match, as with zs, shows the member directly without the picker.
        TestHome home;
        MakeMembers(home.db());
        TFormfykh w;
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QVERIFY(w.edLookup->hasFocus());
        LookUp(w, "zs");
        QCOMPARE(w.Field("fyxm")->text(), QStringLiteral("张三"));
        // Down in the lookup box moves the focus to the consumptions list.
        QTest::keyClick(w.edLookup, Qt::Key_Down);
        QCOMPARE(w.focusWidget(), w.gridConsumptions);
        w.edLookup->setFocus();
        // The three field texts are joined: plate 粤B12345, stored value 0, then 3 for ycs.
        QCOMPARE(w.Field("cphm")->text() + w.Field("kxhje")->text() + w.Field("ycs")->text(),
                 QStringLiteral("粤B123450") + "3");
        // B12 matches two members, so the picker opens. 返回 closes it and keeps 10001 on screen.
        OnNextModalThenClose([](QWidget *modal) { Click(qobject_cast<TFormhykxx *>(modal)->btnBack); });
        LookUp(w, "B12");
        QCOMPARE(w.Field("fykh")->text(), QStringLiteral("10001"));
        OnNextModalThenClose([](QWidget *modal) {
            auto *picker = qobject_cast<TFormhykxx *>(modal);
            QCOMPARE(picker->DBGrid1->model()->rowCount(), 2);
            // The picker rows follow card order, 10001 then 20001, so row 1 picks 20001.
            picker->DBGrid1->setCurrentIndex(picker->DBGrid1->model()->index(1, 0));
            Click(picker->btnOk);
        });
        LookUp(w, "B12");
        QCOMPARE(w.Field("fykh")->text(), QStringLiteral("20001"));
        // A text that matches nobody shows a message and leaves the member that was shown.
        LookUp(w, "nobody");
        QCOMPARE(home.messages.Last(), QStringLiteral("没有您需要查询的数据！"));
        QCOMPARE(w.Field("fykh")->text(), QStringLiteral("20001"));
        Click(w.btnClear);
        QVERIFY(w.Field("fykh")->text().isEmpty());
        QCOMPARE(w.focusWidget(), w.edLookup);
    }

    void listsTotalsAndReversalsInRed() {
        TestHome home;
        Tdbhouse &db = home.db();
        MakeMembers(db);
        // Each summary row sets ysje and ssje to the same amount, for card 10001, paid in cash.
        const auto summary = [&](const char *pzhm, double amount, double counts, double points) {
            db.Exec(
                "insert into fy_xhhzb(pzhm,fykh,ysje,ssje,xhcs,sdjf,fkfs) "
                "values(:p,'10001',:a,:a,:c,:s,'现金')",
                {{"p", pzhm}, {"a", amount}, {"c", counts}, {"s", points}});
        };
        // The three rows are a sale of 188 earning 1 point, a reversal of −88 taking the point
        // back, and a row of counts only.
        summary("XH1", 188, 0, 1);
        summary("XH2", -88, 0, -1);
        summary("XH3", 0, 2, 0);
        db.Exec("insert into fy_xhmxb(pzhm,fykh,spmc,dj,sl,hjje) values('XH1','10001','打蜡',150,1,150)");
        db.Exec("insert into fy_xhmxb(pzhm,fykh,spmc,dj,sl,hjje) values('XH1','10001','车蜡',38,1,38)");
        TFormfykh w;
        w.show();
        LookUp(w, "10001");
        QAbstractItemModel *list = w.gridConsumptions->model();
        // The list shows the newest first: XH3, XH2, XH1. The reversal at row 1 is painted red,
        // and XH1 at row 2 is black.
        QCOMPARE(list->rowCount(), 3);
        QCOMPARE(list->index(1, 1).data().toString(), QStringLiteral("-88"));
        QCOMPARE(list->index(1, 0).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
        QCOMPARE(list->index(2, 0).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::black));
        // The panels sum the history: amount 188 − 88 = 100, counts 0 + 0 + 2 = 2, points 1 − 1 =
        // 0.
        QCOMPARE(w.Panel(1)->text() + "|" + w.Panel(3)->text() + "|" + w.Panel(5)->text(),
                 QStringLiteral("100|2|0"));
        // The current row starts at the newest row, XH3, which has no detail lines.
        QCOMPARE(w.gridLines->model()->rowCount(), 0);  // the newest has no lines
        w.gridConsumptions->setCurrentIndex(list->index(2, 0));
        // Moving to XH1 loads its two detail lines in insertion order, so 车蜡 is second.
        QCOMPARE(w.gridLines->model()->rowCount(), 2);
        QCOMPARE(w.gridLines->model()->index(1, 0).data().toString(), QStringLiteral("车蜡"));
        LookUp(w, "10002");
        // A member without history leaves the panel empty, not 0.
        QCOMPARE(w.Panel(1)->text(), QString());
    }

    // A long history (the walk-in card's) is read a page at a time as the list scrolls; the totals
    // sum all of it.
    void longHistoryLoadsAsTheListScrolls() {
        TestHome home;
        Tdbhouse &db = home.db();
        MakeMembers(db);
        {
            // All 450 rows are inserted in one transaction and committed together before the
            // screen reads them.
            Transaction t(db, "test");
            for (int i = 1; i <= 450; ++i)
                db.Exec(
                    "insert into fy_xhhzb(pzhm,fykh,ysje,ssje,xhcs,sdjf,fkfs) "
                    "values(:p,'0000',2,2,0,0,'现金')",
                    {{"p", QString("XH%1").arg(i)}});
            t.commit();
        }
        TFormfykh w;
        w.show();
        LookUp(w, "0000");
        QAbstractItemModel *list = w.gridConsumptions->model();
        // Only the first page of kConsumptionPage rows is loaded. The amount panel still shows 450
        // × 2 = 900, so the totals are computed over all rows, not over the page.
        QCOMPARE(list->rowCount(), kConsumptionPage);
        QCOMPARE(list->index(0, 0).siblingAtColumn(1).data().toString(), QStringLiteral("2"));
        // The current row is XH450, the newest row.
        QCOMPARE(CurrentValue(w.gridConsumptions, "pzhm").toString(), QStringLiteral("XH450"));
        QCOMPARE(w.Panel(1)->text(), QStringLiteral("900"));
        w.gridConsumptions->scrollToBottom();
        // Scrolling to the bottom triggers one more page. QTRY_COMPARE waits until the model has
        // fetched it.
        QTRY_COMPARE(list->rowCount(), 2 * kConsumptionPage);
        while (list->canFetchMore({})) list->fetchMore({});
        QCOMPARE(list->rowCount(), 450);
        // After draining the model, the last row read through dbhouse->qxhhz is XH1, the oldest.
        QCOMPARE(dbhouse->qxhhz.Value(449, "pzhm").toString(), QStringLiteral("XH1"));
    }

    // A re-issued card shows the history of the number it replaced, up to the re-issue: the old
    // number, issued again to someone else, keeps its new history to itself.
    void reissuedCardShowsTheHistoryOfItsOldNumber() {
        TestHome home;
        Tdbhouse &db = home.db();
        MakeMembers(db);
        // A consumption and a redemption are stored under 10001, both dated before the re-issue.
        db.Exec(
            "insert into fy_xhhzb(pzhm,fykh,ysje,ssje,xhcs,sdjf,fkfs,drq) "
            "values('XH1','10001',80,80,0,0,'现金',"
            "'2026-03-01')");
        db.Exec(
            "insert into fy_jfdhb(fykh,fyxm,spmc,dhsl,dhjf,xjf,drq) values('10001','张三','香水',1,40,10,"
            "'2026-03-02')");
        // The member row is renamed to 30001, and fy_hkb records that 10001 became 30001.
        db.Exec("update fy_khkhb set fykh='30001' where fykh='10001'");
        db.Exec("insert into fy_hkb(fykh,fyxm,xfykh,hkrq) values('10001','张三','30001','2026-03-10')");
        // A new member takes 10001 and makes a purchase after the re-issue date.
        MakeMember(db, Member("10001", "新会员", "13700000000", "粤C11111"));
        db.Exec(
            "insert into fy_xhhzb(pzhm,fykh,ysje,ssje,xhcs,sdjf,fkfs,drq) "
            "values('XH2','10001',5,5,0,0,'现金',"
            "'2026-03-12')");
        TFormfykh w;
        w.show();
        // 30001 shows the old number's history up to the re-issue: XH1, the redemption, and an 80
        // total.
        LookUp(w, "30001");
        QCOMPARE(w.gridConsumptions->model()->rowCount(), 1);
        QCOMPARE(CurrentValue(w.gridConsumptions, "pzhm").toString(), QStringLiteral("XH1"));
        QCOMPARE(w.gridRedemptions->model()->rowCount(), 1);
        QCOMPARE(w.Panel(1)->text(), QStringLiteral("80"));
        // The new holder of 10001 sees only XH2 and none of the earlier redemption.
        LookUp(w, "10001");
        QCOMPARE(w.gridConsumptions->model()->rowCount(), 1);
        QCOMPARE(w.gridRedemptions->model()->rowCount(), 0);
        QCOMPARE(w.Panel(1)->text(), QStringLiteral("5"));
    }

    void buttonsNeedACard() {
        TestHome home;
        TFormfykh w;
        w.show();
        // Messages are cleared before each click, so each button is checked to give exactly that
        // one message when no card is shown.
        for (QPushButton *b :
             {w.btnNewConsumption, w.btnCountConsumption, w.btnAmountReversal, w.btnReminderAdd}) {
            home.messages.Clear();
            Click(b);
            QCOMPARE(home.messages.texts, QStringList{"会员卡号不能为空！"});
        }
    }

    void countConsumptionChecksTheCounts() {
        TestHome home;
        MakeMembers(home.db());
        TFormfykh w;
        w.show();
        LookUp(w, "10001");
        // 10001 is refused with a message, while the walk-in card opens TFormcsxh and shows no
        // message.
        Click(w.btnCountConsumption);
        QCOMPARE(home.messages.Last(), QStringLiteral("没有可用次了！"));
        LookUp(w, "0000");
        home.messages.Clear();
        bool opened = false;
        OnNextModalThenClose([&](QWidget *modal) { opened = qobject_cast<TFormcsxh *>(modal) != nullptr; });
        Click(w.btnCountConsumption);  // the walk-in card is not counted
        QVERIFY(opened);
        QVERIFY(home.messages.texts.isEmpty());
    }

    // A password-protected member: Cancel in the password window starts nothing.
    void passwordCancelStartsNothing() {
        TestHome home;
        TestMember m;
        m.password = "9";
        MakeMember(home.db(), m);
        // A leftover row in fy_xhmxlsb lets the test check that the table is emptied even though
        // the sale never starts.
        home.db().Exec("insert into fy_xhmxlsb(spmc) values('遗留')");
        TFormfykh w;
        w.show();
        LookUp(w, "1001");
        bool entryOpened = false;
        OnNextModalThenClose([&](QWidget *modal) {
            auto *password = qobject_cast<TFormxhmm *>(modal);
            QVERIFY(password);
            Click(password->btnCancel);
            // This handler is registered after Cancel. qWait(600) lasts past the 500 given to it,
            // so if an entry window opened after Cancel, entryOpened would have been set.
            OnNextModal(
                [&](QWidget *next) {
                    entryOpened = true;
                    next->close();
                },
                500);
        });
        Click(w.btnNewConsumption);
        QTest::qWait(600);
        QVERIFY(!entryOpened);
        QCOMPARE(home.db().Scalar("select count(*) from fy_xhmxlsb").toInt(), 0);  // emptied first
        // Cancelling keeps the member on screen.
        QCOMPARE(w.Field("fykh")->text(), QStringLiteral("1001"));
    }

    // The clerk finds the member by initials, enters the password, adds two items and pays by
    // stored value; the screen is then empty and ready for the next customer.
    void sellToAMember() {
        TestHome home;
        Tdbhouse &db = home.db();
        MakeCounterShop(db);
        TestMember m;
        m.fyxm = "赵六";
        m.password = "9";
        m.balance = 400;
        MakeMember(db, m);
        TFormfykh w;
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        LookUp(w, "zl");
        QCOMPARE(w.Field("fykh")->text(), QStringLiteral("1001"));
        // The entry window shows the counter shop's discounts, 0.9 for service and 0.8 for goods,
        // and the stored balance of 400.
        ThroughPasswordToEntry("9", [&](TFormxzxh *entry) {
            QCOMPARE(entry->edServiceDiscount->text() + "/" + entry->edProductDiscount->text(),
                     QStringLiteral("0.9/0.8"));
            QCOMPARE(entry->edBalance->text(), QStringLiteral("400"));
            Type(entry->edSearch, "dl");
            QTest::keyClick(entry->edSearch, Qt::Key_Return);
            Type(entry->edSearch, "cl");
            QTest::keyClick(entry->edSearch, Qt::Key_Return);
            // The settlement handler is registered before 结算 is clicked. The question answers are
            // set up before 确定, because each question is asked while that window is open.
            OnNextModal([&](QWidget *settlementWindow) {
                auto *s = qobject_cast<TFormjffsxh *>(settlementWindow);
                QVERIFY(s);
                home.messages.Answer("您确定要采用", true);
                home.messages.Answer("打印消费单", false);
                Click(s->btnOk);
            });
            // The question about an empty staff field is answered yes before settling.
            home.messages.Answer("服务员工为空", true);
            Click(entry->btnSettle);
        });
        Click(w.btnNewConsumption);
        QVERIFY(w.Field("fykh")->text().isEmpty());
        QCOMPARE(w.focusWidget(), w.edLookup);  // once the window is active again
        // Paying 231 from 400 of stored value leaves 169. The sale earns 2 points, so the member's
        // default 10 becomes 12.
        QCOMPARE(db.Scalar("select ssje||'/'||fkfs||'/'||sdjf||'/'||xye from fy_xhhzb").toString(),
                 QStringLiteral("231.0/储值卡/2.0/169.0"));
        QCOMPARE(db.Scalar("select kxhje||'/'||fyjf from fy_khkhb where fykh='1001'").toString(),
                 QStringLiteral("169.0/12.0"));
        // Selling one 车蜡 takes its stock down to 9.
        QCOMPARE(db.Scalar("select spsl from fy_spmcszb where spmc='车蜡'").toDouble(), 9.0);
        LookUp(w, "1001");
        QCOMPARE(w.gridConsumptions->model()->rowCount(), 1);
        QCOMPARE(w.gridLines->model()->rowCount(), 2);
    }

    // 金额消费冲正: password, the entry window in its reversal mode, a stored-value refund; the
    // card gets the amount back, the stock its item, and the list shows the negative row.
    void reverseASaleToTheCard() {
        TestHome home;
        Tdbhouse &db = home.db();
        MakeCounterShop(db);
        TestMember m;
        m.password = "9";
        m.balance = 20;
        MakeMember(db, m);
        TFormfykh w;
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        LookUp(w, "1001");
        QString due;
        ThroughPasswordToEntry("9", [&](TFormxzxh *entry) {
            // Opened from 金额消费冲正, the entry window is in reversal mode, with its own title.
            QCOMPARE(entry->Mode(), EntryMode::Reversal);
            QCOMPARE(entry->windowTitle(), QStringLiteral("消费冲正信息"));
            QVERIFY(QTest::qWaitForWindowActive(entry));
            Type(entry->edSearch, "cl");
            // Enter only moves to 查询; a search from Enter would add a second line.
            QTest::keyClick(entry->edSearch, Qt::Key_Return);
            QVERIFY(entry->btnSearch->hasFocus());
            QTest::keyClick(entry->btnSearch, Qt::Key_Return);
            OnNextModal([&](QWidget *settlementWindow) {
                auto *s = qobject_cast<TFormjffsxhtk *>(settlementWindow);
                QVERIFY(s);
                // The refund window defaults to stored value. For the one 车蜡 line it shows 96 due.
                QCOMPARE(s->Method(), PayMethod::StoredValue);
                due = s->Fields(PayMethod::StoredValue).due->text();
                home.messages.Answer("您确定要采用", true);  // no voucher follows
                Click(s->btnOk);
            });
            home.messages.Answer("服务员工为空", true);
            Click(entry->btnSettle);
        });
        Click(w.btnAmountReversal);
        QCOMPARE(due, QStringLiteral("96"));
        QVERIFY(w.Field("fykh")->text().isEmpty());
        QCOMPARE(w.Panel(1)->text(), QStringLiteral("-96"));  // the card's totals stay in view
        // The reversal row has ssje −96, and the balance goes from 20 before to 20 + 96 = 116
        // after.
        QCOMPARE(db.Scalar("select ssje||'/'||fkfs||'/'||yye||'/'||xye from fy_xhhzb").toString(),
                 QStringLiteral("-96.0/储值卡/20.0/116.0"));
        QCOMPARE(db.Scalar("select kxhje from fy_khkhb where fykh='1001'").toDouble(), 116.0);
        // The detail line has a quantity of −1, so 车蜡 stock rises to 11, and the work table is
        // left empty.
        QCOMPARE(db.Scalar("select sl from fy_xhmxb").toDouble(), -1.0);
        QCOMPARE(db.Scalar("select spsl from fy_spmcszb where spmc='车蜡'").toDouble(), 11.0);
        QCOMPARE(db.Scalar("select count(*) from fy_xhmxlsb").toInt(), 0);
    }

    // A whole card number is served at once: the walk-in's "0000" sits inside many plates and
    // phones, and a card number inside another member's plate.
    void wholeCardNumberSkipsThePicker() {
        TestHome home;
        MakeMembers(home.db());
        // 30001's plate contains 10001, and the walk-in's 0000 sits inside many phones and plates.
        // Without the exact card match, both lookups would open the picker.
        MakeMember(home.db(), Member("30001", "赵六", "13700000000", "粤A10001"));
        TFormfykh w;
        w.show();
        bool picker = false;
        for (const char *card : {"10001", "0000"}) {
            OnNextModal(
                [&](QWidget *modal) {
                    picker = true;
                    modal->close();
                },
                300);
            LookUp(w, card);
            // The wait outlasts the 300 given to the handler, so a picker that opened would have
            // set picker before the check.
            QTest::qWait(350);
            QCOMPARE(w.Field("fykh")->text(), QString(card));
        }
        QVERIFY(!picker);
        // The box takes no pasted pages: what is left finds nothing, and says so.
        Paste(w.edLookup, QString(20000, QChar(0x6D17)));
        // The lookup box keeps only 100 characters of the paste, and the truncated text finds
        // nobody.
        QCOMPARE(w.edLookup->text().size(), 100);
        QTest::keyClick(w.edLookup, Qt::Key_Return);
        QCOMPARE(home.messages.Last(), QStringLiteral("没有您需要查询的数据！"));
    }

    // 游览 loads every list and the totals of the member it shows: 删除商品 then works on that
    // member, and the undo refuses a row of another card.
    void browseShowsOnlyTheMemberBrowsedTo() {
        TestHome home;
        Tdbhouse &db = home.db();
        MakeMembers(db);
        db.Exec("insert into fy_dhspszb(spmc,kcsl,dhjf,pyzjh) values('香水',8,40,'XS')");
        db.Exec(
            "insert into fy_jfdhb(fykh,fyxm,spmc,dhsl,dhjf,xjf,drq) values('10001','张三','香水',1,40,10,"
            "'2026-03-01')");
        db.Exec(
            "insert into fy_xhhzb(pzhm,fykh,ysje,ssje,xhcs,sdjf,fkfs) "
            "values('XH1','10001',50,50,0,0,'现金')");
        TFormfykh w;
        w.show();
        LookUp(w, "10001");
        // 10001 shows its one redemption and a total of 50 before browsing.
        QCOMPARE(w.gridRedemptions->model()->rowCount(), 1);
        QCOMPARE(w.Panel(1)->text(), QStringLiteral("50"));
        OnNextModalThenClose([](QWidget *modal) {
            auto *picker = qobject_cast<TFormhykxx *>(modal);
            QVERIFY(picker);
            picker->DBGrid1->setCurrentIndex(picker->DBGrid1->model()->index(2, 0));  // 10002
            Click(picker->btnOk);
        });
        Click(w.btnBrowse);
        // Browsing to 10002 reloads every list and the totals, so nothing of 10001 remains in
        // view.
        QCOMPARE(w.Field("fykh")->text(), QStringLiteral("10002"));
        QCOMPARE(w.gridRedemptions->model()->rowCount(), 0);
        QCOMPARE(w.gridConsumptions->model()->rowCount(), 0);
        QCOMPARE(w.Panel(1)->text(), QString());
        // The undo button finds no redemption of 10002, so the stored row stays.
        Click(w.btnUndoRedemption);  // nothing of 10002 to undo
        QCOMPARE(db.Scalar("select count(*) from fy_jfdhb").toInt(), 1);
        const int iid = db.Scalar("select iid from fy_jfdhb").toInt();
        // Calling the undo directly with 10002 throws EntryError, and 10001's points stay at 10.
        QVERIFY_THROWS_EXCEPTION(EntryError, UndoRedemption(db, "10002", iid));
        QCOMPARE(db.Scalar("select fyjf from fy_khkhb where fykh='10001'").toDouble(), 10.0);
    }

    // 删除商品 undoes the chosen stored redemption after the question: points and stock come back.
    void undoAStoredRedemption() {
        TestHome home;
        Tdbhouse &db = home.db();
        MakeCounterShop(db);
        MakeMember(db, TestMember{});
        db.Exec("insert into fy_dhspszb(spmc,kcsl,dhjf,pyzjh) values('香水',8,40,'XS')");
        db.Exec(
            "insert into fy_jfdhb(fykh,fyxm,spmc,dhsl,dhjf,xjf,drq,sj,czy) values('1001','张三','香水',2,80,"
            "10,'2026-03-01','2026-03-01 09:00:00','admin')");
        TFormfykh w;
        w.show();
        LookUp(w, "1001");
        QCOMPARE(w.gridRedemptions->model()->rowCount(), 1);
        w.gridRedemptions->setCurrentIndex(w.gridRedemptions->model()->index(0, 0));
        // Answering no leaves the row. Answering yes gives back 10 + 80 = 90 points, leaves the 20
        // ever earned unchanged, and returns 8 + 2 = 10 to stock.
        home.messages.Answer("删除兑换商品", false);
        Click(w.btnUndoRedemption);
        QCOMPARE(home.messages.Last(), QStringLiteral("您确定要删除兑换商品名称为：香水的记录吗？"));
        QCOMPARE(w.gridRedemptions->model()->rowCount(), 1);
        home.messages.Answer("删除兑换商品", true);
        Click(w.btnUndoRedemption);
        QCOMPARE(w.gridRedemptions->model()->rowCount(), 0);
        QCOMPARE(db.Scalar("select fyjf||'/'||fyzjf from fy_khkhb where fykh='1001'").toString(),
                 QStringLiteral("90.0/20.0"));
        QCOMPARE(w.Field("fyjf")->text(), QStringLiteral("90"));
        QCOMPARE(db.Scalar("select kcsl from fy_dhspszb").toDouble(), 10.0);
    }

    // 新增商品: rows an ended program left for the card go (another card's stay), the window
    // saves, and the screen is cleared for the next customer.
    void redeemThroughTheScreen() {
        TestHome home;
        Tdbhouse &db = home.db();
        MakeCounterShop(db);
        MakeMember(db, TestMember{});
        // Goods of 4 points, plus leftover work rows for 1001 and 2002, as a program that ended
        // mid-redemption would leave them.
        db.Exec("insert into fy_dhspszb(spmc,kcsl,dhjf,pyzjh) values('香水',8,4,'XS')");
        for (const char *card : {"1001", "2002"})
            db.Exec("insert into fy_jfdhlsb(fykh,fyxm,spmc,dhsl,dhjf) values(:k,'x','香水',1,4)",
                    {{"k", QString::fromLatin1(card)}});
        TFormfykh w;
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        LookUp(w, "1001");
        OnNextModal([&](QWidget *modal) {
            auto *window = qobject_cast<TFormdhsp *>(modal);
            QVERIFY(window);
            // The window opens with no chosen rows, so 1001's leftover row was removed before it
            // showed.
            QCOMPARE(window->gridChosen->model()->rowCount(), 0);
            Click(window->btnChoose);
            Click(window->btnSave);
        });
        Click(w.btnRedeem);
        // One unit at 4 points takes 10 to 6. Only 2002's work row remains, and the stored row
        // records the 6 left.
        QCOMPARE(db.Scalar("select fyjf||'/'||fyzjf from fy_khkhb where fykh='1001'").toString(),
                 QStringLiteral("6.0/20.0"));
        QCOMPARE(db.Scalar("select group_concat(fykh) from fy_jfdhlsb").toString(), QStringLiteral("2002"));
        QCOMPARE(db.Scalar("select fykh||'/'||dhsl||'/'||dhjf||'/'||xjf from fy_jfdhb").toString(),
                 QStringLiteral("1001/1.0/4.0/6.0"));
        QVERIFY(w.Field("fykh")->text().isEmpty());
        QCOMPARE(w.focusWidget(), w.edLookup);  // the window regains the focus there
    }

    void walkInStartsWithoutAPassword() {
        TestHome home;
        MakeCounterShop(home.db());
        TFormfykh w;
        w.show();
        LookUp(w, "0000");
        bool sawEntry = false;
        // For the walk-in card, the first modal window is the entry window itself, with no
        // password window before it.
        OnNextModalThenClose([&](QWidget *modal) { sawEntry = qobject_cast<TFormxzxh *>(modal) != nullptr; });
        Click(w.btnNewConsumption);
        QVERIFY(sawEntry);
    }
};

// QTEST_MAIN creates the application object the widget tests need and runs every private slot in
// order. The moc include supplies the Q_OBJECT code for a class defined in this file.
QTEST_MAIN(TestConsumptionScreen)
#include "tst_fykh.moc"
