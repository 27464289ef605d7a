/*
 * Keeps the operators in userk and their passwords. The free functions check, save, delete,
 * re-password and rename rows inside Transaction objects, and report each refusal as an EntryError
 * naming the field at fault. Tuserfm lists userk through dbhouse->quserk and switches between
 * browsing, adding and editing. Its Save checks the entry, asks for a password with TDialogfm,
 * checks the caller's right, calls SaveOperator and then reloads with the saved code selected.
 * Tmmlr1_fm collects the old and new passwords for ChangeOperatorPassword, and TFormxgxm collects
 * a new name for RenameOperator.
 */
#include "operators/userfm.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QVBoxLayout>

#include "core/passwordhash.h"
#include "data/dbware.h"
#include "operators/rights.h"
#include "ui/Dialog.h"
#include "ui/entry.h"
#include "ui/grid.h"
#include "ui/keyfilters.h"
#include "ui/messages.h"
#include "ui/rightcheck.h"

namespace {
// Passed as the second argument of each Transaction opened in this file.
const QString kOperation = QStringLiteral("操作员管理");

// Trims and ignores case, so " ADMIN" and "Admin" both count as the admin operator.
bool IsAdmin(const QString &code) {
    return code.trimmed().compare(QStringLiteral("admin"), Qt::CaseInsensitive) == 0;
}

// Reads the query's single value as an int; QVariant::toInt gives 0 for a null or non-numeric
// value, so such a result counts as no match.
int Count(Tdbhouse &db, const QString &sql, const Params &params) {
    return db.Scalar(sql, params).toInt();
}

// What is wrong with a new password, or empty.
QString PasswordFault(const QString &password) {
    // A valid password gives an empty fault. Otherwise the only digit-only failure left is length,
    // and anything else is not numeric.
    if (OperatorPasswordValid(password)) return {};
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    // Examples: "12345678" matches ^[0-9]+$ and gets the 7-digit message. "12a" gets the numeric
    // message, and so does "", because + needs at least one digit.
    return digits.match(password).hasMatch() ? QStringLiteral("密码最长只能为7位数字！")
                                             : QStringLiteral("密码必须为数字值！");
}

// Throws only for an invalid password, naming `field` (such as "pd" or "new") so the refusal
// points at the right box. A valid password returns quietly.
void RefusePassword(const QString &password, const QString &field) {
    const QString fault = PasswordFault(password);
    if (!fault.isEmpty()) throw EntryError(fault, field);
}

QLineEdit *PasswordBox(QWidget *parent) {
    auto *e = new QLineEdit(parent);
    e->setEchoMode(QLineEdit::Password);
    // Longer than a password may be, so that a pasted one that is too long is refused rather than
    // cut to what the clerk could not log in with.
    e->setMaxLength(32);
    // Same key filter as the user ID box in Tuserfm.
    InstallKeyFilter(e, KeyFilter::SignedDecimalEsc);
    return e;
}
}  // namespace

// Anchored at both ends: 1 to 7 ASCII digits. "0000000" passes; "" and "12345678" fail.
bool OperatorPasswordValid(const QString &password) {
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,7}$"));
    return digits.match(password).hasMatch();
}

// The checks run in a fixed order and the first failure throws, so only one fault is reported at a
// time: required fields, then ID length, then admin, then the duplicate counts.
void CheckOperator(Tdbhouse &db, const OperatorEntry &e) {
    RequireText(e.dm, QStringLiteral("请输入用户代号!"), QStringLiteral("dm"));
    RequireText(e.loginuser, QStringLiteral("请输入用户姓名!"), QStringLiteral("loginuser"));
    RequireText(e.userid, QStringLiteral("请输入用户ID号!"), QStringLiteral("userid"));
    // The ID is measured after trimming: " 12 " has length 2 and is refused, while "012" passes.
    if (e.userid.trimmed().size() != 3)
        throw EntryError(QStringLiteral("输入用户ID号长度应为3位!"), QStringLiteral("userid"));
    // Only an edit is checked here. `original` is the code being edited, so editing the admin row
    // is refused whatever the new values are.
    if (!e.original.isEmpty() && IsAdmin(e.original))
        throw EntryError(QStringLiteral("超级用户不能修改！"), QStringLiteral("dm"));
    // Each is checked against the other operators only: saving a row unchanged is no duplicate.
    const Params p{{"id", e.userid.trimmed()}, {"dm", e.dm.trimmed()}, {"self", e.original}};
    // The ID is checked before the code, so an entry that duplicates both is reported on "userid".
    if (Count(db, QStringLiteral("select count(*) from userk where userid= :id and dm<> :self"), p) > 0)
        throw EntryError(QStringLiteral("用户ID不能重复！"), QStringLiteral("userid"));
    if (Count(db, QStringLiteral("select count(*) from userk where dm= :dm and dm<> :self"), p) > 0)
        throw EntryError(QStringLiteral("用户重复，请重新输入!"), QStringLiteral("dm"));
}

// The transaction opens before CheckOperator, so the duplicate counts and the writes happen inside
// it. Any EntryError thrown before t.commit() leaves the transaction uncommitted.
void SaveOperator(Tdbhouse &db, const OperatorEntry &e, const QString &password) {
    Transaction t(db, kOperation);
    CheckOperator(db, e);
    const bool adding = e.original.isEmpty();
    // A new operator always needs a valid password, so an empty one is refused as not numeric. On
    // an edit, an empty password skips the check and the stored hash is kept.
    if (adding || !password.isEmpty()) RefusePassword(password, QStringLiteral("pd"));
    const Params values{{"dm", e.dm.trimmed()},
                        {"name", e.loginuser.trimmed()},
                        {"id", e.userid.trimmed()},
                        {"pd", password.isEmpty() ? QString() : HashPassword(password)}};
    if (adding) {
        // grant1 starts empty and yfjejx at 0. No yhqxb rows are written here, so a new operator
        // starts with no rights.
        db.Exec(QStringLiteral("insert into userk(dm,loginuser,pd,grant1,userid,yfjejx) "
                               "values(:dm,:name,:pd,'',:id,0)"),
                values);
    } else {
        Params update = values;
        // "old" is the code before the edit, so the where clause still finds the row when dm
        // itself changes.
        update.append({QStringLiteral("old"), e.original});
        db.Exec(QStringLiteral("update userk set dm= :dm,loginuser= :name,userid= :id,pd=coalesce(:pd,pd) "
                               "where dm= :old"),
                update);
        // The rights belong to the operator, not to the code it had.
        db.Exec(QStringLiteral("update yhqxb set loginuser= :dm where loginuser= :old"),
                {{"dm", e.dm.trimmed()}, {"old", e.original}});
    }
    // Committed only after both updates, so a changed code moves in userk and yhqxb together.
    t.commit();
}

// Refusals are checked in order: last remaining operator, then admin, then last holder of the
// rights window. The first count covers every row, so with one row left even a non-admin is
// refused.
void DeleteOperator(Tdbhouse &db, const QString &dm) {
    Transaction t(db, kOperation);
    if (Count(db, QStringLiteral("select count(*) from userk"), {}) <= 1)
        throw EntryError(QStringLiteral("系统至少要有一条用户登录记录!"), QString());
    if (IsAdmin(dm)) throw EntryError(QStringLiteral("超级用户，不能删除!"), QString());
    if (LastRightsHolder(db, dm))
        throw EntryError(QStringLiteral("该操作员是唯一拥有“操作员授权管理”权限的操作员，不能删除！"),
                         QString());
    // A later operator with the same code must not inherit these rights.
    db.Exec(QStringLiteral("delete from yhqxb where loginuser= :dm"), {{"dm", dm}});
    // The rights go before the operator row, both inside t, so neither is removed alone.
    db.Exec(QStringLiteral("delete from userk where dm= :dm"), {{"dm", dm}});
    t.commit();
}

// The new password is checked before the transaction opens, so a badly formed one is refused
// without touching the database. The old one is then compared with the stored hash inside it.
void ChangeOperatorPassword(Tdbhouse &db, const QString &dm, const QString &old, const QString &fresh) {
    RefusePassword(fresh, QStringLiteral("new"));
    Transaction t(db, kOperation);
    const QVariant stored = db.Scalar(QStringLiteral("select pd from userk where dm= :dm"), {{"dm", dm}});
    // An invalid value means there is no row with that code, and that case is reported as a wrong
    // old password too.
    if (!stored.isValid() || !VerifyPassword(old, stored.toString()))
        throw EntryError(QStringLiteral("原密码输入不对！"), QStringLiteral("old"));
    db.Exec(QStringLiteral("update userk set pd= :pd where dm= :dm"),
            {{"pd", HashPassword(fresh)}, {"dm", dm}});
    t.commit();
}

// Runs without a Transaction. Only the name is required, and it is stored trimmed; an unknown dm
// simply updates no rows.
void RenameOperator(Tdbhouse &db, const QString &dm, const QString &name) {
    RequireText(name, QStringLiteral("请输入用户姓名!"), QStringLiteral("loginuser"));
    db.Exec(QStringLiteral("update userk set loginuser= :t0 where dm= :dm "),
            {{"t0", name.trimmed()}, {"dm", dm}});
}

// ---------------------------------------------------------------------------------------------

Tmmlr1_fm::Tmmlr1_fm(QWidget *parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("密码录入框"));
    auto *grid = new QGridLayout(this);
    edOld = PasswordBox(this);
    edNew = PasswordBox(this);
    edRepeat = PasswordBox(this);
    grid->addWidget(new QLabel(QStringLiteral("请输入你的旧密码:"), this), 0, 0);
    grid->addWidget(edOld, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("请确认你的新密码:"), this), 1, 0);
    grid->addWidget(edNew, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("请确认你的新密码:"), this), 2, 0);
    grid->addWidget(edRepeat, 2, 1);
    auto *hint = new QLabel(QStringLiteral("提示：密码为数字,且最长不超过7位！"), this);
    hint->setStyleSheet(QStringLiteral("color: red;"));
    grid->addWidget(hint, 3, 0, 1, 2);
    btnOk = DialogButton(QStringLiteral("确定"), this);
    grid->addLayout(ButtonRow({btnOk}), 4, 0, 1, 2);
    // 退出 is offered only from the dialog's right-click menu. It rejects the dialog, so oldPassword
    // and newPassword stay empty.
    auto *quit = new QAction(QStringLiteral("退出"), this);
    addAction(quit);
    setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(quit, &QAction::triggered, this, &QDialog::reject);
    connect(btnOk, &QPushButton::clicked, this, [this] { Confirm(); });
    ChainEnter({edOld, edNew, edRepeat}, [this] { Confirm(); });
    edOld->setFocus();
}

// oldPassword and newPassword are set, and the dialog accepted, only after the checks pass in
// order: three non-empty boxes, a matching repeat, then the new password's format.
void Tmmlr1_fm::Confirm() {
    const auto check = [](QLineEdit *box, const QString &text) {
        if (box->text().isEmpty()) Refuse(box, text);
    };
    const auto confirm = [&] {
        check(edOld, QStringLiteral("请重输新密码！"));
        check(edNew, QStringLiteral("请输入新确认密码！"));
        check(edRepeat, QStringLiteral("请重输确认密码！"));
        // The match is checked before the format, so "123" against "124" is reported as a mismatch
        // rather than as a format fault.
        if (edNew->text() != edRepeat->text())
            Refuse(edRepeat, QStringLiteral("新密码与确认密码不相符,请重输！"));
        if (const QString fault = PasswordFault(edNew->text()); !fault.isEmpty()) Refuse(edNew, fault);
        // The old password's format is not checked here. ChangeOperatorPassword compares it with
        // the stored hash instead.
        oldPassword = edOld->text();
        newPassword = edNew->text();
        accept();
    };
    RunEntry(confirm, {}, ShowSystem);
}

TFormxgxm::TFormxgxm(const QString &name, QWidget *parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("修改操作员姓名"));
    auto *layout = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    edName = new QLineEdit(name, this);
    // Same 10-character limit as the name box of Tuserfm.
    edName->setMaxLength(10);
    row->addWidget(new QLabel(QStringLiteral("姓名"), this));
    row->addWidget(edName);
    layout->addLayout(row);
    auto *ok = DialogButton(QStringLiteral("确定"), this);
    auto *cancel = DialogButton(QStringLiteral("取消"), this);
    layout->addLayout(ButtonRow({ok, cancel}));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Enter in the name box clicks 确定 and so accepts the dialog. The caller reads edName
    // afterwards.
    ChainEnter({edName}, [ok] { ok->click(); });
    edName->setFocus();
    // The current name starts selected, so typing replaces it.
    edName->selectAll();
}

// ---------------------------------------------------------------------------------------------

Tuserfm::Tuserfm(QWidget *parent) : QWidget(parent) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("用户管理"));
    auto *layout = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    btnAdd = DialogButton(QStringLiteral("新增"), this);
    btnEdit = DialogButton(QStringLiteral("修改"), this);
    btnDelete = DialogButton(QStringLiteral("删除"), this);
    btnCancel = DialogButton(QStringLiteral("取消"), this);
    btnSave = DialogButton(QStringLiteral("保存"), this);
    btnPassword = DialogButton(QStringLiteral("密码修改"), this);
    btnBack = DialogButton(QStringLiteral("返回"), this);
    for (QPushButton *b : {btnAdd, btnEdit, btnDelete, btnCancel, btnSave, btnPassword, btnBack})
        bar->addWidget(b);
    bar->addStretch();
    layout->addLayout(bar);
    auto *form = new QGridLayout;
    edCode = new QLineEdit(this);
    edCode->setMaxLength(7);
    edName = new QLineEdit(this);
    edName->setMaxLength(10);
    edId = new QLineEdit(this);
    // Three characters at most. CheckOperator still refuses shorter IDs, because it needs exactly
    // three after trimming.
    edId->setMaxLength(3);
    InstallKeyFilter(edId, KeyFilter::SignedDecimalEsc);
    form->addWidget(new QLabel(QStringLiteral("用户代号:"), this), 0, 0);
    form->addWidget(edCode, 0, 1);
    form->addWidget(new QLabel(QStringLiteral("用户姓名:"), this), 0, 2);
    form->addWidget(edName, 0, 3);
    form->addWidget(new QLabel(QStringLiteral("用户ID"), this), 0, 4);
    form->addWidget(edId, 0, 5);
    layout->addLayout(form);
    for (const char *note :
         {"注：用户ID号不能有重复！", "admin用户是系统默认用户,用户代号不能删除和修改，密码可以修改",
          "输入用户ID后请直接回车或点上面的“保存”按钮！"}) {
        auto *label = new QLabel(QString::fromUtf8(note), this);
        label->setStyleSheet(QStringLiteral("color: blue;"));
        layout->addWidget(label);
    }
    auto *body = new QHBoxLayout;
    grid = new QTableView(this);
    BindGrid(grid, dbhouse->quserk,
             {{"dm", QStringLiteral("用户代码"), 100},
              {"loginuser", QStringLiteral("用户姓名"), 120},
              {"userid", QStringLiteral("用户ID"), 80}},
             false);
    body->addWidget(grid, 1);
    btnRename = DialogButton(QStringLiteral("修改姓名"), this);
    auto *side = new QVBoxLayout;
    side->addWidget(btnRename);
    side->addStretch();
    body->addLayout(side);
    layout->addLayout(body, 1);
    auto *passwordAction = new QAction(QStringLiteral("密码修改"), this);
    grid->addAction(passwordAction);
    grid->setContextMenuPolicy(Qt::ActionsContextMenu);

    // From the keyboard: Insert adds, Enter in the last box saves.
    btnAdd->setShortcut(QKeySequence(Qt::Key_Insert));
    btnAdd->setToolTip(QStringLiteral("Insert"));
    OnClick(btnAdd, [this] { SetMode(Mode::Adding); });
    OnClick(btnEdit, [this] { Edit(); });
    OnClick(btnDelete, [this] { Delete(); });
    OnClick(btnCancel, [this] { SetMode(Mode::Browse); });
    OnClick(btnSave, [this] { Save(); });
    OnClick(btnPassword, [this] { ChangePassword(); });
    OnClick(btnRename, [this] { Rename(); });
    // The grid's context-menu entry clicks btnPassword rather than calling ChangePassword, so the
    // button's enabled state applies to it as well.
    connect(passwordAction, &QAction::triggered, this, [this] { btnPassword->click(); });
    connect(btnBack, &QPushButton::clicked, this, &QWidget::close);
    ChainEnter({edCode, edName, edId}, [this] { btnSave->click(); });
    // Load fills the grid and enters Browse mode, which copies the current row into the boxes.
    Load();
    resize(720, 460);
    grid->setFocus();
}

Tuserfm::~Tuserfm() {
    // quserk is shared through dbhouse and is closed with the window; when dbhouse is not set it
    // is skipped.
    if (dbhouse) dbhouse->quserk.Close();
}

QString Tuserfm::Current(const char *field) const {
    return CurrentValue(grid, QString::fromLatin1(field)).toString();
}

// The selection connection is made after each open and flagged UniqueConnection, so calling Load
// again does not connect ShowCurrent twice to the same selection model. A non-empty `current`
// selects the row with that code.
void Tuserfm::Load(const QString &current) {
    dbhouse->quserk.Open(QStringLiteral("select dm,loginuser,userid from userk order by rowid"));
    if (!current.isEmpty()) SelectWhere(grid, QStringLiteral("dm"), current);
    connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &Tuserfm::ShowCurrent,
            Qt::UniqueConnection);
    SetMode(Mode::Browse);
}

// Ignored while adding or editing, so the entry being typed is not overwritten.
// SetMode(Mode::Browse) calls it, which is how 取消 throws the typed entry away.
void Tuserfm::ShowCurrent() {
    if (mode_ != Mode::Browse) return;
    edCode->setText(Current("dm"));
    edName->setText(Current("loginuser"));
    edId->setText(Current("userid"));
}

// The window's state changes only here. While adding or editing, the boxes are writable and the
// grid is disabled, as is every button except 保存, 取消 and 返回. Because the grid is disabled, its
// current row stays the one being edited.
void Tuserfm::SetMode(Mode mode) {
    mode_ = mode;
    const bool editing = mode != Mode::Browse;
    for (QLineEdit *e : {edCode, edName, edId}) e->setReadOnly(!editing);
    grid->setEnabled(!editing);
    btnSave->setEnabled(editing);
    btnCancel->setEnabled(editing);
    for (QPushButton *b : {btnAdd, btnEdit, btnDelete, btnPassword, btnRename}) b->setEnabled(!editing);
    if (mode == Mode::Adding)
        for (QLineEdit *e : {edCode, edName, edId}) e->clear();
    if (mode == Mode::Browse) ShowCurrent();
    if (editing) edCode->setFocus();
}

// Nothing happens without a current row. The admin row is refused here, before the boxes become
// writable, and again in CheckOperator.
void Tuserfm::Edit() {
    if (CurrentRow(grid) < 0) return;
    if (IsAdmin(Current("dm"))) {
        ShowMessage(QStringLiteral("超级用户不能修改！"));
        return;
    }
    SetMode(Mode::Editing);
}

void Tuserfm::Save() {
    // `original` is the grid's current code only when editing. When adding it is empty, which
    // CheckOperator and SaveOperator read as a new operator.
    const OperatorEntry e{mode_ == Mode::Editing ? Current("dm") : QString(), edCode->text(), edName->text(),
                          edId->text()};
    // Maps the field names that CheckOperator puts on its EntryError to the boxes holding those
    // fields.
    const QHash<QString, QWidget *> boxes{{"dm", edCode}, {"loginuser", edName}, {"userid", edId}};
    // Refusals of saving and deleting an operator are captioned "提示"; a missing right is said as on
    // every other window.
    if (!RunEntry([&] { CheckOperator(*dbhouse, e); }, boxes, ShowHint)) return;
    TDialogfm ask(this);
    // When editing, the title tells the clerk that 确定 with no password keeps the stored one;
    // SaveOperator does that for an empty password.
    if (mode_ == Mode::Editing) ask.setWindowTitle(QStringLiteral("对话输入框（不改密码请直接按确定）"));
    if (ask.exec() != QDialog::Accepted) {
        edCode->setFocus();
        return;  // 取消: nothing is saved
    }
    // The right is checked only after the password dialog, just before writing. SaveOperator runs
    // CheckOperator again inside its transaction.
    if (!RunEntry([this] { RequireRightOf(this); }) ||
        !RunEntry([&] { SaveOperator(*dbhouse, e, ask.Password()); }, boxes, ShowHint))
        return;
    // Reloads selecting the trimmed saved code, so the new or changed row becomes current.
    Load(e.dm.trimmed());
    grid->setFocus();
}

void Tuserfm::Delete() {
    if (CurrentRow(grid) < 0) {
        // Refused before the confirmation when no row is current.
        ShowHint(QStringLiteral("没有数据记录可删除了!"));
        return;
    }
    if (!AskDestructiveHint(QStringLiteral("您确定要删除该记录吗？!"))) return;
    if (RunEntry([this] { RequireRightOf(this); }) &&
        RunEntry([this] { DeleteOperator(*dbhouse, Current("dm")); }, {}, ShowHint)) {
        // Called after a delete because the operator's yhqxb rows were removed with it. Save does
        // not call it.
        RightsChanged();
        Load();
    }
    grid->setFocus();
}

void Tuserfm::ChangePassword() {
    // Takes the code from the box, not from the grid. The button is enabled only in Browse mode,
    // when the box shows the current row.
    const QString dm = edCode->text().trimmed();
    if (dm.isEmpty()) return;
    Tmmlr1_fm dialog(this);
    // The right is checked only after the dialog, inside the same RunEntry as the change, so the
    // success message appears only when both succeed.
    if (dialog.exec() == QDialog::Accepted && RunEntry([&] {
            RequireRightOf(this);
            ChangeOperatorPassword(*dbhouse, dm, dialog.oldPassword, dialog.newPassword);
        }))
        ShowMessage(QStringLiteral("密码成功更改！"));
    grid->setFocus();
}

void Tuserfm::Rename() {
    if (CurrentRow(grid) < 0) return;
    // The code is read before the dialog opens, and Load(dm) keeps that row current afterwards.
    const QString dm = Current("dm");
    TFormxgxm dialog(Current("loginuser"), this);
    if (dialog.exec() == QDialog::Accepted &&
        RunEntry([&] { RenameOperator(*dbhouse, dm, dialog.edName->text()); }))
        Load(dm);
    grid->setFocus();
}
