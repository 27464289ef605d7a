/*
 * Validates and stores member events, which are named due dates of a card kept in fy_fydqtsxmb,
 * and keeps the list of event names in fy_tsb. SaveMemberEvent checks the card, date and name,
 * then updates the card's row of that name or inserts one, and records the name, all in one
 * transaction. The dialog fills its name drop-down from fy_tsb when it is built and starts the due
 * date at today. It saves on OK or on Enter in its last box. SetMember has to be called before
 * saving, or the blank card number is refused. The three subclasses differ only in caption and
 * object name.
 */
#include "reminders/xzsj.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include "core/clock.h"
#include "core/pinyin.h"
#include "data/dbware.h"
#include "ui/Pickdate.h"
#include "ui/entry.h"
#include "ui/messages.h"

namespace {
// The short date format; one-digit months and days are accepted as typed.
QDate ParseDueDate(const QString &text) {
    // The single-letter M and d take one or two digits, so the dialog's own zero-padded text and
    // an unpadded entry both parse; anything else, or a day that does not exist such as month 13,
    // gives an invalid QDate.
    return QDate::fromString(text.trimmed(), QStringLiteral("yyyy-M-d"));
}

// Inserts the name only when no fy_tsb row has it, so the drop-down offers each name once; it runs
// inside the caller's transaction.
void RememberEventName(Tdbhouse &db, const QString &sjmc) {
    if (db.Scalar("select count(*) as expr1001 from fy_tsb where sjmc= :sjmc ", {{"sjmc", sjmc}}).toInt() ==
        0)
        db.Exec("insert into fy_tsb(sjmc) values(:sjmc)", {{"sjmc", sjmc}});
}
}  // namespace

bool SaveMemberEvent(Tdbhouse &db, const MemberEventInput &in) {
    // The checks run card, date, name in that order, so the first blank field is the one reported.
    RequireText(in.fykh, QStringLiteral("会员卡号不能为空！"), QStringLiteral("fykh"));
    RequireText(in.dqrq, QStringLiteral("到期时间不能为空"), QStringLiteral("dqrq"));
    // A nameless event could never be told apart in the reminders, and its name would stay in the list.
    RequireText(in.sjmc, QStringLiteral("事件名称不能为空！"), QStringLiteral("sjmc"));
    // Blank text is already refused above, so an invalid date here means text that does not fit
    // the format.
    const QDate due = ParseDueDate(in.dqrq);
    if (!due.isValid())
        throw EntryError(QStringLiteral("“%1”不是有效的日期").arg(in.dqrq), QStringLiteral("dqrq"));

    // The existence check, the write and the name record share one transaction, committed only
    // after all three.
    Transaction t(db, QStringLiteral("保存会员事件"));
    const Params key{{"sjmc", in.sjmc}, {"fykh", in.fykh}};
    // The key is card plus name, so through this path a card holds at most one row per event name.
    const bool exists =
        db.Scalar("select count(*) as expr1001 from fy_fydqtsxmb where sjmc= :sjmc and fykh= :fykh ", key)
            .toInt() > 0;
    if (exists) {
        // Only the date and remark change; member name and pinyin initials stay as first inserted.
        db.Exec("update fy_fydqtsxmb set dqrq= :dqrq,bzsm= :bzsm where fykh= :fykh and sjmc= :sjmc ",
                {{"dqrq", due}, {"bzsm", in.bzsm}, {"fykh", in.fykh}, {"sjmc", in.sjmc}});
    } else {
        db.Exec(
            "insert into fy_fydqtsxmb(fykh,fyxm,sjmc,pyzjh,dqrq,bzsm ) "
            "values(:fykh,:fyxm,:sjmc,:pyzjh,:dqrq,:bzsm )",
            {{"fykh", in.fykh},
             {"fyxm", in.fyxm},
             {"sjmc", in.sjmc},
             {"pyzjh", PinyinInitials(in.sjmc)},
             {"dqrq", due},
             {"bzsm", in.bzsm}});
    }
    RememberEventName(db, in.sjmc);
    t.commit();
    // True only when a row was inserted; Save ignores the result.
    return !exists;
}

QStringList EventNames(Tdbhouse &db) {
    TQuery q(db, QStringLiteral("qts"));
    q.Open("select * from fy_tsb  order by iid  ");
    QStringList names;
    for (q.First(); !q.Eof(); q.Next()) names << q.AsString("sjmc");
    return names;
}

void OpenMemberEvents(TQuery &q, const QString &fykh) {
    q.Close();
    // Closing first lets the same query be reopened on another card.
    q.Open("select * from fy_fydqtsxmb where fykh= :fykh  order by iid ", {{"fykh", fykh}});
}

bool DeleteMemberEvent(Tdbhouse &db, int iid, const QString &sjmc) {
    // The row is deleted by iid alone; sjmc only appears in the question.
    if (!AskDestructive(QStringLiteral("您确定要删除名称为：") + sjmc + QStringLiteral("的记录吗？")))
        return false;
    db.Exec("delete from fy_fydqtsxmb where iid= :iid ", {{"iid", iid}});
    return true;
}

// ---------------------------------------------------------------- dialog

MemberEventDialog::MemberEventDialog(const QString &caption, QWidget *parent) : QDialog(parent) {
    setWindowTitle(caption);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setEditable(true);
    // A typed new name is not added to the drop-down; it reaches the list only through fy_tsb once
    // saved.
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    btnPick = new QToolButton(this);
    btnPick->setObjectName(QStringLiteral("btnPick"));
    btnPick->setText(QStringLiteral(">>>"));
    // Without focus, a click on the button leaves Edit1 focused, so the FocusOut filter does not
    // hide it before the click lands.
    btnPick->setFocusPolicy(Qt::NoFocus);
    btnPick->hide();
    Edit2 = new QLineEdit(this);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    btnOk = DialogButton(QStringLiteral("确定"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnBack = DialogButton(QStringLiteral("返回"), this);
    btnBack->setObjectName(QStringLiteral("btnBack"));

    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("事件名称"), this), 0, 0);
    grid->addWidget(ComboBox1, 0, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("到期时间"), this), 1, 0);
    grid->addWidget(Edit1, 1, 1);
    grid->addWidget(btnPick, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("备注说明"), this), 2, 0);
    grid->addWidget(Edit2, 2, 1, 1, 2);
    grid->addLayout(ButtonRow({btnOk, btnBack}), 3, 0, 1, 3);
    // Reserves the button's width so the row does not shift when the button shows and hides.
    grid->setColumnMinimumWidth(2, btnPick->sizeHint().width());
    setMinimumWidth(360);

    // Uses the global dbhouse, so the database must be open before the dialog is built.
    LoadNames();
    Edit1->setText(Today().toString(QStringLiteral("yyyy-MM-dd")));

    Edit1->installEventFilter(this);
    ChainEnter({ComboBox1, Edit1, Edit2}, [this] { Save(); });
    connect(btnPick, &QToolButton::clicked, this, &MemberEventDialog::PickDueDate);
    connect(btnOk, &QPushButton::clicked, this, &MemberEventDialog::Save);
    connect(btnBack, &QPushButton::clicked, this, &QDialog::reject);
}

void MemberEventDialog::LoadNames() {
    ComboBox1->clear();
    ComboBox1->addItems(EventNames(*dbhouse));
    // No name is preselected, so a new event starts with an empty name box.
    ComboBox1->setCurrentIndex(-1);
    ComboBox1->clearEditText();
}

void MemberEventDialog::SetMember(const QString &fykh, const QString &fyxm) {
    fykh_ = fykh;
    fyxm_ = fyxm;
}

void MemberEventDialog::SetEvent(const QString &sjmc, const QDate &dqrq, const QString &bzsm) {
    ComboBox1->setEditText(sjmc);
    Edit1->setText(dqrq.toString(QStringLiteral("yyyy-MM-dd")));
    Edit2->setText(bzsm);
}

bool MemberEventDialog::eventFilter(QObject *o, QEvent *e) {
    if (o == Edit1 && e->type() == QEvent::FocusIn) btnPick->show();
    if (o == Edit1 && e->type() == QEvent::FocusOut) btnPick->hide();
    // The base result is returned, so focus events still reach Edit1 as usual.
    return QDialog::eventFilter(o, e);
}

void MemberEventDialog::Save() {
    const MemberEventInput in{fykh_, fyxm_, ComboBox1->currentText(), Edit1->text(), Edit2->text()};
    // Only the sjmc and dqrq field keys map to widgets here; the dialog closes only when RunEntry
    // reports success.
    if (RunEntry([&in] { SaveMemberEvent(*dbhouse, in); }, {{"sjmc", ComboBox1}, {"dqrq", Edit1}})) accept();
}

void MemberEventDialog::PickDueDate() {
    PickDate(Edit1, Edit2);
}

TFormxzsj::TFormxzsj(QWidget *parent) : MemberEventDialog(QStringLiteral("事件新增"), parent) {
    setObjectName(QStringLiteral("Formxzsj"));
}

TFormxzsj2::TFormxzsj2(QWidget *parent) : MemberEventDialog(QStringLiteral("新增事件"), parent) {
    setObjectName(QStringLiteral("Formxzsj2"));
}

TFormxzsjxh::TFormxzsjxh(QWidget *parent) : MemberEventDialog(QStringLiteral("新增事件"), parent) {
    setObjectName(QStringLiteral("Formxzsjxh"));
}
