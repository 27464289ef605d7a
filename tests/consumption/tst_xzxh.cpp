// Consumption entry: pricing of the lines, their changes, and the window's main paths.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

#include "consumption/xzxh.h"
#include "data/dbware.h"
#include "settlement/jffsxh.h"
#include "support/counter.h"
#include "support/testenv.h"

Q_DECLARE_METATYPE(EntryMode)

namespace {
using Values = QVariantList;

// Builds member 1001 at the given level with a balance of 500. ReadLevelDiscounts then fills the
// level-dependent fields from the database, so a level without settings gets no discount.
Buyer BuyerOf(Tdbhouse &db, const QString &fydj = "金卡") {
    Buyer m;
    m.fykh = "1001";
    m.fyxm = "张三";
    m.fydj = fydj;
    m.cphm = "粤B12345";
    m.ppxh = "宝马3系";
    m.yhfs = "无优惠";
    m.kxhje = 500;
    ReadLevelDiscounts(db, m);
    return m;
}

// Reads the named columns of one fy_xhmxlsb line. Double and LongLong values become doubles so
// they compare with the literals. Strings, nulls and other types are kept unchanged.
Values Line(Tdbhouse &db, int iid, const QStringList &columns) {
    TQuery q(db, "line");
    q.Open("select * from fy_xhmxlsb where iid=:iid", {{"iid", iid}});
    Values v;
    for (const QString &c : columns) {
        const QVariant x = q.Field(c);
        v << (x.typeId() == QMetaType::Double || x.typeId() == QMetaType::LongLong ? QVariant(x.toDouble())
                                                                                   : x);
    }
    return v;
}

// In the data rows, zhdj = dj × zzl and hjje = zhdj × sl. For example, 150 × 0.9 = 135 and 135 × 2
// = 270.
const QStringList kPriced = {"zzl", "dj", "sl", "zhdj", "hjje", "cbje"};

void Enter(QWidget *w) {
    QTest::keyClick(w, Qt::Key_Return);
}
}  // namespace

class TestConsumptionEntry : public QObject {
    Q_OBJECT
  private slots:
    // cbje grows with quantity at a fixed unit cost. 打蜡 costs 40 per unit, so 2 units give 80. 车蜡
    // costs 55 per unit (110 / 2), so 3 units give 165 and 1.5 units give 82.5. A level with no
    // discount prices at zzl 1.0.
    void pricing_data() {
        QTest::addColumn<QString>("spmc");
        QTest::addColumn<QString>("fydj");
        QTest::addColumn<double>("quantity");
        QTest::addColumn<EntryMode>("mode");
        QTest::addColumn<Values>("priced");  // zzl, dj, sl, zhdj, hjje, cbje
        QTest::addColumn<double>("newQuantity");
        QTest::addColumn<Values>("changed");
        const EntryMode c = EntryMode::Consumption;
        QTest::newRow("service at the service discount")
            << "打蜡"
            << "金卡" << 1.0 << c << Values{0.9, 150.0, 1.0, 135.0, 135.0, 40.0} << 2.0
            << Values{0.9, 150.0, 2.0, 135.0, 270.0, 80.0};
        QTest::newRow("product of the shop's own category")
            << "车蜡"
            << "金卡" << 2.0 << c << Values{0.8, 120.0, 2.0, 96.0, 192.0, 110.0} << 3.0
            << Values{0.8, 120.0, 3.0, 96.0, 288.0, 165.0};
        QTest::newRow("level gone: no discount")
            << "车蜡"
            << "银卡" << 1.0 << c << Values{1.0, 120.0, 1.0, 120.0, 120.0, 55.0} << 1.5
            << Values{1.0, 120.0, 1.5, 120.0, 180.0, 82.5};
        // A reversal makes only cbje negative (−110 for 2 units, −55 after changing to 1). hjje
        // stays positive.
        QTest::newRow("reversal books the cost back")
            << "车蜡"
            << "金卡" << 2.0 << EntryMode::Reversal << Values{0.8, 120.0, 2.0, 96.0, 192.0, -110.0} << 1.0
            << Values{0.8, 120.0, 1.0, 96.0, 96.0, -55.0};
    }
    void pricing() {
        QFETCH(QString, spmc);
        QFETCH(QString, fydj);
        QFETCH(double, quantity);
        QFETCH(EntryMode, mode);
        QFETCH(Values, priced);
        QFETCH(double, newQuantity);
        QFETCH(Values, changed);
        TestHome home;
        MakeCounterShop(home.db());
        // AddPurchaseLine returns the new line's iid, which the later reads and ChangeLineQuantity
        // use.
        const int iid = AddPurchaseLine(home.db(), BuyerOf(home.db(), fydj), spmc, quantity, mode);
        QCOMPARE(Line(home.db(), iid, kPriced), priced);
        ChangeLineQuantity(home.db(), iid, newQuantity, mode);
        QCOMPARE(Line(home.db(), iid, kPriced), changed);
    }

    // The fy_spxhhtsb row gives 打蜡 a tsjg of 30. Its line is therefore due 30 days after the entry
    // date and marked 是. 车蜡 has no such row and gets the default date with 否.
    void lineColumns() {
        TestHome home;
        Tdbhouse &db = home.db();
        MakeCounterShop(db);
        db.Exec("insert into fy_spxhhtsb(spmc,tsjg) values('打蜡',30)");
        const Buyer m = BuyerOf(db);
        const int service = AddPurchaseLine(db, m, "打蜡", 1);
        const int product = AddPurchaseLine(db, m, "车蜡", 1);
        const QStringList columns = {"pzhm", "fykh",   "fyxm",   "spmc",   "pyzjh", "sslb",   "xhcs", "fkfs",
                                     "ygxm", "ygtcfs", "ygtcbl", "ygtcje", "tsrq",  "sftsjl", "sfcl", "drq",
                                     "sj",   "czy",    "cphm",   "ppxh",   "yhfs",  "fydj"};
        QCOMPARE(Line(db, service, columns), (Values{"XH2603150010001",
                                                     "1001",
                                                     "张三",
                                                     "打蜡",
                                                     "dl",
                                                     "服务类",
                                                     0.0,
                                                     "",
                                                     "",
                                                     "无提成",
                                                     0.0,
                                                     0.0,
                                                     "2026-04-14",
                                                     "是",
                                                     "否",
                                                     "2026-03-15",
                                                     "2026-03-15 10:30:00",
                                                     "admin",
                                                     "粤B12345",
                                                     "宝马3系",
                                                     "无优惠",
                                                     "金卡"}));
        QCOMPARE(Line(db, product, {"tsrq", "sftsjl", "sfcl"}), (Values{"2028-03-04", "否", "否"}));
        // A reversal line is never reminded of.
        const int back = AddPurchaseLine(db, m, "打蜡", 1, EntryMode::Reversal);
        // A reversal of 打蜡 ignores its 30-day setting and gets the same default date and 否 as a
        // product.
        QCOMPARE(Line(db, back, {"tsrq", "sftsjl"}), (Values{"2028-03-04", "否"}));
    }

    // After the price change to 100, the line is 90 × 2 = 180 and cbje stays 80. Adding one 车蜡 at
    // 96 gives a total of 276. Deleting the 180 line leaves 96 + 85.5 = 181.5.
    void priceChangeAndTotals() {
        TestHome home;
        Tdbhouse &db = home.db();
        MakeCounterShop(db);
        const int iid = AddPurchaseLine(db, BuyerOf(db), "打蜡", 2);
        ChangeLinePrice(db, iid, 100);
        QCOMPARE(Line(db, iid, kPriced), (Values{0.9, 100.0, 2.0, 90.0, 180.0, 80.0}));
        AddPurchaseLine(db, BuyerOf(db), "车蜡", 1);
        QCOMPARE(LinesTotal(db), 276.0);
        // 9 × 0.95 × 10 is 85.49999999999999 in doubles: the amount is kept in cents.
        db.Exec("update fy_spmcszb set xsdj=9 where spmc='贴膜'");
        Buyer cheap = BuyerOf(db);
        // The cpzk set on the buyer gives 贴膜 its 0.95 rate: 9 × 0.95 = 8.55 per unit, and 85.5 for
        // 10 units.
        cheap.cpzk = 0.95;
        const int odd = AddPurchaseLine(db, cheap, "贴膜", 10);
        QCOMPARE(Line(db, odd, {"zhdj", "hjje"}), (Values{8.55, 85.5}));
        SetServingEmployee(db, "王师傅");
        // The serving employee is written to every line present: 打蜡, 车蜡 and 贴膜.
        QCOMPARE(db.Scalar("select count(*) from fy_xhmxlsb where ygxm='王师傅'").toInt(), 3);
        DeleteLine(db, iid);
        QCOMPARE(LinesTotal(db), 181.5);
    }

    // Text search matches names containing the text, and "蜡" finds three catalogue items.
    void catalogueSearchContains() {
        TestHome home;
        Tdbhouse &db = home.db();
        MakeCounterShop(db);
        OpenCatalogueSearch(db.qdcxhsp, "蜡");
        QCOMPARE(db.qdcxhsp.RecordCount(), 3);
        OpenCatalogueSearch(db.qdcxhsp, "tm");  // initials, any case
        QCOMPARE(db.qdcxhsp.RecordCount(), 1);
        QCOMPARE(db.qdcxhsp.AsString("spmc"), QStringLiteral("贴膜"));
    }

    // Several matches open the picker; its quantity is the line's. A single match takes the
    // quantity box, which a click on a line fills.
    void searchAddsThroughThePickerAndTheQuantityBox() {
        // Row 1 of the picker is 车蜡, entered with quantity 3, so the total is 3 × 96 = 288.
        // Leaving the picker with Back adds nothing. Clicking the first line puts its quantity 3
        // and list price 120 in the boxes. The single match for "dl" then adds 打蜡 with that
        // quantity: 3 × 135 = 405, and 288 + 405 = 693.
        TestHome home;
        Tdbhouse &db = home.db();
        MakeCounterShop(db);
        TFormxzxh w(BuyerOf(db));
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QVERIFY(w.edSearch->hasFocus());
        Type(w.edSearch, "蜡");
        OnNextModalThenClose([](QWidget *modal) {
            auto *picker = qobject_cast<TFormdcxhspr *>(modal);
            QVERIFY(picker);
            QVERIFY(QTest::qWaitForWindowActive(picker));
            QVERIFY(picker->DBGrid1->hasFocus());
            QCOMPARE(picker->DBGrid1->model()->rowCount(), 3);
            picker->DBGrid1->setCurrentIndex(picker->DBGrid1->model()->index(1, 0));
            Type(picker->edQuantity, "3");
            Enter(picker->edQuantity);
        });
        Enter(w.edSearch);
        QCOMPARE(CountRows(db, "select * from fy_xhmxlsb"), 1);
        QCOMPARE(CountRows(db, "select * from fy_xhmxlsb where spmc='车蜡' and sl=3"), 1);
        QCOMPARE(w.lbTotal->text(), QStringLiteral("288"));
        QCOMPARE(w.edAmount->text(), QStringLiteral("288"));

        Type(w.edSearch, "蜡");
        OnNextModalThenClose([](QWidget *modal) {
            QTest::mouseClick(qobject_cast<TFormdcxhspr *>(modal)->btnBack, Qt::LeftButton);
        });
        Enter(w.edSearch);
        QCOMPARE(db.Scalar("select count(*) from fy_xhmxlsb").toInt(), 1);

        const QRect first = w.DBGrid1->visualRect(w.DBGrid1->model()->index(0, 1));
        QTest::mouseClick(w.DBGrid1->viewport(), Qt::LeftButton, {}, first.center());
        QCOMPARE(w.edQuantity->text(), QStringLiteral("3"));
        QCOMPARE(w.edPrice->text(), QStringLiteral("120"));
        Type(w.edSearch, "dl");
        Enter(w.edSearch);
        QCOMPARE(db.Scalar("select sl from fy_xhmxlsb where spmc='打蜡'").toDouble(), 3.0);
        QCOMPARE(w.lbTotal->text(), QStringLiteral("693"));

        Type(w.edSearch, "洗车");
        Enter(w.edSearch);
        QCOMPARE(home.messages.Last(), QStringLiteral("没有查询到您需要的数据！"));
    }

    // Pressing Enter in the quantity box saves the current line and reports 修改成功. Saving the price
    // writes 90 and 180 and resets the price box to 0. An invalid quantity is refused with a
    // message and the stored 2 is kept. Once no lines remain, Delete and Save quantity do nothing
    // and show no message.
    void changeAndDeleteThroughTheButtons() {
        TestHome home;
        Tdbhouse &db = home.db();
        MakeCounterShop(db);
        AddPurchaseLine(db, BuyerOf(db), "打蜡", 1);
        TFormxzxh w(BuyerOf(db));
        w.show();
        Type(w.edQuantity, "2");
        Enter(w.edQuantity);
        QCOMPARE(home.messages.Last(), QStringLiteral("修改成功！"));
        QCOMPARE(w.edQuantity->text(), QStringLiteral("1"));
        Type(w.edPrice, "100");
        QTest::mouseClick(w.btnSavePrice, Qt::LeftButton);
        QCOMPARE(db.Scalar("select sl||'/'||zhdj||'/'||hjje from fy_xhmxlsb").toString(),
                 QStringLiteral("2.0/90.0/180.0"));
        QCOMPARE(w.lbTotal->text(), QStringLiteral("180"));
        QCOMPARE(w.edPrice->text(), QStringLiteral("0"));
        Type(w.edQuantity, "..");
        QTest::mouseClick(w.btnSaveQuantity, Qt::LeftButton);
        QCOMPARE(home.messages.Last(), QStringLiteral("消费数量必须是数字！"));
        QCOMPARE(db.Scalar("select sl from fy_xhmxlsb").toDouble(), 2.0);
        QTest::mouseClick(w.btnDelete, Qt::LeftButton);
        QCOMPARE(w.lbTotal->text(), QStringLiteral("0"));
        home.messages.Clear();
        QTest::mouseClick(w.btnDelete, Qt::LeftButton);  // no lines: silent
        QTest::mouseClick(w.btnSaveQuantity, Qt::LeftButton);
        QVERIFY(home.messages.texts.isEmpty());
    }

    // "收费确定": the employee question, the employee on every line, the settlement window on the
    // stored-value tab with the total; the entry window closes behind it.
    void settleThroughTheSettlementWindow() {
        // The first click is answered No to the empty-employee question and leaves the window
        // open. Enter on the remark moves focus to the employee box, and Enter there settles. The
        // due amount is 135 + 192 = 327, charged to the stored value, so the balance of 500 drops
        // to 173.
        TestHome home;
        Tdbhouse &db = home.db();
        MakeCounterShop(db);
        TestMember member;
        member.balance = 500;
        MakeMember(db, member);
        db.Exec("insert into fy_ygb(ygxm,pyzjh) values('王师傅','WSF')");
        AddPurchaseLine(db, BuyerOf(db), "打蜡", 1);
        AddPurchaseLine(db, BuyerOf(db), "车蜡", 2);
        TFormxzxh w(BuyerOf(db));
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        home.messages.Answer("服务员工为空", false);
        QTest::mouseClick(w.btnSettle, Qt::LeftButton);
        QCOMPARE(home.messages.Last(), QStringLiteral("服务员工为空，您确定要保存吗？"));
        QVERIFY(w.isVisible());

        Type(w.edRemark, "老客户");
        Enter(w.edRemark);
        QVERIFY(w.cbEmployee->hasFocus());
        w.cbEmployee->setEditText("王师傅");
        QString due;
        OnNextModal([&](QWidget *modal) {
            auto *s = qobject_cast<TFormjffsxh *>(modal);
            QVERIFY(s);
            QCOMPARE(s->Method(), PayMethod::StoredValue);
            due = s->Fields(PayMethod::StoredValue).due->text();
            home.messages.Answer("您确定要采用", true);
            home.messages.Answer("打印消费单", false);
            QTest::mouseClick(s->btnOk, Qt::LeftButton);
        });
        // The settlement window is modal, so OnNextModal runs its checks and presses OK while this
        // key press is still being handled.
        QTest::keyClick(w.cbEmployee, Qt::Key_Return);
        QCOMPARE(due, QStringLiteral("327"));
        QVERIFY(!w.isVisible());
        // Both entered lines carry the employee chosen at settlement, and the summary row holds
        // the amount together with the remark typed earlier.
        QCOMPARE(db.Scalar("select count(*) from fy_xhmxb where ygxm='王师傅'").toInt(), 2);
        QCOMPARE(db.Scalar("select ssje||bzsm from fy_xhhzb").toString(), QStringLiteral("327.0老客户"));
        QCOMPARE(db.Scalar("select kxhje from fy_khkhb where fykh='1001'").toDouble(), 173.0);
    }
};

QTEST_MAIN(TestConsumptionEntry)
#include "tst_xzxh.moc"
