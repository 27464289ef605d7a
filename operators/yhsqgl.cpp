/*
 * Grants and revokes an operator's menu rights. The window shows a combo of userk codes, the main
 * functions from fcd, the chosen main function's sub-functions from scd, and the chosen operator's
 * yhqxb rights. Each list shows captions and keeps internal names in Qt::UserRole. The list that
 * last took focus is kept in active_ and decides which buttons are enabled. Each action checks the
 * window's right, calls the rights functions, refreshes the granted list and calls RightsChanged.
 */
#include "operators/yhsqgl.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "data/dbware.h"
#include "operators/rights.h"
#include "ui/entry.h"
#include "ui/messages.h"
#include "ui/rightcheck.h"

namespace {
// Fills `list` with the captions of `sql`'s rows, each carrying its internal name.
void Fill(QListWidget *list, const QString &sql, const Params &params = {}) {
    // Keeps the selection across refills by internal name. If that name is gone, the first row is
    // chosen; an empty result leaves no current item, so Chosen returns empty.
    const QString current =
        list->currentItem() ? list->currentItem()->data(Qt::UserRole).toString() : QString();
    list->clear();
    TQuery q(*dbhouse, QStringLiteral("rights"));
    q.Open(sql, params);
    for (q.First(); !q.Eof(); q.Next()) {
        // Column 1 of each query is the caption and column 0 the internal name, which is why every
        // SELECT passed here names them in that order.
        auto *item = new QListWidgetItem(q.Value(q.RecNo(), 1).toString(), list);
        item->setData(Qt::UserRole, q.Value(q.RecNo(), 0));
        if (item->data(Qt::UserRole).toString() == current) list->setCurrentItem(item);
    }
    q.Close();
    if (!list->currentItem() && list->count() > 0) list->setCurrentRow(0);
}

QString Chosen(const QListWidget *list) {
    return list->currentItem() ? list->currentItem()->data(Qt::UserRole).toString() : QString();
}
}  // namespace

Tyhsqglfm::Tyhsqglfm(QWidget *parent) : QWidget(parent) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("用户授权管理"));
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    cbCode = new QComboBox(this);
    cbCode->setMinimumWidth(120);
    edName = new QLineEdit(this);
    edName->setReadOnly(true);
    edName->setFocusPolicy(Qt::NoFocus);
    top->addWidget(new QLabel(QStringLiteral("代号"), this));
    top->addWidget(cbCode);
    top->addWidget(new QLabel(QStringLiteral("姓名"), this));
    top->addWidget(edName);
    top->addStretch();
    layout->addLayout(top);

    auto *lists = new QGridLayout;
    const auto column = [&](QLabel *&heading, QListWidget *&list, const QString &caption, int c) {
        heading = new QLabel(caption, this);
        list = new QListWidget(this);
        // Each list reports to eventFilter, so focus and key presses can set the buttons.
        list->installEventFilter(this);
        lists->addWidget(heading, 0, c);
        lists->addWidget(list, 1, c);
    };
    column(lbMain, lstMain, QStringLiteral("主要功能"), 0);
    column(lbSub, lstSub, QStringLiteral("相关子功能"), 1);
    auto *buttons = new QVBoxLayout;
    btnGrant = DialogButton(QStringLiteral("&S  授 权 "), this);
    btnGrantAll = DialogButton(QStringLiteral("&A 全部授权"), this);
    btnRevoke = DialogButton(QStringLiteral(" 撤 消   &Q"), this);
    btnRevokeAll = DialogButton(QStringLiteral("全部撤消 &N"), this);
    btnClose = DialogButton(QStringLiteral("关闭[&C]"), this);
    buttons->addStretch();
    for (QPushButton *b : {btnGrant, btnGrantAll, btnRevoke, btnRevokeAll, btnClose}) buttons->addWidget(b);
    buttons->addStretch();
    lists->addLayout(buttons, 1, 2);
    column(lbGranted, lstGranted, QStringLiteral("当前使用功能"), 3);
    layout->addLayout(lists, 1);
    auto *note = new QLabel(QStringLiteral("注：权限设置好后，请重新登录系统！（菜单在重新登录后更新；"
                                           "撤消的权限立即生效）"),
                            this);
    note->setStyleSheet(QStringLiteral("color: red;"));
    layout->addWidget(note);

    // The main list is filled once. The sub list is refilled each time the main row changes.
    Fill(lstMain, QStringLiteral("select ownerename,ownercname from fcd order by rowid"));
    TQuery q(*dbhouse, QStringLiteral("operators"));
    q.Open(QStringLiteral("select dm from userk order by rowid"));
    for (q.First(); !q.Eof(); q.Next()) cbCode->addItem(q.AsString(QStringLiteral("dm")).trimmed());
    q.Close();
    // All four buttons start disabled until a list takes focus and Activate enables them.
    for (QPushButton *b : {btnGrant, btnGrantAll, btnRevoke, btnRevokeAll}) b->setEnabled(false);

    connect(cbCode, &QComboBox::currentIndexChanged, this, [this] { ShowOperator(); });
    connect(lstMain, &QListWidget::currentRowChanged, this, [this] { ShowSubFunctions(); });
    // A double-click goes through btnGrant, so it follows the same enable rule. With the button
    // disabled it reports the error instead of granting.
    const auto grantByList = [this] {
        if (btnGrant->isEnabled())
            btnGrant->click();
        else
            ShowError(QStringLiteral("没有选择权限等级，操作无效!"));
    };
    connect(lstMain, &QListWidget::itemDoubleClicked, this, grantByList);
    connect(lstSub, &QListWidget::itemDoubleClicked, this, grantByList);
    OnClick(btnGrant, [this] { Grant(); });
    OnClick(btnGrantAll, [this] { GrantAll(); });
    OnClick(btnRevoke, [this] { Revoke(); });
    OnClick(btnRevokeAll, [this] { RevokeAll(); });
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
    // Runs after lstMain is filled, so the sub list starts with the first main function's
    // sub-functions. ShowOperator then fills the name and the granted list.
    ShowSubFunctions();
    ShowOperator();
    resize(860, 520);
    cbCode->setFocus();
}

QString Tyhsqglfm::Code() const {
    return cbCode->currentText().trimmed();
}

// FocusIn on any of the three lists activates it.
bool Tyhsqglfm::eventFilter(QObject *o, QEvent *e) {
    if (e->type() == QEvent::FocusIn)
        for (QListWidget *list : {lstMain, lstSub, lstGranted})
            if (o == list) Activate(list);
    // From the keyboard: Enter grants what a function list shows, Enter or Delete revokes.
    if (e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(e)->key();
        const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
        // Enter is consumed even when btnGrant is disabled, so the list itself never handles it.
        if (enter && (o == lstMain || o == lstSub)) {
            if (btnGrant->isEnabled()) btnGrant->click();
            return true;
        }
        // Enter and Delete on the granted list are consumed the same way.
        if ((enter || key == Qt::Key_Delete) && o == lstGranted) {
            if (btnRevoke->isEnabled()) btnRevoke->click();
            return true;
        }
    }
    return QWidget::eventFilter(o, e);
}

// The list last entered decides what the buttons do: its heading turns red.
void Tyhsqglfm::Activate(QListWidget *list) {
    active_ = list;
    for (auto [l, heading] : {std::pair{lstMain, lbMain}, {lstSub, lbSub}, {lstGranted, lbGranted}})
        heading->setStyleSheet(l == list ? QStringLiteral("color: red; font-weight: bold;") : QString());
    // Granting needs a non-empty operator code as well as a function list, so with no operators in
    // the combo every button stays off.
    const bool granting = list != lstGranted && !Code().isEmpty();
    btnGrant->setEnabled(granting);
    btnGrantAll->setEnabled(granting);
    btnRevoke->setEnabled(list == lstGranted && !Code().isEmpty());
    btnRevokeAll->setEnabled(list == lstGranted && !Code().isEmpty());
}

void Tyhsqglfm::ShowOperator() {
    edName->setText(
        dbhouse->Scalar(QStringLiteral("select loginuser from userk where dm= :dm"), {{"dm", Code()}})
            .toString());
    // The granted list follows the operator, so changing the combo refreshes both the name and the
    // rights.
    ShowGranted();
}

void Tyhsqglfm::ShowSubFunctions() {
    Fill(lstSub, QStringLiteral("select funcename,funccname from scd where ownerename= :m order by rowid"),
         {{"m", Chosen(lstMain)}});
}

void Tyhsqglfm::ShowGranted() {
    Fill(lstGranted,
         QStringLiteral("select funcename,funccname from yhqxb where loginuser= :c order by rowid"),
         {{"c", Code()}});
}

void Tyhsqglfm::Grant() {
    if (active_ != lstMain && active_ != lstSub) {
        ShowError(QStringLiteral("没有选择权限等级，操作无效!"));
        return;
    }
    // From the main list `sub` is empty, which GrantRights takes as all of that main function's
    // sub-functions. From the sub list it is the chosen sub-function.
    const QString sub = active_ == lstSub ? Chosen(lstSub) : QString();
    // An empty sub list grants nothing, rather than falling back to the whole main function.
    if (active_ == lstSub && sub.isEmpty()) return;
    RequireRightOf(this);
    GrantRights(*dbhouse, Code(), Chosen(lstMain), sub);
    ShowGranted();
    // RightsChanged runs after every grant or revoke here, once the granted list has been
    // refreshed.
    RightsChanged();
}

void Tyhsqglfm::GrantAll() {
    RequireRightOf(this);
    GrantAllRights(*dbhouse, Code());
    ShowGranted();
    RightsChanged();
}

void Tyhsqglfm::Revoke() {
    const QString right = Chosen(lstGranted);
    if (right.isEmpty()) return;
    RequireRightOf(this);
    RevokeRight(*dbhouse, Code(), right);
    ShowGranted();
    RightsChanged();
}

void Tyhsqglfm::RevokeAll() {
    RequireRightOf(this);
    RevokeAllRights(*dbhouse, Code());
    // The success message is shown before the granted list is refreshed.
    ShowMessage(QStringLiteral("用户权限删除成功！"));
    ShowGranted();
    RightsChanged();
}
