/*
 * Turns what the clerk types in a settlement window (card issue, stored-value or count top-up,
 * consumption, reversal) into a payment and books it. PaymentFromEntry builds a Payment from the
 * chosen tab, refuses it through EnteredPaymentRefusal and negates a reversal's amounts.
 * RunSettlement repeats the refusal, takes a serial, writes the fy_sffsb row and runs the caller's
 * operation in one transaction. TFormjffs keeps one tab per PayMethod, indexed by the enum value,
 * and records the chosen one in method_. On confirm it goes entry, check, question, right check,
 * booking, then the after-commit hook before closing. The receipt button previews a top-up voucher
 * from the card's current balance without writing a payment row.
 */
#include "settlement/jffs.h"

#include <cmath>

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTabWidget>
#include <QVBoxLayout>

#include "core/Global.h"
#include "core/clock.h"
#include "core/convert.h"
#include "data/dbware.h"
#include "settlement/scpz.h"
#include "ui/entry.h"
#include "ui/helpwindow.h"
#include "ui/keyfilters.h"
#include "ui/messages.h"
#include "ui/rightcheck.h"

namespace {
// Indexed by int(PayMethod) in the same order as the tab captions; a Mobile payment takes its text
// from the chosen mobile method instead.
const char *const kMethodTexts[] = {"现金", "储值卡", "信用卡", "代金卷", "联合结帐", ""};

bool Negated(SettlementKind kind) {
    return kind == SettlementKind::Reversal;
}

// A reversal's payment row carries every amount negated.
void NegateAmounts(Payment &p) {
    // Only parts that are present are negated; absent parts stay absent, so WritePaymentRow still
    // binds them as empty values.
    p.sfje = -p.sfje;
    for (std::optional<double> *v : {&p.xsje, &p.czkxhje, &p.xykxhje, &p.djjxhje})
        if (*v) *v = -**v;
}

// Parses a combined part: empty means 0.
bool PartValue(const QString &text, const char *name, double *value, QString *error) {
    // A blank part counts as zero, so a combined payment may leave unused parts empty.
    if (text.trimmed().isEmpty()) {
        *value = 0;
        return true;
    }
    if (!ParseAmount(text, value)) {
        *error = QString::fromUtf8(name) + QStringLiteral("不是有效的金额：") + text;
        return false;
    }
    return true;
}

bool CardSide(SettlementKind kind) {
    // CardIssue, StoredValueTopUp and CountTopUp are the card-side kinds.
    return kind != SettlementKind::Consumption && kind != SettlementKind::Reversal;
}

double Amount(const std::optional<double> &v) {
    return v ? *v : 0.0;
}

// The refusal of a payment as the clerk typed it (amounts not yet negated for a reversal).
QString EnteredPaymentRefusal(SettlementKind kind, const Payment &p) {
    // The stored part is compared after rounding to two places, so a part of 0.004 rounds to 0 and
    // is not refused.
    const double stored = Amount(p.czkxhje);
    // The card-side windows take money in: paying them from the card itself would credit it twice.
    if (CardSide(kind) && (p.method == PayMethod::StoredValue || RoundTo(2, stored) != 0))
        return QStringLiteral("办卡和充值不能用储值卡付款！");
    const struct {
        const char *name;
        double value;
    } amounts[] = {{"应收金额", p.sfje},
                   {"现金付款", Amount(p.xsje)},
                   {"储值卡付款", stored},
                   {"信用卡付款", Amount(p.xykxhje)},
                   {"代金卷付款", Amount(p.djjxhje)}};
    for (const auto &a : amounts) {
        // The limits are checked in the listed order and the first refusal is returned.
        const QString limit = AmountLimitRefusal(QString::fromUtf8(a.name), a.value);
        if (!limit.isEmpty()) return limit;
    }
    // A consumption only takes money and a reversal only gives it back; top-ups may correct.
    if (!CardSide(kind))
        for (const auto &a : amounts)
            if (RoundTo(2, a.value) < 0)
                return (kind == SettlementKind::Reversal && QLatin1String(a.name) == QLatin1String("应收金额")
                            ? QStringLiteral("冲正金额")
                            : QString::fromUtf8(a.name)) +
                       QStringLiteral("不能为负数！");
    if (p.method == PayMethod::Combined) {
        const double sum = RoundTo(2, Amount(p.xsje) + stored + Amount(p.xykxhje) + Amount(p.djjxhje));
        // Parts and due are both rounded to two places, then compared within half a cent; parts of
        // 30 and 20.5 pass against a due of 50.5 but are refused against 50.
        if (std::fabs(sum - RoundTo(2, p.sfje)) >= 0.005)
            return QStringLiteral("联合结帐各项付款合计%1元，不等于应收金额%2元！")
                .arg(FormatGeneral(sum), FormatGeneral(RoundTo(2, p.sfje)));
    }
    return {};
}

// The spendable balance the card holds now.
double CardBalance(Tdbhouse &db, const QString &fykh) {
    return db.Scalar(QStringLiteral("select kxhje from fy_khkhb where fykh= :fykh "), {{"fykh", fykh}})
        .toDouble();
}
}  // namespace

void WritePaymentRow(Tdbhouse &db, const Payment &p) {
    // Present parts are rounded to two places; an absent part is bound as an empty QVariant rather
    // than 0, so the row keeps an unused method apart from a zero one.
    auto amount = [](const std::optional<double> &v) { return v ? QVariant(RoundTo(2, *v)) : QVariant(); };
    // Operator, date and time are stamped when the row is written, not carried on the Payment.
    db.qins.ExecSQL(
        QStringLiteral("insert into fy_sffsb(jylsh,fykh,fyxm,sffs,sfje,xsje,czkxhje,xykxhje,djjxhje,"
                       "czy,drq,sj,bz) values(:jylsh,:fykh,:fyxm,:sffs,:sfje,:xsje,:czkxhje,"
                       ":xykxhje,:djjxhje,:czy,:drq,:sj,:bz)"),
        {{"jylsh", p.jylsh},
         {"fykh", p.fykh},
         {"fyxm", p.fyxm},
         {"sffs", p.sffs},
         {"sfje", RoundTo(2, p.sfje)},
         {"xsje", amount(p.xsje)},
         {"czkxhje", amount(p.czkxhje)},
         {"xykxhje", amount(p.xykxhje)},
         {"djjxhje", amount(p.djjxhje)},
         {"czy", CurrentOperator},
         {"drq", Today()},
         {"sj", Now()},
         {"bz", p.bz}});
}

bool PaymentFromEntry(SettlementKind kind, const SettlementEntry &e, Payment *out, QString *error) {
    double due = 0;
    if (!ParseAmount(e.due, &due)) {
        *error = QStringLiteral("应收金额不是有效的金额：") + e.due;
        return false;
    }
    Payment p;
    p.method = e.method;
    // Cash and Mobile both book the whole due into xsje below; only their sffs text differs.
    p.sffs = e.method == PayMethod::Mobile ? e.mobileMethod : QString::fromUtf8(kMethodTexts[int(e.method)]);
    p.sfje = due;
    // Consumption and reversal are marked 消费, every card-side kind 充值.
    p.bz = kind == SettlementKind::Consumption || kind == SettlementKind::Reversal ? QStringLiteral("消费")
                                                                                   : QStringLiteral("充值");
    switch (e.method) {
        case PayMethod::Cash:
        case PayMethod::Mobile:
            p.xsje = due;
            break;
        case PayMethod::StoredValue:
            p.czkxhje = due;
            break;
        case PayMethod::CreditCard:
            p.xykxhje = due;
            break;
        case PayMethod::Voucher:
            p.djjxhje = due;
            break;
        case PayMethod::Combined: {
            double cash = 0, stored = 0, credit = 0, voucher = 0;
            // The first part that fails to parse stops the chain and leaves its message in error.
            if (!PartValue(e.cashPart, "现金付款", &cash, error) ||
                !PartValue(e.storedPart, "储值卡付款", &stored, error) ||
                !PartValue(e.creditPart, "信用卡付款", &credit, error) ||
                !PartValue(e.voucherPart, "代金卷付款", &voucher, error))
                return false;
            p.xsje = cash;
            p.czkxhje = stored;
            p.xykxhje = credit;
            p.djjxhje = voucher;
            break;
        }
    }
    *error = EnteredPaymentRefusal(kind, p);
    if (!error->isEmpty()) return false;
    if (Negated(kind)) NegateAmounts(p);
    *out = p;
    return true;
}

// A reversal draws its serial from the consumption sequence.
SerialKind SerialOf(SettlementKind kind) {
    switch (kind) {
        case SettlementKind::CardIssue:
            return SerialKind::CardIssue;
        case SettlementKind::StoredValueTopUp:
            return SerialKind::StoredValueTopUp;
        case SettlementKind::CountTopUp:
            return SerialKind::CountTopUp;
        case SettlementKind::Consumption:
        case SettlementKind::Reversal:
            return SerialKind::Consumption;
    }
    // Reached only for a value outside the enum's cases.
    return SerialKind::Consumption;
}

void RunSettlement(Tdbhouse &db, SettlementKind kind, Payment &payment,
                   const SettlementOperation &operation) {
    // The same refusals as at entry: a caller cannot book what the window would not take.
    Payment entered = payment;
    // The caller's payment is already negated for a reversal; negating a copy gives back the typed
    // amounts, so the same refusal rules apply.
    if (Negated(kind)) NegateAmounts(entered);
    const QString refusal = EnteredPaymentRefusal(kind, entered);
    // An empty field name, since no box here can take the focus.
    if (!refusal.isEmpty()) throw EntryError(refusal, QString());
    Transaction t(db, QStringLiteral("收费"));
    // The serial is taken inside the transaction and written into the caller's payment, so the
    // operation and the caller both see jylsh.
    payment.jylsh = NextSerial(db, SerialOf(kind));
    WritePaymentRow(db, payment);
    // The operation is optional; it runs on the same connection before commit, so if it throws
    // nothing is committed.
    if (operation) operation(db, payment);
    t.commit();
}

// ---------------------------------------------------------------------------------------------

TFormjffs::TFormjffs(SettlementKind kind, QWidget *parent) : QDialog(parent), kind_(kind) {
    SetHelpEntry(this, QStringLiteral("jffs"));
    setWindowTitle(kind == SettlementKind::Reversal ? QStringLiteral("冲正消费窗体")
                                                    : QStringLiteral("收费窗体"));
    setFixedSize(517, 431);
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(12);
    setFont(font);
    BuildTabs();
    BuildButtons();
    const bool cardSide = IsCardSide();
    // Hidden alone, the tab could still be reached with the arrow keys on the tab bar.
    PageControl1->setTabVisible(int(PayMethod::StoredValue), !cardSide);
    PageControl1->setTabEnabled(int(PayMethod::StoredValue), !cardSide);
    storedPart->setEnabled(!cardSide);
    // Its Alt+2 would otherwise reach the box in view as a typed "2".
    if (cardSide) new QShortcut(QKeySequence(Qt::ALT | Qt::Key_2), this, [] {});
    // Ctrl+Tab here, not in the frame around the counter, which takes it for its own windows.
    new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Tab), this, [this] { NextTab(1); });
    new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), this, [this] { NextTab(-1); });
    new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Backtab), this, [this] { NextTab(-1); });
    // Count top-ups open on Mobile, the other card-side kinds on Cash, consumption and reversal on
    // StoredValue.
    const PayMethod opening = kind == SettlementKind::CountTopUp ? PayMethod::Mobile
                              : cardSide                         ? PayMethod::Cash
                                                                 : PayMethod::StoredValue;
    // Set directly because currentChanged is connected only afterwards, so this first selection
    // neither refreshes the tab nor moves the focus; showEvent does the focus.
    method_ = opening;
    PageControl1->setCurrentIndex(int(opening));
    connect(PageControl1, &QTabWidget::currentChanged, this, &TFormjffs::OnTabChanged);
}

bool TFormjffs::IsCardSide() const {
    return CardSide(kind_);
}

void TFormjffs::BuildTabs() {
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    const bool consumption = !IsCardSide();
    const QString receivedText =
        kind_ == SettlementKind::CardIssue ? QStringLiteral("收款金额") : QStringLiteral("实收金额");
    QFont big(QStringLiteral("宋体"));
    big.setPixelSize(19);
    big.setBold(true);
    auto edit = [](QWidget *page, const QString &name) {
        auto *e = new QLineEdit(page);
        e->setObjectName(name);
        // Every amount box gets the signed-decimal key filter; the change box, made separately,
        // does not.
        InstallKeyFilter(e, KeyFilter::SignedDecimal);
        return e;
    };
    const char *const captions[] = {"现金付款", "储值卡", "信用卡", "代金卷", "联合结帐", nullptr};
    // Six tabs, with tabs_ indexed like PageControl1, so PayMethod(i) names both.
    for (int i = 0; i < 6; ++i) {
        const auto m = PayMethod(i);
        TabFields &f = tabs_[i];
        f.page = new QWidget;
        auto *form = new QFormLayout(f.page);
        form->setContentsMargins(60, 40, 60, 20);
        form->setVerticalSpacing(22);
        // The mobile tab keeps the dialog's 12-pixel font.
        if (m != PayMethod::Mobile) f.page->setFont(big);
        if (m == PayMethod::Mobile) {
            // zffs exists only once the Mobile tab is built; Entry, Question and RefreshTab read
            // it whatever the method.
            zffs = new QComboBox(f.page);
            zffs->setObjectName(QStringLiteral("zffs"));
            zffs->addItems({QStringLiteral("微信"), QStringLiteral("支付宝")});
            form->addRow(QStringLiteral("支付方式"), zffs);
        }
        const bool storedDue = m == PayMethod::StoredValue;
        f.dueLabel =
            new QLabel(storedDue && IsCardSide() ? QStringLiteral("应付金额") : QStringLiteral("应收金额"));
        f.due = edit(f.page, QStringLiteral("due%1").arg(i));
        // The stored-value due cannot be typed; it is filled only by SetAmountToSettle, SetDueAll
        // or RefreshTab.
        f.due->setReadOnly(storedDue);
        form->addRow(f.dueLabel, f.due);
        if (m == PayMethod::Combined) {
            // The four part boxes belong to the combined tab only, so that tab has no received or
            // change box.
            cashPart = edit(f.page, QStringLiteral("cashPart"));
            storedPart = edit(f.page, QStringLiteral("storedPart"));
            creditPart = edit(f.page, QStringLiteral("creditPart"));
            voucherPart = edit(f.page, QStringLiteral("voucherPart"));
            form->addRow(QStringLiteral("现金付款"), cashPart);
            form->addRow(QStringLiteral("储值卡付款"), storedPart);
            form->addRow(QStringLiteral("信用卡付款"), creditPart);
            form->addRow(QStringLiteral("代金卷付款"), voucherPart);
        } else {
            f.receivedLabel =
                new QLabel(m == PayMethod::Mobile ? QStringLiteral("收款金额") : receivedText, f.page);
            f.received = edit(f.page, QStringLiteral("received%1").arg(i));
            f.change = new QLineEdit(f.page);
            f.change->setObjectName(QStringLiteral("change%1").arg(i));
            form->addRow(f.receivedLabel, f.received);
            form->addRow(QStringLiteral("找零金额"), f.change);
            // A stored-value payment is exactly the amount due.
            if (storedDue && consumption) {
                form->setRowVisible(f.received, false);
                form->setRowVisible(f.change, false);
            }
            // textEdited fires only on typing, not on setText, so clearing in RefreshTab leaves
            // the change box alone.
            connect(f.received, &QLineEdit::textEdited, this, [this, m] { UpdateChange(m); });
        }
        // Enter walks the boxes in TabBoxes order and confirms after the last.
        ChainEnter(TabBoxes(m), [this] { OnConfirm(); });
        const QString caption = m != PayMethod::Mobile                 ? QString::fromUtf8(captions[i])
                                : kind_ == SettlementKind::Consumption ? QStringLiteral("微信支付宝")
                                                                       : QStringLiteral("微信或支付宝");
        // Alt+1 … Alt+6 bring a tab forward (its first box takes the focus), as Ctrl+Tab does.
        PageControl1->addTab(f.page, QStringLiteral("&%1 ").arg(i + 1) + caption);
    }
}

QList<QWidget *> TFormjffs::TabBoxes(PayMethod m) const {
    const TabFields &f = tabs_[int(m)];
    QList<QWidget *> boxes;
    if (m == PayMethod::Mobile) boxes << zffs;
    boxes << f.due;
    if (m == PayMethod::Combined) boxes << cashPart << storedPart << creditPart << voucherPart;
    // received is null on the combined tab, which never creates one.
    if (f.received) boxes << f.received;
    return boxes;
}

QWidget *TFormjffs::EntryBox(PayMethod m) const {
    const TabFields &f = tabs_[int(m)];
    if (m == PayMethod::Combined) return cashPart;
    // The consumption window's stored-value tab has no received box: the due box takes Enter.
    return f.received && !f.received->isHidden() ? f.received : f.due;
}

void TFormjffs::showEvent(QShowEvent *e) {
    QDialog::showEvent(e);
    // Focus is set after the base show; before the dialog is shown the focus would not stick.
    EntryBox(method_)->setFocus();
}

void TFormjffs::BuildButtons() {
    btnReceipt = new QPushButton(QStringLiteral("打印小票"), this);
    btnOk = new QPushButton(QStringLiteral("确定"), this);
    btnBack = new QPushButton(QStringLiteral("返回"), this);
    // The receipt button only shows for the two top-up kinds.
    btnReceipt->setVisible(kind_ == SettlementKind::StoredValueTopUp || kind_ == SettlementKind::CountTopUp);
    btnOk->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnReceipt);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnBack);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1);
    layout->addLayout(buttons);
    OnClick(btnOk, [this] { OnConfirm(); });
    connect(btnBack, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnReceipt, &QPushButton::clicked, this, &TFormjffs::OnReceipt);
}

void TFormjffs::SetMember(const QString &fykh, const QString &fyxm) {
    fykh_ = fykh;
    fyxm_ = fyxm;
}

void TFormjffs::SetAmountToSettle(double amount) {
    // Kept as text and written only to the current tab; another tab gets it when selected through
    // RefreshTab, except in the two top-up kinds.
    amountToSettle_ = FormatGeneral(amount);
    tabs_[int(method_)].due->setText(amountToSettle_);
}

void TFormjffs::SetDueAll(double amount) {
    // Unlike SetAmountToSettle, this writes every tab's due at once, which is what a top-up kind
    // relies on since RefreshTab leaves its due alone.
    for (TabFields &f : tabs_) f.due->setText(FormatGeneral(amount));
}

void TFormjffs::NextTab(int step) {
    const int count = PageControl1->count();
    for (int i = 1; i < count; ++i) {
        // The second modulo keeps a backward step non-negative: with 6 tabs at index 0, step -1
        // gives -1 % 6 = -1, then (-1 + 6) % 6 = 5.
        const int index = ((PageControl1->currentIndex() + step * i) % count + count) % count;
        // Hidden or disabled tabs are skipped; if no other tab qualifies the selection stays.
        if (PageControl1->isTabEnabled(index) && PageControl1->isTabVisible(index))
            return PageControl1->setCurrentIndex(index);
    }
}

void TFormjffs::SelectMethod(PayMethod method) {
    // Setting the current index again emits no currentChanged, so the tab is refreshed and focused
    // directly.
    if (PageControl1->currentIndex() == int(method))
        OnTabChanged(int(method));
    else
        PageControl1->setCurrentIndex(int(method));
}

void TFormjffs::OnTabChanged(int index) {
    method_ = PayMethod(index);
    RefreshTab(method_);
    EntryBox(method_)->setFocus();
}

void TFormjffs::RefreshTab(PayMethod m) {
    // A count top-up keeps everything typed when the clerk switches tabs.
    if (kind_ == SettlementKind::CountTopUp) return;
    TabFields &f = tabs_[int(m)];
    // A stored-value top-up keeps the due the clerk typed; other kinds reset it to the amount to
    // settle.
    if (kind_ != SettlementKind::StoredValueTopUp) f.due->setText(amountToSettle_);
    if (f.received) f.received->clear();
    if (f.change) f.change->clear();
    if (m == PayMethod::Combined)
        for (QLineEdit *part : {cashPart, storedPart, creditPart, voucherPart}) part->clear();
    if (m == PayMethod::Mobile && kind_ != SettlementKind::StoredValueTopUp) zffs->setCurrentIndex(0);
}

void TFormjffs::UpdateChange(PayMethod m) {
    TabFields &f = tabs_[int(m)];
    double due = 0, received = 0;
    // If either box does not parse, the change box keeps its old text; due 48 and received 50 give
    // 2, and a short payment gives a negative change.
    if (!ParseAmount(f.due->text(), &due) || !ParseAmount(f.received->text(), &received)) return;
    f.change->setText(FormatGeneral(received - due));
}

SettlementEntry TFormjffs::Entry() const {
    SettlementEntry e;
    e.method = method_;
    e.due = tabs_[int(method_)].due->text();
    // The parts are read whatever the method; PaymentFromEntry uses them only for a combined
    // payment.
    e.cashPart = cashPart->text();
    e.storedPart = storedPart->text();
    e.creditPart = creditPart->text();
    e.voucherPart = voucherPart->text();
    e.mobileMethod = zffs->currentText();
    return e;
}

QString TFormjffs::Question(const SettlementEntry &e) const {
    const QString end = e.due + QStringLiteral("元吗？");
    if (e.method == PayMethod::Mobile) {
        switch (kind_) {
            case SettlementKind::CardIssue:
                return QStringLiteral("您确定要采用：") + e.mobileMethod + "支付" + end;
            case SettlementKind::StoredValueTopUp:
                return QStringLiteral("您确定要采用") + e.mobileMethod + QStringLiteral("收费方式收:") + end;
            case SettlementKind::CountTopUp:
                return QStringLiteral("您确定要采用：") + e.mobileMethod + QStringLiteral("收费：") + end;
            case SettlementKind::Consumption:
            case SettlementKind::Reversal:
                return QStringLiteral("您确定要采用") + e.mobileMethod + QStringLiteral("收费方式收费：") +
                       end;
        }
    }
    const bool reversal = kind_ == SettlementKind::Reversal;
    QString name = QString::fromUtf8(kMethodTexts[int(e.method)]);
    // A reversal by voucher reads 代金卷卡 in the question.
    if (reversal && e.method == PayMethod::Voucher) name += QStringLiteral("卡");
    return QStringLiteral("您确定要采用") + name +
           (reversal ? QStringLiteral("收费方式冲正：") : QStringLiteral("收费方式收费：")) + end;
}

void TFormjffs::OnConfirm() {
    if (confirmed_) return;  // a second press while the first settlement closes the window
    const SettlementEntry entry = Entry();
    if (method_ == PayMethod::Mobile && entry.mobileMethod.isEmpty())
        Refuse(zffs, QStringLiteral("支付方式不能为空！"));
    Payment payment;
    QString error;
    if (!PaymentFromEntry(kind_, entry, &payment, &error)) Refuse(nullptr, error);
    payment.fykh = fykh_;
    payment.fyxm = fyxm_;
    // The check sees the member filled in and, for a reversal, amounts already negated.
    if (check_) check_(payment);
    if (!AskYesNo(Question(entry))) return;
    // The right is checked after the question, just before booking.
    RequireRightOf(this);  // the operator, or a right, may have changed while the window was open
    // Only the window's boxes change; payment was built from them before.
    FillEmptyReceived();
    // If booking throws, confirmed_ stays false and the window stays open for another try.
    RunSettlement(*dbhouse, kind_, payment, operation_);
    payment_ = payment;
    confirmed_ = true;
    // The payment is stored: a failure after it (reading or printing the voucher) must not keep
    // the window open over a settled sale.
    try {
        AfterCommit(payment_);
    } catch (const std::exception &e) {
        // A DbError shows its user text; any other exception shows what().
        const auto *db = dynamic_cast<const DbError *>(&e);
        ShowMessage(QStringLiteral("收费已保存，但小票未能打印：") +
                    (db ? db->UserText() : QString::fromUtf8(e.what())));
    }
    // The window closes even when the after-commit step failed, because the payment is already
    // stored.
    accept();
}

void TFormjffs::FillEmptyReceived() {
    const TabFields &f = tabs_[int(method_)];
    if (f.received && f.received->text().isEmpty()) f.received->setText(QStringLiteral("0"));
    if (method_ == PayMethod::Combined)
        for (QLineEdit *part : {cashPart, storedPart, creditPart, voucherPart})
            if (part->text().isEmpty()) part->setText(QStringLiteral("0"));
}

void TFormjffs::AfterCommit(const Payment &payment) {
    if (afterCommit_) afterCommit_(payment);
}

void TFormjffs::OnReceipt() {
    for (const TabFields &f : tabs_)
        if (f.received && f.received->text().isEmpty()) f.received->setText(f.due->text());
    const TabFields &cash = tabs_[int(PayMethod::Cash)];
    for (QLineEdit *part : {cashPart, storedPart, creditPart, voucherPart})
        if (part->text().isEmpty()) part->setText(QStringLiteral("0"));
    double received = 0;
    // The voucher always reads the cash tab, whatever tab is current; if its text does not parse,
    // nothing is previewed.
    if (!ParseAmount(cash.received->text(), &received)) {
        ShowMessage(QStringLiteral("实收金额不是有效的金额：") + cash.received->text());
        return;
    }
    TopUpVoucher v;
    // A serial of this kind is taken here, before any payment is booked.
    v.czpzh = NextSerial(*dbhouse, SerialOf(kind_));
    v.khkh = fykh_;
    v.khmc = fyxm_;
    v.czrq = Today().toString(QStringLiteral("yyyy-MM-dd"));
    if (method_ == PayMethod::Cash)
        v.bccz = receipt_.topUpAmount.isEmpty() ? cash.received->text() : receipt_.topUpAmount;
    // Printed before the confirmation: the balance the card will hold once it goes through.
    const double balance = CardBalance(*dbhouse, fykh_);
    v.yye = FormatGeneral(RoundTo(2, balance));
    // Before and after balances: a card holding 100 with 50 to be credited prints 100 and 150.
    v.xye = FormatGeneral(RoundTo(2, balance + receipt_.credited));
    v.dx = AmountInWords(v.xye);
    // Count lines appear only when counts are bought; the total is the counts before plus those
    // bought.
    if (receipt_.countsBought != 0) {
        v.qcs = QStringLiteral("本次充可用次数：") + FormatGeneral(receipt_.countsBought);
        v.qcs2 =
            QStringLiteral("现总可用次数：") + FormatGeneral(receipt_.countsBefore + receipt_.countsBought);
    }
    PreviewVoucher(TopUpVoucherLayout(v));
}
