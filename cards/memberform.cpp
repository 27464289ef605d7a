/*
 * Builds the dialog shared by member issue and member editing: the main member boxes, a details
 * tab and an expiry-reminder tab. A subclass adds its own tabs and then calls FinishLayout, which
 * adds the note and button row and connects the signals. Choosing a level or scheme looks up its
 * discount or description in the database. The reminder tab shows the shared dbhouse->qts query
 * for the number in the card box. That list reloads on every tab change and after each reminder
 * dialog, and subclasses supply Save and Print.
 */
#include "cards/memberform.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/convert.h"
#include "data/dbware.h"
#include "reminders/xzsj.h"
#include "ui/datebutton.h"
#include "ui/entry.h"
#include "ui/grid.h"
#include "ui/keyfilters.h"
#include "ui/messages.h"

// Scalar gives a null variant when no scheme has this name, and that becomes an empty string, as
// does a stored null description.
QString SchemeDescription(Tdbhouse &db, const QString &yhfs) {
    const QVariant yhsm =
        db.Scalar(QStringLiteral("select yhsm from fy_yhfsszb where yhmc= :yhmc "), {{"yhmc", yhfs}});
    return yhsm.isNull() ? QStringLiteral("") : yhsm.toString();
}

// Counts rows instead of fetching one, so an unknown level name gives 0 and false.
bool LevelExists(Tdbhouse &db, const QString &jbmc) {
    return db.Scalar(QStringLiteral("select count(*) as expr1001 from fy_zzszb where jbmc= :jbmc "),
                     {{"jbmc", jbmc}})
               .toInt() > 0;
}

// The main boxes sit above the tab widget, which takes the stretch (factor 1). Details is tab 0
// and reminders tab 1, and a subclass may add more tabs before FinishLayout.
TMemberForm::TMemberForm(Purpose purpose, QWidget *parent) : QDialog(parent) {
    layout_ = new QVBoxLayout(this);
    layout_->addWidget(BuildMain(purpose));
    PageControl1 = new QTabWidget(this);
    PageControl1->addTab(BuildDetails(purpose), QStringLiteral("详细信息"));
    PageControl1->addTab(BuildReminders(), QStringLiteral("到期提醒"));
    layout_->addWidget(PageControl1, 1);
}

// The reminder grid is bound to dbhouse->qts, which stays open after the last reload, so it is
// closed here when the window goes.
TMemberForm::~TMemberForm() {
    if (dbhouse) dbhouse->qts.Close();
}

void TMemberForm::FinishLayout(const QString &note) {
    // An empty note adds nothing; a non-empty one becomes a red, wrapped label between the tabs
    // and the buttons.
    if (!note.isEmpty()) {
        auto *label = new QLabel(note, this);
        label->setWordWrap(true);
        label->setStyleSheet(QStringLiteral("color: red"));
        layout_->addWidget(label);
    }
    btnPrint = DialogButton(QStringLiteral("打印会员信息"), this);
    btnSave = DialogButton(QStringLiteral("保存"), this);
    btnBack = DialogButton(QStringLiteral("返回"), this);
    layout_->addLayout(ButtonRow({btnPrint, btnSave, btnBack}));

    // Save and Print are pure virtual, so the lambdas defer each call to the subclass's override
    // at click time.
    OnClick(btnSave, [this] { Save(); });
    OnClick(btnPrint, [this] { Print(); });
    connect(btnBack, &QPushButton::clicked, this, &QDialog::reject);
    OnClick(btnReminderAdd, [this] { AddReminder(); });
    OnClick(btnReminderEdit, [this] { EditReminder(); });
    OnClick(btnReminderDelete, [this] { DeleteReminder(); });
    // Both typing and choosing change the text, so the discount and scheme label follow every
    // keystroke; FillLists blocks these signals while it refills.
    connect(cbLevel, &QComboBox::currentTextChanged, this, [this] { RunEntry([this] { LevelChosen(); }); });
    connect(cbScheme, &QComboBox::currentTextChanged, this, [this] { RunEntry([this] { SchemeChosen(); }); });
    connect(edBirthday, &QLineEdit::editingFinished, this, &TMemberForm::BirthdayLeft);
    // Unchecking also empties the date, so ReadValidUntil sees an unchecked box and returns a null
    // date (no expiry).
    connect(ckValidUntil, &QCheckBox::toggled, this, [this](bool on) {
        edValidUntil->setReadOnly(!on);
        if (!on) edValidUntil->clear();
    });
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] { RunEntry([this] { TabChanged(); }); });
    ChainEnter();
}

QWidget *TMemberForm::BuildMain(Purpose purpose) {
    // In edit mode the boxes get a captioned group box, and card, deposit and spendable amount
    // become read-only. In issue mode the amount boxes get a key filter and a red hint.
    const bool edit = purpose == Purpose::Edit;
    QWidget *page = edit ? new QGroupBox(QStringLiteral("修改会员信息"), this) : new QWidget(this);
    auto *grid = new QGridLayout(page);
    // The caption goes in the given column and the control in the next, so columns 0/1 and 2/3
    // form two caption–box pairs per row.
    const auto box = [&](const QString &caption, int row, int column) {
        auto *e = new QLineEdit(page);
        grid->addWidget(new QLabel(caption, page), row, column);
        grid->addWidget(e, row, column + 1);
        return e;
    };
    const auto combo = [&](const QString &caption, int row, int column) {
        auto *c = new QComboBox(page);
        c->setEditable(true);
        grid->addWidget(new QLabel(caption, page), row, column);
        grid->addWidget(c, row, column + 1);
        return c;
    };
    edCard = box(QStringLiteral("会员卡号"), 0, 0);
    edName = box(QStringLiteral("会员姓名"), 0, 2);
    cbLevel = combo(QStringLiteral("会员等级"), 1, 0);
    edPassword = box(QStringLiteral("会员密码"), 1, 2);
    edConfirm = box(QStringLiteral("确认密码"), 2, 2);
    edPassword->setEchoMode(QLineEdit::Password);
    edConfirm->setEchoMode(QLineEdit::Password);
    edDiscount = box(QStringLiteral("会员折扣"), 2, 0);
    edDiscount->setReadOnly(true);
    edDiscount->setPlaceholderText(QStringLiteral("0.8为打八折"));
    cbScheme = combo(QStringLiteral("优惠方式"), 3, 0);
    lbScheme = new QLabel(QStringLiteral("..."), page);
    grid->addWidget(lbScheme, 3, 2, 1, 2);
    edDeposit = box(QStringLiteral("储值金额"), 4, 0);
    edSpendable = box(QStringLiteral("可消费金额"), 4, 2);
    edPoints = box(QStringLiteral("会员积分"), 6, 0);
    if (edit) {
        // Money changes only by top-up, consumption and conversion.
        for (QLineEdit *e : {edCard, edDeposit, edSpendable}) e->setReadOnly(true);
    } else {
        // Restricts these boxes to unsigned decimal input only when issuing; in edit mode the
        // points box is unfiltered, and ReadForm accepts negative points there.
        for (QLineEdit *e : {edDeposit, edSpendable, edPoints})
            InstallKeyFilter(e, KeyFilter::UnsignedDecimalEsc);
        auto *amountNote =
            new QLabel(QStringLiteral("提示：如果只作为计次卡的话，储值金额和可消费金额都写0"), page);
        amountNote->setStyleSheet(QStringLiteral("color: red"));
        grid->addWidget(amountNote, 5, 0, 1, 4);
    }
    ckValidUntil = new QCheckBox(QStringLiteral("有效日期到"), page);
    edValidUntil = new QLineEdit(page);
    edValidUntil->setReadOnly(true);
    grid->addWidget(ckValidUntil, 6, 2);
    grid->addWidget(edValidUntil, 6, 3);
    edRemark = box(QStringLiteral("备注"), 7, 0);
    grid->addWidget(AttachDatePicker(edValidUntil, edRemark), 6, 4);
    return page;
}

QWidget *TMemberForm::BuildDetails(Purpose purpose) {
    const bool edit = purpose == Purpose::Edit;
    auto *page = new QWidget(this);
    auto *grid = new QGridLayout(page);
    const auto box = [&](const QString &caption, int row, int column) {
        auto *e = new QLineEdit(page);
        grid->addWidget(new QLabel(caption, page), row, column);
        grid->addWidget(e, row, column + 1);
        return e;
    };
    edPlate = box(QStringLiteral("车牌号"), 0, 0);
    edBirthday = box(QStringLiteral("出生日期"), 0, 2);
    edBirthday->setPlaceholderText(edit ? QStringLiteral("(格式如20-09)") : QStringLiteral("(格式如03-09)"));
    grid->addWidget(new QLabel(QStringLiteral("(生日:3月9号)"), page), 1, 3);
    edEmployer = box(QStringLiteral("单位职业"), 1, 0);
    edPhone = box(QStringLiteral("联系电话"), 2, 0);
    edMileage = box(QStringLiteral("行驶里程"), 2, 2);
    edEmail = box(QStringLiteral("邮箱地址"), 3, 0);
    edBrand = box(QStringLiteral("车辆品牌"), 3, 2);
    cbColour = new QComboBox(page);
    cbColour->setEditable(true);
    // Only a new card gets the preset colours; in edit mode the list starts empty and Load puts
    // the stored colour in as edit text.
    if (!edit)
        cbColour->addItems({"黑色", "深红色", "绿色", "橄榄色", "藏青色", "紫色", "青色", "灰色", "银色",
                            "红色", "浅绿色", "黄色", "蓝色", "紫红色", "白色"});
    grid->addWidget(new QLabel(QStringLiteral("车辆颜色"), page), 4, 0);
    grid->addWidget(cbColour, 4, 1);
    edAddress = box(QStringLiteral("联系地址"), 4, 2);
    edOther = box(QStringLiteral("其它信息"), 5, 0);
    edJoined = box(QStringLiteral("加入日期"), 5, 2);
    // The join date cannot change once the card exists, so only issue gets a date picker for it.
    if (edit)
        edJoined->setReadOnly(true);
    else
        grid->addWidget(AttachDatePicker(edJoined), 5, 4);
    grid->setRowStretch(6, 1);
    return page;
}

// `buttons` must have room for captions.size() pointers, written in order, and *grid receives the
// new table view.
QWidget *TMemberForm::ListTab(const QStringList &captions, QPushButton **buttons, QTableView **grid) {
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    auto *row = new QHBoxLayout;
    for (int i = 0; i < captions.size(); ++i) {
        buttons[i] = DialogButton(captions[i], page);
        row->addWidget(buttons[i]);
    }
    row->addStretch();
    layout->addLayout(row);
    *grid = new QTableView(page);
    layout->addWidget(*grid);
    return page;
}

QWidget *TMemberForm::BuildReminders() {
    QPushButton *b[3];
    QWidget *page =
        ListTab({QStringLiteral("添加"), QStringLiteral("修改"), QStringLiteral("删除")}, b, &gridReminders);
    btnReminderAdd = b[0];
    btnReminderEdit = b[1];
    btnReminderDelete = b[2];
    // Rows come later from ReloadReminders. EditReminder and DeleteReminder read fields of this
    // same query by the grid's current row, so grid row and query record must stay aligned.
    BindGrid(gridReminders, dbhouse->qts,
             {{"sjmc", QStringLiteral("名称"), 140},
              {"dqrq", QStringLiteral("到期时间"), 100},
              {"bzsm", QStringLiteral("备注说明"), 220}},
             false);
    return page;
}

// Enter moves through the boxes in this order, main boxes then details. Enter in the last one, the
// join date, saves through RunEntry. The valid-until box is not in the chain.
void TMemberForm::ChainEnter() {
    ::ChainEnter({edCard,      edName,   cbLevel,  edPassword, edConfirm,  edDiscount, cbScheme, edDeposit,
                  edSpendable, edPoints, edRemark, edPlate,    edBirthday, edEmployer, edPhone,  edMileage,
                  edEmail,     edBrand,  cbColour, edAddress,  edOther,    edJoined},
                 [this] { RunEntry([this] { Save(); }); });
}

// Reloads on any tab change, so the list follows a card number changed since the last load.
void TMemberForm::TabChanged() {
    ReloadReminders();
}

void TMemberForm::FillLists() {
    // Both lists share the qfydj query, opened and closed per list. Signals are blocked so
    // clearing and refilling runs neither LevelChosen nor SchemeChosen, leaving the discount box
    // and scheme label untouched.
    const auto fill = [](QComboBox *combo, const QString &sql, const QString &field) {
        TQuery &q = dbhouse->qfydj;
        q.Open(sql);
        combo->blockSignals(true);
        combo->clear();
        for (int i = 0; i < q.RecordCount(); ++i) combo->addItem(q.Value(i, field).toString());
        // No item is chosen yet: the first ↓ goes to the first item.
        combo->setCurrentIndex(-1);
        combo->setEditText(QString());
        combo->blockSignals(false);
        q.Close();
    };
    fill(cbLevel, QStringLiteral("select jbmc from fy_zzszb order by iid"), QStringLiteral("jbmc"));
    fill(cbScheme, QStringLiteral("select yhmc from fy_yhfsszb order by iid"), QStringLiteral("yhmc"));
}

void TMemberForm::LevelChosen() {
    // A name that matches no level gives a null value and an empty discount box.
    const QVariant fwzk = dbhouse->Scalar(QStringLiteral("select fwzk from fy_zzszb where jbmc= :jbmc "),
                                          {{"jbmc", cbLevel->currentText()}});
    edDiscount->setText(fwzk.isNull() ? QString() : FormatGeneral(fwzk.toDouble()));
}

void TMemberForm::SchemeChosen() {
    // The label shows what the save will store; a typed name that is no scheme has none.
    lbScheme->setText(SchemeDescription(*dbhouse, cbScheme->currentText()));
}

void TMemberForm::BirthdayLeft() {
    // Only the length is checked: empty or five characters such as 03-09 pass. 3-9 (three
    // characters) is cleared and the format message shown.
    if (edBirthday->text().isEmpty() || edBirthday->text().size() == 5) return;
    edBirthday->clear();
    ShowMessage(QStringLiteral("生日格式不对，格式如下：月-日 03-20"));
}

void TMemberForm::CheckLevelAndPassword() {
    // A blank level is refused before the passwords are compared, and two empty password boxes
    // count as equal.
    if (IsBlank(cbLevel->currentText())) Refuse(cbLevel, QStringLiteral("会员等级不能为空！"));
    if (edPassword->text() != edConfirm->text())
        Refuse(edPassword, QStringLiteral("会员密码和确认密码不能为空！"));
}

QDate TMemberForm::ReadValidUntil() {
    // An unchecked box or blank text gives a null date, which MemberDetails treats as never
    // expiring.
    if (!ckValidUntil->isChecked() || IsBlank(edValidUntil->text())) return {};
    const QDate yxrq = DateFromText(edValidUntil->text());
    if (!yxrq.isValid()) Refuse(edValidUntil, QStringLiteral("有效日期不是正确的日期！"));
    return yxrq;
}

void TMemberForm::ReadDetails(MemberDetails *d) const {
    // The discount box is read-only; its text comes from LevelChosen or from Load.
    ParseAmount(edDiscount->text(), &d->fyzk);
    // The card box itself is trimmed, so the saved number and later reminder lookups use the same
    // text: " 1001 " becomes "1001".
    edCard->setText(edCard->text().trimmed());
    d->fykh = edCard->text();
    d->fyxm = edName->text();
    d->fydj = cbLevel->currentText();
    d->yhfs = cbScheme->currentText();
    d->bzsm = edRemark->text();
    d->cphm = edPlate->text();
    d->csrq = edBirthday->text();
    d->dwzy = edEmployer->text();
    d->lxdh = edPhone->text();
    // A blank mileage is stored as "0"; any other text passes unchanged.
    d->xslc = IsBlank(edMileage->text()) ? QStringLiteral("0") : edMileage->text();
    d->email = edEmail->text();
    d->ppxh = edBrand->text();
    d->clys = cbColour->currentText();
    d->lxdz = edAddress->text();
    d->qtxx = edOther->text();
}

void TMemberForm::ReloadReminders() {
    OpenMemberEvents(dbhouse->qts, edCard->text());
}

void TMemberForm::RequireCard() {
    if (IsBlank(edCard->text())) Refuse(edCard, QStringLiteral("会员卡号不能为空！"));
}

void TMemberForm::AddReminder() {
    // RequireCard stops the add when the card box is blank, before the dialog opens.
    RequireCard();
    TFormxzsj dialog(this);
    dialog.SetMember(edCard->text(), edName->text());
    dialog.exec();
    // The list is reopened whether the dialog saved or was cancelled.
    ReloadReminders();
}

void TMemberForm::EditReminder() {
    RequireCard();
    const int row = CurrentRow(gridReminders);
    if (row < 0) return;
    TQuery &q = dbhouse->qts;
    TFormxzsj dialog(this);
    dialog.SetMember(edCard->text(), edName->text());
    // `row` indexes the qts query the grid shows, so the dialog starts with that reminder's name,
    // due date and note.
    dialog.SetEvent(q.Value(row, QStringLiteral("sjmc")).toString(),
                    DateFromText(q.Value(row, QStringLiteral("dqrq")).toString()),
                    q.Value(row, QStringLiteral("bzsm")).toString());
    dialog.exec();
    ReloadReminders();
}

void TMemberForm::DeleteReminder() {
    const int row = CurrentRow(gridReminders);
    if (row < 0) return;
    TQuery &q = dbhouse->qts;
    // The row's iid and name identify the reminder, and the list reloads only when
    // DeleteMemberEvent reports true.
    if (DeleteMemberEvent(*dbhouse, q.Value(row, QStringLiteral("iid")).toInt(),
                          q.Value(row, QStringLiteral("sjmc")).toString()))
        ReloadReminders();
}
