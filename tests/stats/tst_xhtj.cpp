// Consumption statistics: settled consumptions and their lines, the member ranking with its
// texts, and the service of each employee.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QtTest>

#include "core/Global.h"
#include "data/dbware.h"
#include "reminders/dxts.h"
#include "stats/xhtj.h"
#include "support/testenv.h"
#include "ui/daterange.h"
#include "ui/grid.h"

namespace {
// Seven lines of six consumptions around 2026-03-15: a sale, a count use, a reversal, a line
// without an employee, a member who moved up a level, and one line the day before the range.
void MakeConsumptions(Tdbhouse &db) {
    // The line's price after discount is inserted as dj × zzl, e.g. 30 × 0.9 = 27 for the first
    // wash.
    struct Line {
        const char *pzhm, *fykh, *fyxm, *cphm, *spmc, *pyzjh;
        double dj, zzl, sl, hjje, xhcs;
        const char *ygxm, *drq, *fydj;
    };
    // Card 1001's lines carry 金卡 and later 钻石卡. Card 0000 is the walk-in with no plate. XH6 on
    // 03-13 falls outside the usual range of the tests.
    const Line lines[] = {
        {"XH1", "1001", "张三", "京A1", "洗车", "xc", 30, 0.9, 1, 27, 0, "王五", "2026-03-14", "金卡"},
        {"XH1", "1001", "张三", "京A1", "机油", "jy", 200, 0.8, 2, 320, 0, "王五", "2026-03-14", "金卡"},
        {"XH2", "1002", "李四", "京B2", "洗车", "xc", 30, 1, 1, 30, 0, "", "2026-03-15", "银卡"},
        {"XH3", "1001", "张三", "京A1", "洗车", "xc", 0, 0, 3, 0, 3, "赵六", "2026-03-15", "金卡"},
        {"XH4", "1001", "张三", "京A1", "机油", "jy", 200, 0.8, -1, -160, 0, "王五", "2026-03-15", "金卡"},
        {"XH5", "1001", "张三", "京A1", "打蜡", "dl", 100, 0.85, 1, 85, 0, "王五丰", "2026-03-16", "钻石卡"},
        {"XH6", "1002", "李四", "京B2", "洗车", "xc", 30, 1, 1, 30, 0, "王五", "2026-03-13", "银卡"},
        {"XH7", "0000", "散客", "", "洗车", "xc", 30, 1, 1, 30, 0, "王五", "2026-03-16", "无卡客户"},
    };
    // The car brand is set in the SQL itself: card 1001 gets 大众, any other card 丰田.
    for (const Line &l : lines)
        db.Exec(
            "insert into fy_xhmxb(pzhm,fykh,fyxm,cphm,spmc,pyzjh,dj,zzl,sl,zhdj,hjje,xhcs,ygxm,drq,fydj,yhfs,"
            "ppxh) values(:p,:k,:x,:c,:s,:y,:dj,:z,:sl,:zhdj,:h,:cs,:yg,:d,:dj2,'无优惠',"
            "case when :k='1001' then '大众' else '丰田' end)",
            {{"p", l.pzhm},
             {"k", l.fykh},
             {"x", l.fyxm},
             {"c", l.cphm},
             {"s", l.spmc},
             {"y", l.pyzjh},
             {"dj", l.dj},
             {"zhdj", l.dj * l.zzl},
             {"z", l.zzl},
             {"sl", l.sl},
             {"h", l.hjje},
             {"cs", l.xhcs},
             {"yg", l.ygxm},
             {"d", l.drq},
             {"dj2", l.fydj}});
    // Voucher headers: ssje is the amount taken, e.g. XH1 is 27 + 320 = 347, while the count use
    // XH3 takes 0 with xhcs 3.
    db.Exec(
        "insert into fy_xhhzb(pzhm,fykh,fyxm,ssje,xhcs,fkfs,fydj,drq,sj,ppxh) values"
        "('XH1','1001','张三',347,0,'现金','金卡','2026-03-14','2026-03-14 10:00:00','大众'),"
        "('XH2','1002','李四',30,0,'现金','银卡','2026-03-15','2026-03-15 10:00:00','丰田'),"
        "('XH3','1001','张三',0,3,'次数','金卡','2026-03-15','2026-03-15 11:00:00','大众'),"
        "('XH4','1001','张三',-160,0,'现金','金卡','2026-03-15','2026-03-15 12:00:00','大众'),"
        "('XH5','1001','张三',85,0,'现金','钻石卡','2026-03-16','2026-03-16 10:00:00','大众'),"
        "('XH6','1002','李四',30,0,'现金','银卡','2026-03-13','2026-03-13 10:00:00','丰田'),"
        "('XH7','0000','散客',30,0,'现金','无卡客户','2026-03-16','2026-03-16 11:00:00','')");
    // Only 1001 and 1002 are on file, and 1001's level there is 钻石卡, which the ranking shows in
    // place of the 金卡 on its earlier lines.
    db.Exec(
        "insert into fy_khkhb(fykh,fyxm,cphm,fydj,yhfs,lxdh) values('1001','张三','京A1','钻石卡','无优惠',"
        "'13800000001'),('1002','李四','京B2','银卡','无优惠','13800000002')");
}

// A grid's column (by field) as text, row by row.
QString Column(QTableView *grid, const QString &field) {
    // Reads each row by field name through GridModel::Value, independent of column positions, in
    // the grid's own row order.
    auto *model = static_cast<GridModel *>(grid->model());
    QStringList cells;
    for (int r = 0; r < model->rowCount(); ++r) cells << model->Value(r, field).toString();
    return cells.join(' ');
}

void SetRange(DateRangeBox *range, const QString &from, const QString &to) {
    range->edFrom->setText(from);
    range->edTo->setText(to);
}
}  // namespace

class TestConsumptionStatistics : public QObject {
    Q_OBJECT
  private slots:
    void vouchersAndTheirLines() {
        TestHome home;
        MakeConsumptions(home.db());
        TFormxhtj window;
        SetRange(window.rangeVouchers, "2026-03-14", "2026-03-16");
        Click(window.btnVoucherQuery);
        // The expected order groups the cards: walk-in 0000 first, then 1001's four vouchers, then
        // 1002's. XH6 of 03-13 is outside the range.
        QCOMPARE(Column(window.gridVouchers, "pzhm"), QStringLiteral("XH7 XH1 XH3 XH4 XH5 XH2"));
        // 3 is XH3's count uses; 332 is the ssje sum 30 + 347 + 0 − 160 + 85 + 30.
        QCOMPARE(window.voucherPanels[1]->text(), QStringLiteral("3"));
        QCOMPARE(window.voucherPanels[3]->text(), QStringLiteral("332"));
        // The first voucher's lines show at once, another's when it becomes current.
        QCOMPARE(Column(window.gridVoucherLines, "pzhm"), QStringLiteral("XH7"));
        // Row 1 is XH1, whose two lines then fill the line grid.
        window.gridVouchers->selectRow(1);
        QCOMPARE(Column(window.gridVoucherLines, "spmc"), QStringLiteral("洗车 机油"));

        window.cbVoucherLevel->setEditText("金卡");
        Click(window.btnVoucherQuery);
        QCOMPARE(Column(window.gridVouchers, "pzhm"), QStringLiteral("XH1 XH3 XH4"));
        // Level 金卡 keeps XH1, XH3 and XH4, so 347 + 0 − 160 = 187. XH5 carries 钻石卡 and drops out.
        QCOMPARE(window.voucherPanels[3]->text(), QStringLiteral("187"));

        // Empty date boxes bound nothing; an unknown card lists nothing and totals 0.
        window.cbVoucherLevel->setEditText("");
        SetRange(window.rangeVouchers, "", "");
        Click(window.btnVoucherQuery);
        // With no date bounds, XH6 of 03-13 joins, making all seven vouchers.
        QCOMPARE(window.gridVouchers->model()->rowCount(), 7);
        window.edVoucherCard->setText("9999");
        Click(window.btnVoucherQuery);
        QCOMPARE(home.messages.Last(), QStringLiteral("没有您需要查询的数据！"));
        QCOMPARE(window.voucherPanels[3]->text(), QStringLiteral("0"));
        // The line grid empties too instead of keeping the previous voucher's lines.
        QCOMPARE(window.gridVoucherLines->model()->rowCount(), 0);
    }

    void linesByProductPrefix_data() {
        QTest::addColumn<QString>("product");
        QTest::addColumn<QString>("employee");
        QTest::addColumn<QString>("days");
        // Dates of the matching lines from 03-14 to 03-16, in the grid's order: walk-in XH7, then
        // 1001's XH1 and XH3, then 1002's XH2.
        QTest::newRow("pinyin initials") << "xc"
                                         << ""
                                         << "2026-03-16 2026-03-14 2026-03-15 2026-03-15";
        QTest::newRow("name") << "洗"
                              << ""
                              << "2026-03-16 2026-03-14 2026-03-15 2026-03-15";
        // 车 is the second character of 洗车, so a filter matching only the start finds nothing.
        QTest::newRow("inside a name is no match") << "车"
                                                   << ""
                                                   << "";
        // Here 王五 does not bring in 王五丰's XH5, and XH6 is out of range. The four dates are XH7,
        // XH1's two lines and XH4.
        QTest::newRow("one employee") << ""
                                      << "王五"
                                      << "2026-03-16 2026-03-14 2026-03-14 2026-03-15";
    }
    void linesByProductPrefix() {
        QFETCH(QString, product);
        QFETCH(QString, employee);
        QFETCH(QString, days);
        TestHome home;
        MakeConsumptions(home.db());
        TFormxhtj window;
        SetRange(window.rangeLines, "2026-03-14", "2026-03-16");
        window.edProduct->setText(product);
        window.cbLineEmployee->setEditText(employee);
        Click(window.btnLineQuery);
        QCOMPARE(Column(window.gridLines, "drq"), days);
    }

    // One row per member over the period, whatever level the lines carry, with the member's
    // details of today, the walk-in card left out; an empty query leaves an empty grid and table.
    void rankingIsOneRowPerMember() {
        TestHome home;
        MakeConsumptions(home.db());
        TFormxhtj window;
        SetRange(window.rangeRanking, "2026-03-14", "2026-03-16");
        Click(window.btnRankQuery);
        QCOMPARE(Column(window.gridRanking, "fykh"), QStringLiteral("1001 1002"));
        QCOMPARE(Column(window.gridRanking, "fydj"), QStringLiteral("钻石卡 银卡"));
        // 1001: 27 + 320 + 0 − 160 + 85 = 272, with quantity 1 + 2 + 3 − 1 + 1 = 6 and three count
        // uses. 1002 has only XH2 in range.
        QCOMPARE(Column(window.gridRanking, "zhjje"), QStringLiteral("272 30"));
        QCOMPARE(Column(window.gridRanking, "zxhcs"), QStringLiteral("3 0"));
        QCOMPARE(Column(window.gridRanking, "zsl"), QStringLiteral("6 1"));
        // The ranking is also written to fy_phb, and exactly one row holds 1001 with its current
        // details and the totals above.
        QCOMPARE(CountRows(home.db(),
                           "select * from fy_phb where fykh='1001' and fyxm='张三' and "
                           "cphm='京A1' and yhfs='无优惠' and fydj='钻石卡' and zsl=6 and zxhcs=3 "
                           "and zhjje=272"),
                 1);
        // RankingBars labels each bar name(card) and takes the amounts in rank order, for at most
        // 10 members.
        const auto [names, bars] = RankingBars(home.db().qphb, RankOrder::Amount, 10);
        QCOMPARE(names, (QStringList{"张三(1001)", "李四(1002)"}));
        QCOMPARE(bars.values, (QList<double>{272, 30}));

        // A card no longer on file is ranked under what its lines say.
        home.db().Exec("delete from fy_khkhb where fykh='1002'");
        // With 1002 gone from fy_khkhb, its name and plate still come from its consumption lines.
        Click(window.btnRankQuery);
        QCOMPARE(Column(window.gridRanking, "fyxm"), QStringLiteral("张三 李四"));
        QCOMPARE(Column(window.gridRanking, "cphm"), QStringLiteral("京A1 京B2"));

        // Level by prefix: 银 ranks only 1002.
        window.cbRankLevel->setEditText("银");
        Click(window.btnRankQuery);
        QCOMPARE(Column(window.gridRanking, "fykh"), QStringLiteral("1002"));

        // By quantity over all days, 1002's two washes (2) stay behind 1001's 6.
        window.cbRankLevel->setEditText("");
        SetRange(window.rangeRanking, "", "");
        window.rbByQuantity->click();
        Click(window.btnRankQuery);
        QCOMPARE(Column(window.gridRanking, "zsl"), QStringLiteral("6 2"));

        // A 2027 range has no lines: besides the message, both the grid and fy_phb are left empty.
        SetRange(window.rangeRanking, "2027-01-01", "2027-12-31");
        Click(window.btnRankQuery);
        QCOMPARE(home.messages.Last(), QStringLiteral("没有您需要查询的数据！"));
        QCOMPARE(window.gridRanking->model()->rowCount(), 0);
        QCOMPARE(CountRows(home.db(), "select * from fy_phb"), 0);
    }

    // The first N ranked members are texted through the SMS device; a failure is listed.
    void rankedMembersAreTexted() {
        TestHome home;
        MakeConsumptions(home.db());
        // 1002's phone is blanked, so only 1001 is sent to, and the blank number is not counted as
        // a failure below.
        home.db().Exec("update fy_khkhb set lxdh='' where fykh='1002'");
        // The shop's SMS signature, which the sent text carries after the typed message.
        home.settings().strdxgg = "【洗车店】";
        QStringList sent;
        SmsReady = true;
        // The fake device records each send and fails it with a modem error text, so the failure
        // list and the counts can be checked.
        SmsSend = [&sent](const QString &phone, const QString &text, QString *why) {
            *why = "+CMS ERROR: 500";
            sent << phone + ":" + text;
            return false;
        };
        TFormxhtj window;
        SetRange(window.rangeRanking, "2026-03-14", "2026-03-16");
        Click(window.btnRankQuery);
        // Set before the click because the text dialog is modal and blocks. The handler fills the
        // message, picks all ranked members and confirms.
        OnNextModal([](QWidget *w) {
            auto *dialog = qobject_cast<TFormdxts *>(w);
            QVERIFY(dialog);
            dialog->Memo1->setPlainText("本周洗车八折");
            dialog->rbAll->setChecked(true);
            QTest::mouseClick(dialog->btnOk, Qt::LeftButton);
        });
        Click(window.btnSmsBatch);
        // Resets the SMS globals so nothing after this test reaches the fake.
        SmsReady = false;
        SmsSend = {};
        QCOMPARE(sent, QStringList{"13800000001:本周洗车八折【洗车店】"});
        // Each failure is listed as card;name;phone;reason under a heading line.
        QCOMPARE(window.pnFailures->mmFailures->toPlainText(),
                 QStringLiteral("以下客户短息没有发送成功：\n1001;张三;13800000001;+CMS ERROR: 500"));
        QCOMPARE(home.messages.Last(), QStringLiteral("发送完成！\n成功0条，失败1条"));
    }

    void staffService() {
        TestHome home;
        MakeConsumptions(home.db());
        // XH2's line has no employee and is credited to none of these three.
        home.db().Exec("insert into fy_ygb(ygxm,pyzjh) values('王五','ww'),('王五丰','wwf'),('赵六','zl')");
        TFormxhtj window;
        SetRange(window.rangeStaff, "2026-03-14", "2026-03-16");
        Click(window.btnStaffQuery);
        QCOMPARE(Column(window.gridStaff, "ygxm"), QStringLiteral("王五 王五丰 赵六"));
        // 王五: 27 + 320 − 160 + 30 = 217. 王五丰: 85. 赵六: the count use, with amount 0 and three uses
        // in the next column.
        QCOMPARE(Column(window.gridStaff, "expr1001"), QStringLiteral("217 85 0"));
        QCOMPARE(Column(window.gridStaff, "expr1002"), QStringLiteral("0 0 3"));
        QCOMPARE(window.gridStaff->model()->headerData(0, Qt::Horizontal).toString(),
                 QStringLiteral("员工姓名"));
        // A name is a prefix: 王五 also lists 王五丰.
        window.cbStaff->setEditText("王五");
        SetRange(window.rangeStaff, "", "");
        Click(window.btnStaffQuery);
        // All days add XH6's 30 to 王五 (217 + 30 = 247), and 赵六 no longer matches the name.
        QCOMPARE(Column(window.gridStaff, "expr1001"), QStringLiteral("247 85"));
        // A surname typed lists every employee of that surname; the completer only suggests.
        window.cbStaff->setEditText("王");
        Click(window.btnStaffQuery);
        QCOMPARE(Column(window.gridStaff, "ygxm"), QStringLiteral("王五 王五丰"));
        QCOMPARE(window.cbStaff->currentText(), QStringLiteral("王"));
    }
};

QTEST_MAIN(TestConsumptionStatistics)
#include "tst_xhtj.moc"
