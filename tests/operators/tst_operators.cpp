// Operators, their rights and the operator log.
#include <functional>

#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

#include "core/passwordhash.h"
#include "data/dbware.h"
#include "operators/rights.h"
#include "operators/rzcx.h"
#include "operators/userfm.h"
#include "operators/yhsqgl.h"
#include "support/testenv.h"
#include "ui/Dialog.h"
#include "ui/daterange.h"
#include "ui/grid.h"

namespace {
// Writes an operator straight into userk without SaveOperator's checks. The login name equals the
// code, and the password "1" is stored through HashPassword, so later checks can verify "1". Each
// listed right becomes one yhqxb row keyed by the code, and the default empty list adds none.
void AddOperator(Tdbhouse &db, const QString &dm, const QString &userid, const QStringList &rights = {}) {
    db.Exec("insert into userk(dm,loginuser,pd,grant1,userid,yfjejx) values(:dm,:dm,:pd,'',:id,0)",
            {{"dm", dm}, {"pd", HashPassword("1")}, {"id", userid}});
    for (const QString &r : rights)
        db.Exec("insert into yhqxb(loginuser,funcename,funccname) values(:dm,:f,'')", {{"dm", dm}, {"f", r}});
}

// Joins the rows of any query whose single column is named x with ';' into one string, so a whole
// table can be checked with one QCOMPARE. The tests compare a query with no rows against
// QString().
QString Table(Tdbhouse &db, const QString &sql) {
    return db.Scalar("select group_concat(x,';') from (" + sql + ") t").toString();
}

QString Operators(Tdbhouse &db) {
    // Gives each operator as "dm loginuser userid pd" in rowid order, so any added, removed,
    // renamed or re-hashed row changes the snapshot.
    return Table(db, "select dm||' '||loginuser||' '||userid||' '||pd as x from userk order by rowid");
}

QString Rights(Tdbhouse &db, const QString &dm) {
    // Sorts by function name, so the result reads "s_fygl;s_fyxh" whatever order the rights were
    // granted in.
    return Table(db, "select funcename as x from yhqxb where loginuser='" + dm + "' order by funcename");
}

int Count(Tdbhouse &db, const QString &sql) {
    return db.Scalar(sql).toInt();
}

// Reads the horizontal captions of the grid's current model from left to right, so the tests check
// what the user sees and not the field names.
QStringList Headers(QTableView *grid) {
    QStringList titles;
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        titles << grid->model()->headerData(c, Qt::Horizontal).toString();
    return titles;
}
}  // namespace

// Each slot builds its own TestHome and then works either on the operator functions directly or by
// clicking the windows. Refusal captures the text a call is refused with, so each refusal and its
// message are checked together.
class TestOperators : public QObject {
    Q_OBJECT
  private slots:
    // A password typed or pasted too long reaches the check whole instead of being cut to seven
    // digits the clerk never typed.
    void passwordBoxKeepsWhatWasTyped() {
        TestHome home;
        TDialogfm box;
        QTest::keyClicks(box.Edit1, "12345678");
        QCOMPARE(box.Password(), QString("12345678"));
        // SaveOperator's seven-digit rule only fires if the dialog handed over all eight digits,
        // and the count that follows confirms that no row was inserted.
        QCOMPARE(Refusal([&] {
                     SaveOperator(home.db(), {QString(), "wang", "王", "004"}, box.Password());
                 }),
                 QString("密码最长只能为7位数字！"));
        QCOMPARE(CountRows(home.db(), "select * from userk where dm='wang'"), 0);
    }
    // The original column is the code being edited, and empty means a new operator. zhang holds
    // 002 and li holds 003. "LI" and "ADMIN" show that codes are compared without regard to case,
    // and the single space shows that the code is trimmed. An empty password is refused for a new
    // operator but accepted when editing.
    void savingRefusesAndWritesNothing_data() {
        QTest::addColumn<QString>("original");
        QTest::addColumn<QStringList>("entry");  // dm, name, userid, password
        QTest::addColumn<QString>("refusal");
        QTest::newRow("no code") << "" << QStringList{" ", "王", "004", "1"} << "请输入用户代号!";
        QTest::newRow("no number") << "" << QStringList{"wang", "王", "", "1"} << "请输入用户ID号!";
        QTest::newRow("number of two")
            << "" << QStringList{"wang", "王", "01", "1"} << "输入用户ID号长度应为3位!";
        QTest::newRow("number taken, new")
            << "" << QStringList{"wang", "王", "002", "1"} << "用户ID不能重复！";
        QTest::newRow("number taken, edited")
            << "zhang" << QStringList{"zhang", "张", "003", ""} << "用户ID不能重复！";
        QTest::newRow("code taken, any case")
            << "" << QStringList{"LI", "李", "004", "1"} << "用户重复，请重新输入!";
        QTest::newRow("code taken, edited")
            << "zhang" << QStringList{"li", "张", "002", ""} << "用户重复，请重新输入!";
        QTest::newRow("password 1.5")
            << "" << QStringList{"wang", "王", "004", "1.5"} << "密码必须为数字值！";
        QTest::newRow("password of 8 digits")
            << "" << QStringList{"wang", "王", "004", "12345678"} << "密码最长只能为7位数字！";
        QTest::newRow("new without password")
            << "" << QStringList{"wang", "王", "004", ""} << "密码必须为数字值！";
        QTest::newRow("admin edited")
            << "ADMIN" << QStringList{"admin", "管理员", "001", ""} << "超级用户不能修改！";
    }
    // Takes a snapshot of every operator plus zhang's rights before the call and after it, so a
    // refused save that still renamed, re-hashed or moved rights would fail here.
    void savingRefusesAndWritesNothing() {
        QFETCH(QString, original);
        QFETCH(QStringList, entry);
        QFETCH(QString, refusal);
        TestHome home;
        Tdbhouse &db = home.db();
        AddOperator(db, "zhang", "002", {"s_fyxh"});
        AddOperator(db, "li", "003");
        const QString before = Operators(db) + Rights(db, "zhang");
        QCOMPARE(Refusal([&] {
                     SaveOperator(db, {original, entry[0], entry[1], entry[2]}, entry[3]);
                 }),
                 refusal);
        QCOMPARE(Operators(db) + Rights(db, "zhang"), before);
    }

    // The stored pd must differ from the typed digits yet still verify. Querying dm='wang' shows
    // that " wang " was saved trimmed.
    void savedPasswordsAreHashesAndACodeChangeMovesTheRights() {
        TestHome home;
        Tdbhouse &db = home.db();
        AddOperator(db, "zhang", "002", {"s_fyxh", "s_fygl"});
        SaveOperator(db, {{}, " wang ", "王五", "004"}, "1234567");
        const QString pd = db.Scalar("select pd from userk where dm='wang'").toString();
        QVERIFY(pd != "1234567" && VerifyPassword("1234567", pd));
        // An empty answer keeps the password; the rights follow the new code.
        const QString zhangPd = db.Scalar("select pd from userk where dm='zhang'").toString();
        // Renames zhang to zhao with no password, so the old hash must carry over unchanged and
        // both of zhang's yhqxb rows must move to the new code.
        SaveOperator(db, {"zhang", "zhao", "赵六", "005"}, QString());
        QCOMPARE(db.Scalar("select loginuser||userid||pd from userk where dm='zhao'").toString(),
                 "赵六005" + zhangPd);
        QCOMPARE(Rights(db, "zhao"), QStringLiteral("s_fygl;s_fyxh"));
        QCOMPARE(Rights(db, "zhang"), QString());
        // Saved unchanged, an operator is no duplicate of itself.
        SaveOperator(db, {"zhao", "zhao", "赵六", "005"}, "42");
        QVERIFY(VerifyPassword("42", db.Scalar("select pd from userk where dm='zhao'").toString()));
    }

    // Drives the operator window. OnNextModal answers the next modal dialog, and Cancel must abort
    // the save with no row written and no message shown.
    void cancellingThePasswordWritesNothing() {
        TestHome home;
        Tdbhouse &db = home.db();
        const QString before = Operators(db);
        Tuserfm window;
        window.btnAdd->click();
        window.edCode->setText("wang");
        window.edName->setText("王五");
        window.edId->setText("004");
        OnNextModal([](QWidget *w) { qobject_cast<TDialogfm *>(w)->btnCancel->click(); });
        window.btnSave->click();
        QCOMPARE(Operators(db), before);
        QVERIFY(home.messages.texts.isEmpty());
        // Answered, the same entry is saved.
        OnNextModal([](QWidget *w) {
            auto *ask = qobject_cast<TDialogfm *>(w);
            ask->Edit1->setText("88");
            ask->btnOk->click();
        });
        window.btnSave->click();
        QCOMPARE(Count(db, "select count(*) from userk where dm='wang' and userid='004'"), 1);
    }

    // A fresh home holds only admin, so the first deletion meets the at-least-one-login rule. Once
    // zhang exists, "ADMIN" meets the superuser rule, so the name is compared without regard to
    // case.
    void deletingTakesTheRightsAndKeepsSomeoneInCharge() {
        TestHome home;
        Tdbhouse &db = home.db();
        QCOMPARE(Refusal([&] { DeleteOperator(db, "admin"); }),
                 QStringLiteral("系统至少要有一条用户登录记录!"));
        AddOperator(db, "zhang", "002", {"s_fyxh", kRightsEntry});
        QCOMPARE(Refusal([&] { DeleteOperator(db, "ADMIN"); }), QStringLiteral("超级用户，不能删除!"));
        DeleteOperator(db, "zhang");
        QCOMPARE(Count(db, "select count(*) from userk where dm='zhang'"), 0);
        // A new account with the code inherits nothing.
        AddOperator(db, "zhang", "002");
        QCOMPARE(Rights(db, "zhang"), QString());
        // When only zhang may grant rights, zhang stays.
        db.Exec("delete from yhqxb where loginuser='admin' and funcename=:f", {{"f", kRightsEntry}});
        db.Exec("insert into yhqxb(loginuser,funcename,funccname) values('zhang',:f,'')",
                {{"f", kRightsEntry}});
        const QString before = Operators(db);
        QVERIFY(Refusal([&] { DeleteOperator(db, "zhang"); }).contains("唯一拥有"));
        QCOMPARE(Operators(db), before);
    }

    // An unknown operator gets the same wrong-old-password message as a bad password. The old
    // password is checked against the hash of "1", and "ZHANG" shows that the lookup ignores case.
    void passwordChangeChecksTheOldOneByItsHash() {
        TestHome home;
        Tdbhouse &db = home.db();
        AddOperator(db, "zhang", "002");
        const QString before = Operators(db);
        QCOMPARE(Refusal([&] { ChangeOperatorPassword(db, "zhang", "2", "345"); }),
                 QStringLiteral("原密码输入不对！"));
        QCOMPARE(Refusal([&] { ChangeOperatorPassword(db, "zhang", "1", "3.5"); }),
                 QStringLiteral("密码必须为数字值！"));
        QCOMPARE(Refusal([&] { ChangeOperatorPassword(db, "nobody", "1", "345"); }),
                 QStringLiteral("原密码输入不对！"));
        QCOMPARE(Operators(db), before);
        ChangeOperatorPassword(db, "ZHANG", "1", "345");
        const QString pd = db.Scalar("select pd from userk where dm='zhang'").toString();
        QVERIFY(VerifyPassword("345", pd) && !VerifyPassword("1", pd));
    }

    void grantsAreHeldOnceAndRevokesKeepSomeoneInCharge() {
        TestHome home;
        Tdbhouse &db = home.db();
        AddOperator(db, "zhang", "002");
        // GrantRights takes the operator, a main function and a sub-function. Granting the same
        // pair again, or under a padded code, must not add a second row.
        GrantRights(db, "zhang", "m_fykgl", "s_fyxh");
        GrantRights(db, " zhang ", "m_fykgl", "s_fyxh");
        QCOMPARE(Rights(db, "zhang"), QStringLiteral("m_fykgl;s_fyxh"));
        // With an empty sub-function the grant also added s_fygl, while s_fyxh stayed a single
        // row.
        GrantRights(db, "zhang", "m_fykgl", QString());
        QCOMPARE(Rights(db, "zhang"), QStringLiteral("m_fykgl;s_fygl;s_fyxh"));
        GrantAllRights(db, "zhang");
        // Grant-all must leave exactly one row per entry of fcd plus one per entry of scd.
        QCOMPARE(Count(db, "select count(*) from yhqxb where loginuser='zhang'"),
                 Count(db, "select count(*) from fcd") + Count(db, "select count(*) from scd"));
        // Revoking a main function leaves its sub-functions.
        RevokeRight(db, "zhang", "m_fykgl");
        QCOMPARE(
            Count(db,
                  "select count(*) from yhqxb where loginuser='zhang' and funcename in ('s_fygl','s_fyxh')"),
            2);
        // Both the plain and the padded upper-case admin are refused, so the code is trimmed and
        // compared without regard to case before the superuser rule applies.
        for (const char *admin : {"admin", " ADMIN "}) {
            QCOMPARE(Refusal([&] { RevokeRight(db, admin, "s_fyxh"); }), QStringLiteral("超级用户不能修改!"));
            QCOMPARE(Refusal([&] { RevokeAllRights(db, admin); }), QStringLiteral("超级用户不能修改!"));
        }
        QCOMPARE(Refusal([&] { GrantAllRights(db, "  "); }), QStringLiteral("代号不能为空！"));
        // With admin's right gone, zhang is the last who may grant: it cannot lose it.
        db.Exec("delete from yhqxb where loginuser='admin' and funcename=:f", {{"f", kRightsEntry}});
        QVERIFY(Refusal([&] { RevokeRight(db, "zhang", kRightsEntry); }).contains("唯一拥有"));
        QVERIFY(Refusal([&] { RevokeAllRights(db, "zhang"); }).contains("唯一拥有"));
        // Revoking some other right still works, and the sole grantor keeps kRightsEntry.
        RevokeRight(db, "zhang", "s_fyxh");
        QVERIFY(HoldsRight(db, "zhang", kRightsEntry));
    }

    void aFailedGrantAllKeepsTheOldRights() {
        TestHome home;
        Tdbhouse &db = home.db();
        AddOperator(db, "zhang", "002", {"s_fyxh", kRightsEntry});
        const QString before = Rights(db, "zhang");
        // The trigger makes inserting s_csh fail partway through grant-all. Comparing against the
        // snapshot requires the whole replacement to be undone, not only the failed row.
        InjectFailure failing(db, "before insert on yhqxb when new.funcename='s_csh'");
        QVERIFY_THROWS_EXCEPTION(DbError, GrantAllRights(db, "zhang"));
        QCOMPARE(Rights(db, "zhang"), before);
    }

    // The rights buttons read as laid out, the operators' and the log's grids have no row numbers,
    // and each box of the operators' window and its password dialog has its own caption.
    void operatorWindowsAsLaidOut() {
        TestHome home;
        AddOperator(home.db(), "zhang", "002");
        Tyhsqglfm rights;
        QStringList buttons;
        for (QPushButton *b :
             {rights.btnGrant, rights.btnGrantAll, rights.btnRevoke, rights.btnRevokeAll, rights.btnClose})
            buttons << b->text();
        QCOMPARE(buttons,
                 (QStringList{"&S  授 权 ", "&A 全部授权", " 撤 消   &Q", "全部撤消 &N", "关闭[&C]"}));
        Tuserfm users;
        TFormrzcx logWindow;
        QCOMPARE(Headers(users.grid), (QStringList{"用户代码", "用户姓名", "用户ID"}));
        QCOMPARE(Headers(logWindow.grid), (QStringList{"操作员", "上、下班时间", "日期"}));

        Tmmlr1_fm password;
        // The steps run in order on the same windows. "delete admin" first cancels the add left
        // open by the previous step, and the password steps build on the fields filled in earlier.
        const struct {
            const char *step;
            std::function<void()> act;
            QStringList texts;
            QList<MessageKind> kinds;
        } steps[] = {
            {"save without a code",
             [&] {
                 users.btnAdd->click();
                 users.btnSave->click();
             },
             {"请输入用户代号!"},
             {MessageKind::Hint}},
            {"delete admin",
             [&] {
                 users.btnCancel->click();
                 QVERIFY(SelectWhere(users.grid, "dm", "admin"));
                 users.btnDelete->click();
             },
             {"您确定要删除该记录吗？!", "超级用户，不能删除!"},
             {MessageKind::HintDestructive, MessageKind::Hint}},
            {"no old password", [&] { password.btnOk->click(); }, {"请重输新密码！"}, {MessageKind::System}},
            {"no new password",
             [&] {
                 password.edOld->setText("1");
                 password.btnOk->click();
             },
             {"请输入新确认密码！"},
             {MessageKind::System}},
            {"repeated otherwise",
             [&] {
                 password.edNew->setText("2");
                 password.edRepeat->setText("3");
                 password.btnOk->click();
             },
             {"新密码与确认密码不相符,请重输！"},
             {MessageKind::System}},
        };
        for (const auto &s : steps) {
            // Clearing the messages before each step means only that step's texts and kinds are
            // compared, and the step name labels any failure.
            home.messages.Clear();
            s.act();
            QVERIFY2(home.messages.texts == s.texts, s.step);
            QVERIFY2(home.messages.kinds == s.kinds, s.step);
        }
        // After every step userk still holds only admin and zhang, so nothing was saved or
        // deleted.
        QCOMPARE(Count(home.db(), "select count(*) from userk"), 2);
    }

    void operatorLogListsTheDaysInLoginOrder() {
        TestHome home;
        Tdbhouse &db = home.db();
        // Five logins, the second and fifth on the same day. The range below covers the second to
        // fourth days inclusive.
        for (const char *day : {"2026-03-09", "2026-03-10", "2026-03-12", "2026-03-13", "2026-03-10"})
            db.Exec("insert into yhczrz(yhmc,sbsj,xbsj,drq) values('admin',:t,:t,:d)",
                    {{"t", QString("登录时间：") + day}, {"d", QString(day)}});
        TFormrzcx window;
        window.range->edFrom->setText("2026-03-10");
        window.range->edTo->setText("2026-03-12");
        window.btnQuery->click();
        QStringList days;
        // Reads the rows from the shared rzcx dataset that the query filled. Three rows come back
        // in insertion order, with the repeated day last and not sorted by date.
        for (int r = 0; r < dbhouse->rzcx.RecordCount(); ++r)
            days << dbhouse->rzcx.Value(r, "drq").toString();
        QCOMPARE(days, (QStringList{"2026-03-10", "2026-03-12", "2026-03-10"}));
        // A start date after the end date finds nothing. Clearing the end date is then refused
        // before any query runs.
        window.range->edFrom->setText("2026-03-14");
        window.btnQuery->click();
        QCOMPARE(home.messages.Last(), QStringLiteral("没有查询到您需要的数据！"));
        window.range->edTo->clear();
        window.btnQuery->click();
        QCOMPARE(home.messages.Last(), QStringLiteral("日期不能为空！"));
    }
};

// Creates the application object that the widgets need and runs every private slot. The included
// moc file supplies the Q_OBJECT code.
QTEST_MAIN(TestOperators)
#include "tst_operators.moc"
