// A card's life after issue: editing, loss, recovery, re-issue, return and the returned-cards list.
#include <QtTest>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "cards/fygs.h"
#include "cards/gsbb.h"
#include "cards/tkcx.h"
#include "cards/tkgl.h"
#include "cards/xgfyk.h"
#include "cards/xzfyk.h"
#include "core/passwordhash.h"
#include "data/database.h"
#include "support/counter.h"
#include "support/testenv.h"
#include "ui/daterange.h"
#include "ui/entry.h"

namespace {
// Member 1001 (password "123", balance 523.5, cumulative 350, points 10, counts 3) with two count
// balances, an expiry reminder and a money-in record.
void MakeCardHolder(Tdbhouse &db, bool lost) {
    // The lost flag marks 1001 as reported lost. The rows below give 1001 two count balances, 10
    // and 5, plus one reminder and one money-in record, which the re-issue and return tests then
    // look for under the new number or the old one.
    MakeCounterShop(db);
    TestMember m;
    m.password = "123";
    m.balance = 523.5;
    m.cumulative = 350;
    m.lost = lost;
    MakeMember(db, m);
    db.Exec("insert into fy_csxhxmb_bak(fykh,fyxm,fwmc,kycs,bcjf) values('1001','张三','洗车',10,200)");
    db.Exec("insert into fy_csxhxmb_bak(fykh,fyxm,fwmc,kycs,bcjf) values('1001','张三','打蜡',5,300)");
    db.Exec("insert into fy_fydqtsxmb(fykh,fyxm,sjmc,dqrq) values('1001','张三','保险到期','2026-06-01')");
    db.Exec("insert into fy_czb(jylsh,fykh,fyxm,ckje) values('CZ2026031500101','1001','张三',500)");
}

QVariant Field(Tdbhouse &db, const QString &sql) {
    return db.Scalar(sql);
}

// Joins the text of every table a card operation can touch. Two equal snapshots therefore show
// that a refused or failed operation changed nothing.
QString Snapshot(Tdbhouse &db) {
    QString all;
    for (const char *t :
         {"fy_khkhb", "fy_gsb", "fy_hkb", "fy_tkb", "fy_csxhxmb_bak", "fy_fydqtsxmb", "fy_czb"})
        all += TableText(db, t);
    return all;
}

}  // namespace

class TestCardLife : public QObject {
    Q_OBJECT
  private slots:
    // ↓ in the level box moves on from the level shown (it once jumped from 银卡 to 普通卡).
    void levelBoxMovesOnFromTheLevelShown() {
        TestHome home;
        Tdbhouse &db = home.db();
        MakeCardHolder(db, false);
        // The three levels are inserted in this order, so 银卡 sits between 普通卡 and 金卡.
        db.Exec(
            "insert into fy_zzszb(jbmc,fwzk,cpzk,jfstart,jfend) "
            "values('普通卡',1,1,0,0),('银卡',0.9,0.9,0,0),"
            "('金卡',0.8,0.8,0,0)");
        db.Exec("update fy_khkhb set fydj='银卡' where fykh='1001'");
        TFormxgfyk edit("1001");
        QCOMPARE(edit.cbLevel->currentText(), QStringLiteral("银卡"));
        QTest::keyClick(edit.cbLevel, Qt::Key_Down);
        QCOMPARE(edit.cbLevel->currentText(), QStringLiteral("金卡"));
        // In a fresh issue window, one Down press must land on the first level.
        TFormxzfyk issue;
        QTest::keyClick(issue.cbLevel, Qt::Key_Down);
        QCOMPARE(issue.cbLevel->currentText(), issue.cbLevel->itemText(0));
    }

    void editingWritesEveryFieldAndKeepsMoneyChangedElsewhere() {
        TestHome home;
        Tdbhouse &db = home.db();
        MakeCardHolder(db, false);
        db.Exec("insert into fy_zzszb(jbmc,fwzk,cpzk,jfstart,jfend) values('银卡',0.8,0.7,0,0)");
        TFormxgfyk window("1001");
        // The window shows the spendable balance as loaded, and it never fills in the stored
        // password.
        QCOMPARE(window.edSpendable->text(), QString("523.5"));
        QVERIFY(window.edPassword->text().isEmpty());
        QVERIFY(window.edCard->isReadOnly() && window.edDeposit->isReadOnly() &&
                window.edSpendable->isReadOnly());

        // Another counter sells from the card while the window is open.
        Tdbhouse other("other");
        QVERIFY(OpenDatabase(other, db.Path()));
        other.Exec("update fy_khkhb set kxhje=400.25,ckje=600 where fykh='1001'");

        // Choosing a level fills the discount from that level's fy_zzszb row, 0.8 for 银卡 here.
        window.cbLevel->setCurrentText("银卡");
        QCOMPARE(window.edDiscount->text(), QString("0.8"));
        window.cbScheme->setCurrentText("满1000返50");
        window.edName->setText("李四");
        // A negative whole number is accepted, and fyjf is read back as -3.
        window.edPoints->setText("-3");
        // With the box checked, yxrq takes the typed date.
        window.ckValidUntil->setChecked(true);
        window.edValidUntil->setText("2027-03-15");
        const QList<std::pair<QLineEdit *, QString>> typed = {
            {window.edRemark, "老客户"}, {window.edPlate, "粤B99999"},    {window.edBirthday, "03-09"},
            {window.edEmployer, "教师"}, {window.edPhone, "13800002222"}, {window.edMileage, "5万公里"},
            {window.edEmail, "a@b.cn"},  {window.edBrand, "奥迪A4"},      {window.edAddress, "南山"},
            {window.edOther, "夜间洗车"}};
        for (const auto &[box, text] : typed) box->setText(text);
        window.cbColour->setCurrentText("蓝色");
        window.btnSave->click();
        // Any message means the save was refused; joining them puts every message in the failure
        // text.
        QVERIFY2(home.messages.texts.isEmpty(), qPrintable(home.messages.texts.join('|')));

        TQuery &m = db.qcx;
        m.Open("select * from fy_khkhb where fykh='1001'");
        QCOMPARE(m.AsFloat("kxhje"), 400.25);  // not the 523.5 the window showed
        QCOMPARE(m.AsFloat("ckje"), 600.0);
        // yhfssm is a description built from the chosen scheme, and pyzjh is derived from the new
        // name.
        const QList<std::pair<const char *, QString>> expected = {
            {"fyxm", "李四"},       {"fydj", "银卡"},
            {"yhfs", "满1000返50"}, {"yhfssm", "累计消费 1000转换金额50"},
            {"yxrq", "2027-03-15"}, {"sfky", "是"},
            {"sfzzsj", "是"},       {"bzsm", "老客户"},
            {"cphm", "粤B99999"},   {"csrq", "03-09"},
            {"dwzy", "教师"},       {"lxdh", "13800002222"},
            {"xslc", "5万公里"},    {"email", "a@b.cn"},
            {"ppxh", "奥迪A4"},     {"clys", "蓝色"},
            {"lxdz", "南山"},       {"qtxx", "夜间洗车"},
            {"pyzjh", "ls"}};
        for (const auto &[field, value] : expected) QCOMPARE(m.AsString(field), value);
        QCOMPARE(m.AsFloat("fyzk"), 0.8);
        QCOMPARE(m.AsFloat("fyjf"), -3.0);
        // An empty password box keeps the old hash, so "123" still verifies.
        QVERIFY(VerifyMemberPassword("123", m.AsString("fymm")));
        // The cumulative spend is not edited and stays at 350.
        QCOMPARE(m.AsFloat("ljxhje"), 350.0);
        m.Close();
    }

    void editingPassword_data() {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("verifies");  // a password the stored hash then accepts
        QTest::newRow("both empty keep it") << ""
                                            << ""
                                            << ""
                                            << "123";
        // The stored password is "abc" but "ABC" must verify, so the password check ignores letter
        // case.
        QTest::newRow("changed") << "abc"
                                 << "abc"
                                 << ""
                                 << "ABC";
        // A mismatch is refused with this exact message, and the old password still verifies.
        QTest::newRow("mismatch") << "abc"
                                  << "abd"
                                  << "会员密码和确认密码不能为空！"
                                  << "123";
        // The body puts 12.5 into the points box only for this row, and the save is refused even
        // though the password boxes are empty.
        QTest::newRow("points not whole") << ""
                                          << ""
                                          << "会员积分必须是整数！"
                                          << "123";
    }

    void editingPassword() {
        QFETCH(QString, password);
        QFETCH(QString, confirmation);
        QFETCH(QString, message);
        QFETCH(QString, verifies);
        TestHome home;
        Tdbhouse &db = home.db();
        MakeCardHolder(db, false);
        const QString before = Snapshot(db);
        TFormxgfyk window("1001");
        window.edPassword->setText(password);
        window.edConfirm->setText(confirmation);
        // The message column selects which row puts a fraction into the points box.
        if (message.contains("积分")) window.edPoints->setText("12.5");
        window.btnSave->click();
        // The accepted rows expect an empty last message, so they must show nothing at all.
        QCOMPARE(home.messages.Last(), message);
        // A refused save must leave every table exactly as it was.
        if (!message.isEmpty()) QCOMPARE(Snapshot(db), before);
        QVERIFY(VerifyMemberPassword(verifies,
                                     Field(db, "select fymm from fy_khkhb where fykh='1001'").toString()));
    }

    void editingOfACardGoneMeanwhileFails() {
        TestHome home;
        Tdbhouse &db = home.db();
        MakeCardHolder(db, false);
        MemberEdit e;
        e.fykh = "1002";
        e.fydj = "金卡";
        e.sfky = "是";
        // No row exists for 1002, so the save must raise DbError.
        QVERIFY_THROWS_EXCEPTION(DbError, SaveMemberEdit(db, e));
    }

    void lossAndRecovery() {
        TestHome home;
        Tdbhouse &db = home.db();
        MakeCardHolder(db, false);
        // Typed by hand the card needs its password; chosen in the list it does not.
        QCOMPARE(Refusal([&] {
                     ReportCardLost(db, {"1001", "999", false});
                 }),
                 QString("密码输入不对或卡号输入不对！"));
        // Lifting a loss that was never reported is refused.
        QCOMPARE(Refusal([&] { LiftCardLoss(db, {"1001", "123", false}); }), QString("此会员还没有挂失！"));
        // Chosen from the list, the card needs no password. Exactly one status row may name it.
        ReportCardLost(db, {"1001", "", true});
        QCOMPARE(TableText(db, "fy_gsb").count("1001"), 1);
        // Concatenating gsbz and gsrq checks the flag and the date in one comparison.
        QCOMPARE(Field(db, "select gsbz||gsrq from fy_gsb where fykh='1001'").toString(),
                 QString("是2026-03-15"));
        // Recovery always asks for the password.
        QCOMPARE(Refusal([&] {
                     LiftCardLoss(db, {"1001", "", true});
                 }),
                 QString("密码输入不对或卡号输入不对！"));
        // After the loss is lifted, the flag reads 否 and the date is empty.
        LiftCardLoss(db, {"1001", "123", false});
        QCOMPARE(Field(db, "select gsbz||'/'||gsrq from fy_gsb where fykh='1001'").toString(),
                 QString("否/"));
    }

    void lossOfAMemberWithoutStatusRowInsertsOne() {
        TestHome home;
        Tdbhouse &db = home.db();
        MakeCardHolder(db, false);
        // With its status row deleted, a loss report must insert a new row rather than update
        // none.
        db.Exec("delete from fy_gsb where fykh='1001'");
        ReportCardLost(db, {"1001", "123", false});
        QCOMPARE(CountRows(db,
                           "select * from fy_gsb where fykh='1001' and fyxm='张三' and gsbz='是' and "
                           "gsrq='2026-03-15'"),
                 1);
    }

    void walkInCardIsRefusedByEveryOperation() {
        TestHome home;
        Tdbhouse &db = home.db();
        // 0000 is the walk-in card, and every operation on it is refused with the same message.
        MakeCardHolder(db, true);
        const QString before = Snapshot(db);
        const QString refusal = "系统默认数据,不能修改！";
        MemberEdit e;
        e.fykh = "0000";
        e.fydj = "金卡";
        e.sfky = "是";
        QCOMPARE(Refusal([&] { SaveMemberEdit(db, e); }), refusal);
        QCOMPARE(Refusal([&] { ReportCardLost(db, {"0000", "", true}); }), refusal);
        QCOMPARE(Refusal([&] { LiftCardLoss(db, {"0000", "", false}); }), refusal);
        // The walk-in card is marked lost by hand, so re-issue and return face a lost card and
        // must still refuse it as the walk-in card.
        db.Exec("update fy_gsb set gsbz='是' where fykh='0000'");
        const QString lostWalkIn = Snapshot(db);
        QCOMPARE(Refusal([&] { ReissueCard(db, {{"0000", "", true}, "2001", ""}); }), refusal);
        QCOMPARE(Refusal([&] { ReturnCard(db, {"0000", ""}); }), refusal);
        QCOMPARE(Snapshot(db), lostWalkIn);
        // The hand update must change the snapshot, which shows that the equality check above can
        // detect a change.
        QVERIFY(before != lostWalkIn);
    }

    void reissueMovesTheCardWithItsBalances() {
        TestHome home;
        Tdbhouse &db = home.db();
        MakeCardHolder(db, true);
        // Fields are the old card, password and chosen flag, then the new number and a new
        // password hash.
        ReissueCard(db, {{"1001", "", true}, "2001", HashMemberPassword("9")});

        TQuery &h = db.qcx;
        // fy_hkb holds one record of the move: old number, name, new number, date and the balances
        // that were carried over.
        h.Open("select * from fy_hkb");
        QCOMPARE(h.RecordCount(), 1);
        QCOMPARE(h.AsString("fykh") + h.AsString("fyxm") + h.AsString("xfykh") + h.AsString("hkrq"),
                 QString("1001张三20012026-03-15"));
        QCOMPARE(h.AsFloat("yckje"), 500.0);
        QCOMPARE(h.AsFloat("ykxhje"), 523.5);
        QCOMPARE(h.AsFloat("yljxhje"), 350.0);
        QCOMPARE(h.AsFloat("yfyjf"), 10.0);
        h.Open("select * from fy_khkhb where fykh='2001'");
        QCOMPARE(h.RecordCount(), 1);
        QCOMPARE(h.AsFloat("kxhje"), 523.5);
        QCOMPARE(h.AsFloat("ckje"), 500.0);
        QCOMPARE(h.AsFloat("ljxhje"), 350.0);
        QCOMPARE(h.AsFloat("fyjf"), 10.0);
        // The use count of 3 moves with the card.
        QCOMPARE(h.AsFloat("ycs"), 3.0);
        QVERIFY(VerifyMemberPassword("9", h.AsString("fymm")));
        // The new hash replaces the old one, so "123" no longer verifies.
        QVERIFY(!VerifyMemberPassword("123", h.AsString("fymm")));
        h.Close();
        // The old member row and its status row are gone. A fresh status row under 2001 is not
        // lost.
        QCOMPARE(CountRows(db, "select * from fy_khkhb where fykh='1001'"), 0);
        QCOMPARE(TableText(db, "fy_gsb").contains("1001"), false);
        QCOMPARE(CountRows(db,
                           "select * from fy_gsb where fykh='2001' and fyxm='张三' and gsbz='否' and "
                           "gsrq='2026-03-15'"),
                 1);
        // Both count balances move: 10 + 5 = 15.
        QCOMPARE(Field(db, "select sum(kycs) from fy_csxhxmb_bak where fykh='2001'").toDouble(), 15.0);
        // The expiry reminder moves to the new number as well.
        QCOMPARE(CountRows(db, "select * from fy_fydqtsxmb where fykh='2001' and sjmc='保险到期'"), 1);
        // The money-in record stays under 1001.
        QCOMPARE(CountRows(db, "select * from fy_czb where fykh='1001'"), 1);  // history keeps the old number
    }

    void reissueRefusals_data() {
        QTest::addColumn<bool>("lost");
        QTest::addColumn<QString>("newCard");
        QTest::addColumn<bool>("chosen");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        QTest::newRow("not lost") << false << "2001" << true << ""
                                  << "此会员卡还没有挂失，不能进行操作了！";
        // 0000 already exists as the walk-in card, so that number is taken.
        QTest::newRow("new number exists") << true << "0000" << true << ""
                                           << "输入的新卡号在会员卡表中已经存在！";
        // Re-using the card's own number also counts as taken.
        QTest::newRow("same number") << true << "1001" << true << ""
                                     << "输入的新卡号在会员卡表中已经存在！";
        QTest::newRow("typed, wrong password") << true << "2001" << false << "12"
                                               << " 原会员卡号和密码输入不对！";
        // A new number made only of blanks counts as empty.
        QTest::newRow("no new number") << true << " " << true << ""
                                       << "现会员卡号不能为空！";
        // "2001 " would look like 2001 everywhere.
        QTest::newRow("blank after the number") << true << "2001 " << true << ""
                                                << "会员卡号前后不能有空格！";
    }

    void reissueRefusals() {
        QFETCH(bool, lost);
        QFETCH(QString, newCard);
        QFETCH(bool, chosen);
        QFETCH(QString, password);
        QFETCH(QString, message);
        TestHome home;
        Tdbhouse &db = home.db();
        MakeCardHolder(db, lost);
        const QString before = Snapshot(db);
        QCOMPARE(Refusal([&] { ReissueCard(db, {{"1001", password, chosen}, newCard, ""}); }), message);
        // Every refusal must leave the tables unchanged.
        QCOMPARE(Snapshot(db), before);
    }

    void reissueTypedWithItsPasswordGoesThrough() {
        TestHome home;
        Tdbhouse &db = home.db();
        MakeCardHolder(db, true);
        ReissueCard(db, {{"1001", "123", false}, "2001", ""});
        // Typed with its own password and given no new hash, the moved row gets an empty fymm.
        QCOMPARE(CountRows(db, "select * from fy_khkhb where fykh='2001' and fymm=''"), 1);
    }

    void failureInjectedAfterTheFirstStatementLeavesNothing_data() {
        QTest::addColumn<bool>("reissue");
        QTest::addColumn<QString>("when");
        // Each when value names a statement that runs after the operation's first write. Failing
        // there must roll back what was already written.
        QTest::newRow("re-issue: member move") << true << "before update on fy_khkhb";
        QTest::newRow("re-issue: new status row") << true << "before insert on fy_gsb";
        QTest::newRow("return: loss row") << false << "before delete on fy_gsb";
        QTest::newRow("return: member row") << false << "before delete on fy_khkhb";
    }

    void failureInjectedAfterTheFirstStatementLeavesNothing() {
        QFETCH(bool, reissue);
        QFETCH(QString, when);
        TestHome home;
        Tdbhouse &db = home.db();
        MakeCardHolder(db, reissue);
        // The failure is set up before the snapshot and lasts for the whole operation.
        const InjectFailure failure(db, when);
        const QString before = Snapshot(db);
        if (reissue)
            QVERIFY_THROWS_EXCEPTION(DbError, ReissueCard(db, {{"1001", "", true}, "2001", ""}));
        else
            QVERIFY_THROWS_EXCEPTION(DbError, ReturnCard(db, {"1001", "123"}));
        QCOMPARE(Snapshot(db), before);
    }

    // Re-issue, return, loss and its lifting, a hand edit of points: whichever statement fails
    // leaves nothing behind.
    void aFailureAtAnyStatementLeavesNothing() {
        // Each operation runs on a freshly made holder, which is lost for re-issue and recovery.
        // The count that FailEveryStatement returns must reach the given bound.
        const auto holder = [](Tdbhouse &db) { MakeCardHolder(db, false); };
        const auto lostHolder = [](Tdbhouse &db) { MakeCardHolder(db, true); };
        QVERIFY(FailEveryStatement("re-issue", lostHolder, [](Tdbhouse &db) {
                    ReissueCard(db, {{"1001", "", true}, "2001", ""});
                }) >= 5);
        QVERIFY(FailEveryStatement("return", holder, [](Tdbhouse &db) {
                    ReturnCard(db, {"1001", "123"});
                }) >= 5);
        QVERIFY(FailEveryStatement("loss", holder, [](Tdbhouse &db) {
                    ReportCardLost(db, {"1001", "", true});
                }) >= 1);
        // A hand edit of the points writes the member row and its change record together.
        QVERIFY(FailEveryStatement("member edit", holder, [](Tdbhouse &db) {
                    MemberEdit e;
                    e.fykh = "1001";
                    e.fyxm = "张三";
                    e.fydj = "金卡";
                    e.sfky = "是";
                    // 25 differs from the 10 points set up, so the points change writes its record
                    // together with the member row.
                    e.fyjf = 25;
                    SaveMemberEdit(db, e);
                }) >= 2);
        QVERIFY(FailEveryStatement("recovery", lostHolder, [](Tdbhouse &db) {
                    LiftCardLoss(db, {"1001", "123", false});
                }) >= 1);
    }

    void returnRefundsTheBalanceAndRemovesTheCard() {
        TestHome home;
        Tdbhouse &db = home.db();
        MakeCardHolder(db, false);
        // The spendable balance drops to 120.5, and the refund must equal this value, not the 500
        // deposit.
        db.Exec("update fy_khkhb set kxhje=120.5 where fykh='1001'");
        // The return dialog says which counts go with the card (none left of 精洗).
        db.Exec("insert into fy_csxhxmb_bak(fykh,fwmc,kycs) values('1001','精洗',0),('1001','抛光',2.5)");
        // The zero-count row is left out, 2.5 is printed as is, and the items are joined by 、 in
        // the order the rows were inserted.
        QCOMPARE(ForfeitedCounts(db, "1001"), QStringLiteral("洗车 10次、打蜡 5次、抛光 2.5次"));
        const CardReturnCheck done = ReturnCard(db, {"1001", "123"});
        QCOMPARE(done.tkje, 120.5);

        TQuery &t = db.qcx;
        t.Open("select * from fy_tkb");
        QCOMPARE(t.RecordCount(), 1);
        // czy holds the operator, admin here.
        QCOMPARE(t.AsString("fykh") + t.AsString("fyxm") + t.AsString("tkrq") + t.AsString("czy"),
                 QString("1001张三2026-03-15admin"));
        QCOMPARE(t.AsFloat("tkje"), 120.5);
        t.Close();
        // The card, status and count rows go, while the money-in history and the reminder stay
        // under 1001.
        for (const char *table : {"fy_khkhb", "fy_gsb", "fy_csxhxmb_bak"})
            QCOMPARE(CountRows(db, QString("select * from %1 where fykh='1001'").arg(table)), 0);
        QCOMPARE(CountRows(db, "select * from fy_czb where fykh='1001'"), 1);
        QCOMPARE(CountRows(db, "select * from fy_fydqtsxmb where fykh='1001'"), 1);
    }

    void returnRefusals_data() {
        QTest::addColumn<bool>("lost");
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        QTest::newRow("lost") << true << "1001"
                              << "123"
                              << "此会员卡已挂失，不能进行操作了！";
        // A wrong password and an unknown card give the same message.
        QTest::newRow("wrong password") << false << "1001"
                                        << "12"
                                        << "没有找到您需要的会员卡！";
        QTest::newRow("no such card") << false << "1009"
                                      << ""
                                      << "没有找到您需要的会员卡！";
        QTest::newRow("no card") << false << ""
                                 << ""
                                 << "会员卡号不能为空！";
    }

    void returnRefusals() {
        QFETCH(bool, lost);
        QFETCH(QString, card);
        QFETCH(QString, password);
        QFETCH(QString, message);
        TestHome home;
        Tdbhouse &db = home.db();
        MakeCardHolder(db, lost);
        const QString before = Snapshot(db);
        QCOMPARE(Refusal([&] { ReturnCard(db, {card, password}); }), message);
        // Every refusal must leave the tables unchanged.
        QCOMPARE(Snapshot(db), before);
    }

    void returnWindowAsksFirst() {
        TestHome home;
        Tdbhouse &db = home.db();
        MakeCardHolder(db, false);
        TFormtkgl window("1001", "张三", 523.5);
        window.edPassword->setText("123");
        // The confirmation is declined, so the first click must ask and then write nothing.
        home.messages.Answer("退卡", false);
        window.btnOk->click();
        QCOMPARE(home.messages.Last(), QString("您确定要对此会员进行退卡操作？"));
        QCOMPARE(CountRows(db, "select * from fy_tkb"), 0);
        // The declined answer covered only the first click. The second click completes the return
        // and refunds the 523.5 passed to the window.
        window.btnOk->click();
        QCOMPARE(home.messages.Last(), QString("退卡成功！"));
        QCOMPARE(CountRows(db, "select * from fy_tkb where tkje=523.5"), 1);
    }

    void returnedCardsListTheBoundDays() {
        TestHome home;
        Tdbhouse &db = home.db();
        // Each card number is the last two characters of its day, so the result shows which days
        // matched.
        for (const char *day : {"2026-03-09", "2026-03-10", "2026-03-12", "2026-03-13"})
            db.Exec("insert into fy_tkb(fykh,fyxm,tkje,tkrq,czy) values(:k,'张三',1,:d,'admin')",
                    {{"k", QString(day).right(2)}, {"d", day}});
        TFormtkcx window;
        window.range->edFrom->setText("2026-03-10");
        window.range->edTo->setText("2026-03-12");
        window.btnQuery->click();
        // Running the query must not empty fy_tkb.
        QCOMPARE(TableText(db, "fy_tkb").isEmpty(), false);
        TQuery &q = db.qtkcx;
        QCOMPARE(q.RecordCount(), 2);
        // Both bounding days are included, and the days outside the range are not.
        QCOMPARE(q.Value(0, "fykh").toString() + q.Value(1, "fykh").toString(), QString("1012"));
        QVERIFY(home.messages.texts.isEmpty());

        // Month 13 is rejected as badly formed.
        window.range->edTo->setText("2026-13-01");
        window.btnQuery->click();
        QCOMPARE(home.messages.Last(), QString("日期格式不对，格式如下：2026-03-09"));
        // After a refusal the previous result stays as it was.
        QCOMPARE(q.RecordCount(), 2);  // nothing searched
        window.range->edTo->setText("");
        window.btnQuery->click();
        QCOMPARE(home.messages.Last(), QString("日期不能为空！"));
        window.range->edFrom->setText("2026-03-01");
        window.range->edTo->setText("2026-03-02");
        window.btnQuery->click();
        // A range with no matching rows gives a message and an empty result.
        QCOMPARE(home.messages.Last(), QString("没有查询到您需要的记录！"));
        QCOMPARE(q.RecordCount(), 0);
    }
};

QTEST_MAIN(TestCardLife)
#include "tst_cardlife.moc"
