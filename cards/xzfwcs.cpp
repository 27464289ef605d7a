/*
 * Keeps a staging basket of service counts (fy_csxhxmb) for one sale and provides the dialog that
 * fills it. The dialog checks a typed service with CheckServiceEntry and passes it to
 * AddServiceToBasket, or names a package that AddPackageToBasket expands into its services. Both
 * first re-stamp every basket row with the given card and name, then update the row with the same
 * service name or insert a new one, all inside one transaction. SumBasket and EmptyBasket let the
 * issuing form total and clear the basket. The BasketKind given to the dialog decides whether a
 * service's category is stored.
 */
#include "cards/xzfwcs.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "catalogue/csxm.h"
#include "catalogue/xztc.h"
#include "core/clock.h"
#include "core/convert.h"
#include "core/pinyin.h"
#include "data/dbware.h"
#include "data/serials.h"
#include "ui/entry.h"
#include "ui/keyfilters.h"
#include "ui/messages.h"

namespace {
// One basket row before it is written: service name, counts, fee and category. InsertBasketRow
// stores the category only for an issue.
struct BasketRow {
    QString fwmc;
    double kycs = 0, bcjf = 0;
    QString sslb;
};

// The fee of the service in the basket: an invalid value when it is not there, a null one
// when its fee is empty.
QVariant BasketFee(Tdbhouse &db, const QString &fwmc) {
    return db.Scalar(QStringLiteral("select bcjf from fy_csxhxmb where fwmc= :fwmc "), {{"fwmc", fwmc}});
}

// Each new row gets a fresh count-top-up serial, today's date and the initials of the service
// name. For a top-up the category column is written as null.
void InsertBasketRow(Tdbhouse &db, BasketKind kind, const QString &fykh, const QString &fyxm,
                     const BasketRow &r) {
    db.Exec(QStringLiteral("insert into fy_csxhxmb(jylsh,fykh,fyxm,fwmc,pyzjh,kycs,bcjf,jfrq,sslb) "
                           "values(:jylsh,:fykh,:fyxm,:fwmc,:pyzjh,:kycs,:bcjf,:jfrq,:sslb)"),
            {{"jylsh", NextSerial(db, SerialKind::CountTopUp)},
             {"fykh", fykh},
             {"fyxm", fyxm},
             {"fwmc", r.fwmc},
             {"pyzjh", PinyinInitials(r.fwmc)},
             {"kycs", r.kycs},
             {"bcjf", r.bcjf},
             {"jfrq", Today()},
             {"sslb", kind == BasketKind::Issue ? QVariant(r.sslb) : QVariant()}});
}

// The basket holds one sale: its rows follow the card number typed last.
void ClaimBasket(Tdbhouse &db, const QString &fykh, const QString &fyxm) {
    // There is no where clause, so every row in the table takes this card and name. The table must
    // therefore hold only the current sale. Rows added under an earlier card number move to the
    // one typed last.
    db.Exec(QStringLiteral("update fy_csxhxmb set fykh= :fykh,fyxm= :fyxm "),
            {{"fykh", fykh}, {"fyxm", fyxm}});
}
}  // namespace

// Only the first refusal is returned. Blank tests for all four fields come before any number test,
// and the fee is checked last with AmountRefusal.
QString CheckServiceEntry(const ServiceEntry &e) {
    if (IsBlank(e.fykh)) return QStringLiteral("会员卡号不能为空！");
    if (IsBlank(e.fwmc)) return QStringLiteral("服务名称不能为空！");
    if (IsBlank(e.kycs)) return QStringLiteral("可用次数不能为空！");
    if (IsBlank(e.bcjf)) return QStringLiteral("本次交费不能为空！");
    const QString counts = NumberRefusal(e.kycs, QStringLiteral("可用次数"), NumberSign::Unsigned);
    if (!counts.isEmpty()) return counts;
    return AmountRefusal(e.bcjf, QStringLiteral("本次交费"), NumberSign::Unsigned);
}

// ConfirmService runs CheckServiceEntry before calling this, so both texts are expected to parse.
// If a text does not parse, its field keeps the 0 it started with.
BasketChange AddServiceToBasket(Tdbhouse &db, BasketKind kind, const ServiceEntry &e) {
    BasketRow row{e.fwmc, 0, 0, e.sslb};
    ParseAmount(e.kycs, &row.kycs);
    ParseAmount(e.bcjf, &row.bcjf);
    row.bcjf = RoundTo(2, row.bcjf);
    // The claim, the lookup and the write share one transaction named after the dialog. Nothing is
    // committed unless the function reaches commit.
    Transaction t(db, QStringLiteral("次数续费"));
    ClaimBasket(db, e.fykh, e.fyxm);
    BasketChange change = BasketChange::Added;
    // A service already in the basket is overwritten, not added to. Typing 5 counts for a service
    // that holds 3 leaves 5, whereas a package adds to it. For an issue the category is replaced
    // as well.
    if (BasketFee(db, e.fwmc).isValid()) {
        db.Exec(kind == BasketKind::Issue
                    ? QStringLiteral(
                          "update fy_csxhxmb set kycs= :kycs,bcjf= :bcjf,sslb= :sslb where fwmc= :fwmc ")
                    : QStringLiteral("update fy_csxhxmb set kycs= :kycs,bcjf= :bcjf where fwmc= :fwmc "),
                kind == BasketKind::Issue
                    ? Params{{"kycs", row.kycs}, {"bcjf", row.bcjf}, {"sslb", row.sslb}, {"fwmc", row.fwmc}}
                    : Params{{"kycs", row.kycs}, {"bcjf", row.bcjf}, {"fwmc", row.fwmc}});
        change = BasketChange::Replaced;
    } else {
        InsertBasketRow(db, kind, e.fykh, e.fyxm, row);
    }
    t.commit();
    return change;
}

bool AddPackageToBasket(Tdbhouse &db, BasketKind kind, const QString &fykh, const QString &fyxm,
                        const QString &tcmc) {
    TQuery &q = db.qcsxh;
    // The package lines are read into a list and the shared query is closed before the transaction
    // starts. An unknown package name therefore returns false having written nothing, and the
    // basket is not re-stamped.
    q.Open(QStringLiteral("select * from fy_tcb where tcmc= :tcmc "), {{"tcmc", tcmc}});
    if (q.IsEmpty()) return false;
    QList<BasketRow> rows;
    // Each package line supplies the service (fwxm), the counts (kycs) and the fee (jfje), rounded
    // to two places. A package line carries no category.
    for (int i = 0; i < q.RecordCount(); ++i)
        rows << BasketRow{q.Value(i, QStringLiteral("fwxm")).toString(),
                          q.Value(i, QStringLiteral("kycs")).toDouble(),
                          RoundTo(2, q.Value(i, QStringLiteral("jfje")).toDouble()), QString()};
    q.Close();
    Transaction t(db, QStringLiteral("次数续费"));
    ClaimBasket(db, fykh, fyxm);
    for (const BasketRow &r : rows) {
        const QVariant heldFee = BasketFee(db, r.fwmc);
        if (!heldFee.isValid()) {
            InsertBasketRow(db, kind, fykh, fyxm, r);
            continue;
        }
        // For a service already present, counts add in SQL while the fee is summed and rounded
        // here. A held fee of 30 plus a package fee of 20.5 gives 50.5. For an issue the category
        // is set to an empty string.
        const double fee = RoundTo(2, heldFee.toDouble() + r.bcjf);
        db.Exec(kind == BasketKind::Issue
                    ? QStringLiteral("update fy_csxhxmb set kycs=kycs+ :kycs,bcjf= :bcjf,"
                                     "sslb= :sslb where fwmc= :fwmc ")
                    : QStringLiteral("update fy_csxhxmb set kycs=kycs+ :kycs,bcjf= :bcjf "
                                     "where fwmc= :fwmc "),
                kind == BasketKind::Issue
                    ? Params{{"kycs", r.kycs}, {"bcjf", fee}, {"sslb", QString("")}, {"fwmc", r.fwmc}}
                    : Params{{"kycs", r.kycs}, {"bcjf", fee}, {"fwmc", r.fwmc}});
    }
    t.commit();
    return true;
}

BasketTotals SumBasket(Tdbhouse &db, const QString &fykh) {
    // Uses the shared qcssum query. With an empty card the whole table is summed. Only the fee
    // total is rounded to two places; the counts total is returned unrounded.
    TQuery &q = db.qcssum;
    if (fykh.isEmpty())
        q.Open(QStringLiteral("select sum(bcjf) as expr1001,sum(kycs) as expr1002 from fy_csxhxmb"));
    else
        q.Open(QStringLiteral(
                   "select sum(bcjf) as expr1001,sum(kycs) as expr1002 from fy_csxhxmb where fykh= :fykh "),
               {{"fykh", fykh}});
    BasketTotals totals{RoundTo(2, q.AsFloat(QStringLiteral("expr1001"))),
                        q.AsFloat(QStringLiteral("expr1002"))};
    q.Close();
    return totals;
}

void EmptyBasket(Tdbhouse &db) {
    // Deletes every row, whatever card it carries.
    db.Exec(QStringLiteral("delete from fy_csxhxmb "));
}

TFormxzfwcs::TFormxzfwcs(BasketKind kind, const QString &fykh, const QString &fyxm, QWidget *parent)
    : QDialog(parent), kind_(kind), fykh_(fykh), fyxm_(fyxm) {
    setWindowTitle(QStringLiteral("次数续费"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(BuildServiceGroup());
    layout->addWidget(BuildPackageGroup());
    auto *note = new QLabel(QStringLiteral("提示：此次交费金额是本计次项目的可用次数的服务金额与会员\n"
                                           "会员储值卡内金额无关！"),
                            this);
    note->setStyleSheet(QStringLiteral("color: red"));
    layout->addWidget(note);
    // Only a card issue shows the second note.
    if (kind == BasketKind::Issue) {
        auto *issueNote = new QLabel(QStringLiteral("计次项目，在商品设置时请设置为服务类"), this);
        issueNote->setStyleSheet(QStringLiteral("color: red"));
        layout->addWidget(issueNote);
    }
}

QWidget *TFormxzfwcs::BuildServiceGroup() {
    auto *group = new QGroupBox(QStringLiteral("非套餐录入"), this);
    auto *grid = new QGridLayout(group);
    edService = new QLineEdit(group);
    // The picker button starts hidden, and eventFilter shows it while the service box has the
    // focus. NoFocus keeps a click on it from taking the focus away from the box, so the FocusOut
    // branch does not hide the button under the cursor.
    btnPickService = new QToolButton(group);
    btnPickService->setText(QStringLiteral(">>>"));
    btnPickService->setFocusPolicy(Qt::NoFocus);
    btnPickService->hide();
    edService->installEventFilter(this);
    edCounts = new QLineEdit(group);
    edFee = new QLineEdit(group);
    InstallKeyFilter(edCounts, KeyFilter::UnsignedDecimal);
    InstallKeyFilter(edFee, KeyFilter::UnsignedDecimal);
    grid->addWidget(new QLabel(QStringLiteral("服务名称："), group), 0, 0);
    grid->addWidget(edService, 0, 1);
    grid->addWidget(btnPickService, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("可用次数："), group), 1, 0);
    grid->addWidget(edCounts, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("本次交费："), group), 2, 0);
    grid->addWidget(edFee, 2, 1);
    btnServiceOk = DialogButton(QStringLiteral("确定"), group);
    btnServiceBack = DialogButton(QStringLiteral("返回"), group);
    grid->addLayout(ButtonRow({btnServiceOk, btnServiceBack}), 3, 0, 1, 3);
    connect(btnPickService, &QToolButton::clicked, this, &TFormxzfwcs::PickService);
    ChainEnter({edService, edCounts, edFee}, [this] { ConfirmService(); });
    PickOnKey(edService, [this] { PickService(); });
    OnClick(btnServiceOk, [this] { ConfirmService(); });
    // Both groups share this dialog, so either back button closes the whole dialog.
    connect(btnServiceBack, &QPushButton::clicked, this, &QDialog::reject);
    return group;
}

QWidget *TFormxzfwcs::BuildPackageGroup() {
    auto *group = new QGroupBox(QStringLiteral("套餐录入"), this);
    auto *grid = new QGridLayout(group);
    edPackage = new QLineEdit(group);
    btnPickPackage = new QToolButton(group);
    btnPickPackage->setText(QStringLiteral(">>>"));
    grid->addWidget(new QLabel(QStringLiteral("套餐名称"), group), 0, 0);
    grid->addWidget(edPackage, 0, 1);
    grid->addWidget(btnPickPackage, 0, 2);
    btnPackageOk = DialogButton(QStringLiteral("确定"), group);
    btnPackageBack = DialogButton(QStringLiteral("返回"), group);
    grid->addLayout(ButtonRow({btnPackageOk, btnPackageBack}), 1, 0, 1, 3);
    connect(btnPickPackage, &QToolButton::clicked, this, &TFormxzfwcs::PickPackage);
    ChainEnter({edPackage}, [this] { ConfirmPackage(); });
    PickOnKey(edPackage, [this] { PickPackage(); });
    OnClick(btnPackageOk, [this] { ConfirmPackage(); });
    connect(btnPackageBack, &QPushButton::clicked, this, &QDialog::reject);
    return group;
}

// The service box is made read-only because AddServiceToBasket finds the row by service name. A
// renamed service would be inserted as a new row instead of replacing the edited one.
void TFormxzfwcs::SetEditing(const QString &fwmc, const QString &kycs, const QString &bcjf) {
    edService->setText(fwmc);
    edService->setReadOnly(true);
    edCounts->setText(kycs);
    edFee->setText(bcjf);
}

bool TFormxzfwcs::eventFilter(QObject *watched, QEvent *event) {
    // The picker button shows while the service box has the focus.
    if (watched == edService && event->type() == QEvent::FocusIn)
        btnPickService->setVisible(!edService->isReadOnly());
    if (watched == edService && event->type() == QEvent::FocusOut) btnPickService->setVisible(false);
    return QDialog::eventFilter(watched, event);
}

void TFormxzfwcs::PickService() {
    TFormcsxm picker(this);
    picker.exec();
    edService->setText(picker.Service());
    // The category is set only here, and ConfirmService passes it on. A service name typed by hand
    // carries whatever category was picked last, or an empty one if nothing was picked.
    sslb_ = picker.Category();
    edCounts->setFocus();
}

void TFormxzfwcs::PickPackage() {
    edPackage->setText(TFormxztc::Choose(this));
    btnPackageOk->setFocus();
}

void TFormxzfwcs::ConfirmService() {
    const ServiceEntry entry{fykh_, fyxm_, edService->text(), edCounts->text(), edFee->text(), sslb_};
    RefuseIf(CheckServiceEntry(entry));
    // The message appears only when an existing row was replaced. A newly added row closes the
    // dialog without a message.
    if (AddServiceToBasket(*dbhouse, kind_, entry) == BasketChange::Replaced)
        ShowMessage(QStringLiteral("修改成功！"));
    edService->clear();
    edCounts->clear();
    edFee->clear();
    accept();
}

void TFormxzfwcs::ConfirmPackage() {
    if (IsBlank(edPackage->text())) Refuse(edPackage, QStringLiteral("套餐名称不能为空！"));
    // The card is checked after the package name. This refusal has no widget to focus because the
    // card number comes from the owning form.
    if (fykh_.isEmpty()) Refuse(nullptr, QStringLiteral("会员卡号不能为空！"));
    if (!AddPackageToBasket(*dbhouse, kind_, fykh_, fyxm_, edPackage->text()))
        Refuse(edPackage, QStringLiteral("没有找到此套餐名称"));
    edPackage->clear();
    accept();
}
