#include "app/login.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

#include "core/Global.h"
#include "core/clock.h"
#include "core/passwordhash.h"
#include "data/dbware.h"
#include "data/schema.h"
#include "ui/entry.h"
#include "ui/messages.h"

Tloginfm::Tloginfm(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("loginfm"));
    setWindowTitle(QStringLiteral("用户登录"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto *title = new QLabel(QStringLiteral("Tessaly 汽车会员管理"), this);
    QFont tf = title->font();
    tf.setPointSize(14);
    tf.setBold(true);
    title->setFont(tf);
    title->setAlignment(Qt::AlignCenter);

    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit2 = new QLineEdit(this);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setEchoMode(QLineEdit::Password);
    lts = new QLabel(this);
    lts->setObjectName(QStringLiteral("lts"));
    lts->setStyleSheet(QStringLiteral("color: red;"));
    lts->setText(QStringLiteral("注：用户代码为“admin”口令“") + FactoryPassword() + QStringLiteral("”"));
    btnLogin = new QPushButton(QStringLiteral("登录"), this);
    btnLogin->setObjectName(QStringLiteral("btnLogin"));
    btnExit = new QPushButton(QStringLiteral("退出"), this);
    btnExit->setObjectName(QStringLiteral("btnExit"));
    btnLogin->setAutoDefault(false);
    btnExit->setAutoDefault(false);

    auto *grid = new QGridLayout(this);
    grid->addWidget(title, 0, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("用户代码："), this), 1, 0);
    grid->addWidget(Edit1, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("口    令:"), this), 2, 0);
    grid->addWidget(Edit2, 2, 1);
    grid->addWidget(lts, 3, 0, 1, 2);
    grid->addLayout(ButtonRow({btnLogin, btnExit}), 4, 0, 1, 2);
    setMinimumWidth(340);

    Edit1->installEventFilter(this);
    Edit2->installEventFilter(this);
    connect(btnLogin, &QPushButton::clicked, this, &Tloginfm::Login);
    connect(btnExit, &QPushButton::clicked, this, [this] {
        LoginAccepted = false;
        reject();
    });
    connect(this, &QDialog::finished, this, [this] {
        dbhouse->userk.Close();
        if (!LoginAttempted) emit Abandoned();
    });
}

void Tloginfm::showEvent(QShowEvent *e) {
    QDialog::showEvent(e);
    TQuery &q = dbhouse->userk;
    q.Open(QStringLiteral("select * from userk where dm=:dm"), {{"dm", QStringLiteral("admin")}});
    lts->setVisible(!q.IsEmpty() && VerifyPassword(FactoryPassword(), q.AsString(QStringLiteral("pd"))));
    q.Close();
    LoginAttempted = false;
    Edit1->setText(Global->strjczy);
    QTimer::singleShot(500, this, [this] { Edit1->setFocus(); });
    Edit1->setFocus();
}

bool Tloginfm::eventFilter(QObject *o, QEvent *e) {
    if (e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (o == Edit1 && !Edit1->text().isEmpty()) Edit2->setFocus();
            if (o == Edit2 && !Edit2->text().isEmpty() && !Edit1->text().isEmpty()) Login();
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

void Tloginfm::Login() {
    const QString code = Edit1->text();
    const QString password = Edit2->text();
    if (password.isEmpty() || code.isEmpty()) {
        ShowMessage(QStringLiteral("请输和用户名和密码"));
        Edit1->setFocus();
        return;
    }
    if (!SettingsValueAllowed(code)) {  // the code is remembered in the settings file
        ShowMessage(QStringLiteral("用户代码不能含有换行或控制字符，请重新输入！"));
        Edit1->setFocus();
        return;
    }
    static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
    if (!whole.match(password).hasMatch()) {
        ShowHint(QStringLiteral("密码必须为数字值！"));
        Edit2->setFocus();
        return;
    }
    LoginAccepted = false;
    LoginAttempted = true;

    TQuery &q = dbhouse->userk;
    try {
        q.Open(QStringLiteral("select * from userk where dm=:tj1 "), {{"tj1", code}});
    } catch (const DbError &e) {
        // Not the operator's fault: no failure is counted and the dialog stays for another try.
        LoginAttempted = false;
        ShowError(e.UserText());
        return;
    }
    bool failed = false;
    if (q.IsEmpty()) {
        ShowMessage(QStringLiteral("用户或密码输入不对！"));
        failed = true;
    } else if (!VerifyPassword(password, q.AsString(QStringLiteral("pd")))) {
        ShowMessage(QStringLiteral("口令错误!,请核对后重新输入！"));
        failed = true;
    }
    Global->strjczy = code;
    Global->Save();

    if (!failed) {
        CurrentOperator = q.AsString(QStringLiteral("dm"));
        CurrentUserId = q.AsString(QStringLiteral("userid"));
        q.Close();
        emit LoggedIn();
        WriteOperatorLog();
        LoginAccepted = true;
        accept();
        return;
    }
    q.Close();
    // The next try starts from an empty password box instead of appending to the wrong one.
    Edit2->clear();
    Edit2->setFocus();
    if (++FailedLogins > 2) {
        LoginAccepted = false;
        reject();
    }
}

void Tloginfm::WriteOperatorLog() {
    const QDateTime now = Now();
    const QString stamp = QStringLiteral("登录时间：") + now.toString(QStringLiteral("HH:mm:ss"));
    try {
        dbhouse->qins.ExecSQL(
            QStringLiteral("insert into yhczrz(yhmc,sbsj,xbsj,drq) values(:yhmc,:sbsj,:xbsj,:drq)"),
            {{"yhmc", CurrentOperator}, {"sbsj", stamp}, {"xbsj", stamp}, {"drq", now.date()}});
    } catch (const DbError &e) {
        // The operator is logged in; only the record of it is missing.
        ShowError(QStringLiteral("登录成功，但登录记录未能写入。\n") + e.engineMessage);
    }
}
