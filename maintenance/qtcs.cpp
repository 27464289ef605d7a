#include "maintenance/qtcs.h"

#include <cmath>

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "core/Global.h"
#include "core/convert.h"
#include "data/dbware.h"
#include "data/schema.h"
#include "ui/entry.h"
#include "ui/keyfilters.h"
#include "ui/messages.h"

namespace {
const QString kOperation = QStringLiteral("其它参数设置");

double Number(const QString &text, const QString &caption, const QString &field) {
    return EntryNumber(text, caption, field, NumberSign::Unsigned);
}

// Every update sets the one row; a file without it gets the built-in row first.
void UpdateParameters(Tdbhouse &db, const QString &assignments, const Params &params) {
    Transaction t(db, kOperation);
    InsertParameterRow(db);
    db.Exec(QStringLiteral("update fy_qtcsb set ") + assignments, params);
    t.commit();
    LoadShopParams(db);
}

QLineEdit *NumberBox(QWidget *parent) {
    auto *e = new QLineEdit(parent);
    InstallKeyFilter(e, KeyFilter::UnsignedDecimalEsc);
    e->setMaxLength(12);
    return e;
}
}  // namespace

void LoadShopParams(Tdbhouse &db) {
    TQuery &q = db.qcx;
    q.Open(QStringLiteral("select * from fy_qtcsb "));
    ShopParams = TShopParams();
    if (!q.IsEmpty()) {
        ShopParams.dleft = q.AsInteger(QStringLiteral("dleft"));
        ShopParams.dyfs = q.AsInteger(QStringLiteral("dyfs"));
        ShopParams.strgsmc = q.AsString(QStringLiteral("strgsmc"));
        ShopParams.strgsdz = q.AsString(QStringLiteral("strgsdz"));
        ShopParams.strgsdh = q.AsString(QStringLiteral("strgsdh"));
        ShopParams.strqtxx = q.AsString(QStringLiteral("strqtxx"));
        ShopParams.dyetx = q.AsFloat(QStringLiteral("dyetx"));
        ShopParams.dxhjezjf = q.AsFloat(QStringLiteral("dxhjezjf"));
        ShopParams.strkz = q.AsString(QStringLiteral("strkz"));
    }
    q.Close();
    if (!Global) return;
    Global->strjfz = FormatGeneral(ShopParams.dxhjezjf);
    Global->stryjezjf = ShopParams.strkz == QStringLiteral("是") ? QStringLiteral("1") : QStringLiteral("0");
}

void SaveReminderAmount(Tdbhouse &db, const QString &dyetx) {
    RequireText(dyetx, QStringLiteral("会员提醒金额不能为空！"), QStringLiteral("dyetx"));
    const double amount = Number(dyetx, QStringLiteral("会员提醒金额"), QStringLiteral("dyetx"));
    UpdateParameters(db, QStringLiteral("dyetx= :dyetx "), {{"dyetx", Cents(amount)}});
}

void SavePointsRate(Tdbhouse &db, const QString &dxhjezjf) {
    RequireText(dxhjezjf, QStringLiteral("信息不能为空！"), QStringLiteral("dxhjezjf"));
    const double rate = Number(dxhjezjf, QStringLiteral("每消费金额"), QStringLiteral("dxhjezjf"));
    if (rate == 0) throw EntryError(QStringLiteral("不能设置为零"), QStringLiteral("dxhjezjf"));
    // The settlement takes the rate as a whole number: 12.5 would stop every later sale.
    if (rate != std::trunc(rate) || rate > 1e9)
        throw EntryError(QStringLiteral("每消费金额必须为整数！"), QStringLiteral("dxhjezjf"));
    UpdateParameters(db, QStringLiteral("dxhjezjf= :dxhjezjf "), {{"dxhjezjf", rate}});
}

void SaveReceiptSettings(Tdbhouse &db, const ReceiptSettings &r) {
    for (const QString *text : {&r.dleft, &r.strgsmc, &r.strgsdz, &r.strgsdh, &r.strqtxx})
        if (text->trimmed().isEmpty()) throw EntryError(QStringLiteral("信息录入不全,不能保存！"), QString());
    const auto whole = [](const QString &text, const QString &caption, const QString &field) {
        const double v = EntryNumber(text, caption, field, NumberSign::Unsigned, -1);
        if (v < 0 || v != std::trunc(v) || v > 10000)
            throw EntryError(caption + QStringLiteral("必须是整数！"), field);
        return int(v);
    };
    const int margin = whole(r.dleft, QStringLiteral("打印左边距"), QStringLiteral("dleft"));
    const int copies = whole(r.dyfs, QStringLiteral("打印份数"), QStringLiteral("dyfs"));
    UpdateParameters(db,
                     QStringLiteral("dleft= :dleft,strgsmc= :strgsmc,strgsdz= :strgsdz,strgsdh= :strgsdh,"
                                    "strqtxx= :strqtxx,dyfs= :dyfs "),
                     {{"dleft", margin},
                      {"strgsmc", r.strgsmc},
                      {"strgsdz", r.strgsdz},
                      {"strgsdh", r.strgsdh},
                      {"strqtxx", r.strqtxx},
                      {"dyfs", copies}});
}

void SaveSmsPort(const QString &icom) {
    RequireText(icom, QStringLiteral("串口不能为空！"), QStringLiteral("icom"));
    if (!SettingsValueAllowed(icom))
        throw EntryError(QStringLiteral("串口不能含有换行或控制字符！"), QStringLiteral("icom"));
    Global->icom = icom.trimmed();
    Global->Save();
}

void SaveBackupsKept(const QString &count) {
    const double n = EntryNumber(count, QStringLiteral("自动备份保留份数"), QStringLiteral("strbakfs"),
                                 NumberSign::Unsigned, -1);
    if (n < 1 || n > 1000 || n != std::trunc(n))
        throw EntryError(QStringLiteral("自动备份保留份数必须是1到1000的整数！"), QStringLiteral("strbakfs"));
    Global->strbakfs = QString::number(int(n));
    Global->Save();
}

void SaveVoucherPaper(const QString &paper) {
    if (!QStringList{QStringLiteral("B5"), QStringLiteral("80"), QStringLiteral("58")}.contains(paper))
        throw EntryError(QStringLiteral("请选择凭证纸张！"), QStringLiteral("voucherpaper"));
    Global->voucherpaper = paper;
    Global->Save();
}

// ---------------------------------------------------------------------------------------------

TFormqtcs::TFormqtcs(QWidget *parent) : QWidget(parent) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("其它参数设置"));
    auto *layout = new QVBoxLayout(this);

    auto *tabs = new QTabWidget(this);
    const auto tab = [&](const QString &title, const QString &before, QLineEdit *&box, const QString &after,
                         QPushButton *&save) {
        auto *page = new QWidget(tabs);
        auto *row = new QHBoxLayout(page);
        box = NumberBox(page);
        save = DialogButton(QStringLiteral("保存"), page);
        row->addWidget(new QLabel(before, page));
        row->addWidget(box);
        row->addWidget(new QLabel(after, page));
        row->addWidget(save);
        row->addStretch();
        tabs->addTab(page, title);
    };
    tab(QStringLiteral("提醒设置"), QStringLiteral("会员余额少于"), edReminder, QStringLiteral("元提醒"),
        btnSaveReminder);
    tab(QStringLiteral("积分设置"), QStringLiteral("每消费"), edPointsRate, QStringLiteral("元积1分"),
        btnSavePoints);
    layout->addWidget(tabs);

    auto *receipt = new QGroupBox(QStringLiteral("打印小票设置"), this);
    auto *form = new QFormLayout(receipt);
    cbPaper = new QComboBox(receipt);
    cbPaper->addItem(QStringLiteral("B5纸（左侧窄条）"), QStringLiteral("B5"));
    cbPaper->addItem(QStringLiteral("80毫米卷纸"), QStringLiteral("80"));
    cbPaper->addItem(QStringLiteral("58毫米卷纸"), QStringLiteral("58"));
    edMargin = NumberBox(receipt);
    edName = new QLineEdit(receipt);
    edName->setMaxLength(100);
    edAddress = new QLineEdit(receipt);
    edAddress->setMaxLength(200);
    edPhone = new QLineEdit(receipt);
    edPhone->setMaxLength(50);
    edOther = new QLineEdit(receipt);
    edOther->setMaxLength(200);
    edCopies = NumberBox(receipt);
    form->addRow(QStringLiteral("凭证纸张（本机）："), cbPaper);
    form->addRow(QStringLiteral("打印左边距："), edMargin);
    form->addRow(QStringLiteral("公司名称："), edName);
    form->addRow(QStringLiteral("公司地址："), edAddress);
    form->addRow(QStringLiteral("公司电话："), edPhone);
    form->addRow(QStringLiteral("其它需填信息："), edOther);
    form->addRow(QStringLiteral("打印份数："), edCopies);
    btnSaveReceipt = DialogButton(QStringLiteral("保存"), receipt);
    form->addRow(QString(), btnSaveReceipt);
    layout->addWidget(receipt);

    auto *sms = new QGroupBox(QStringLiteral("发短信的参数设置"), this);
    auto *smsForm = new QFormLayout(sms);
    cbSms = new QCheckBox(QStringLiteral("启用发短信功能"), sms);
    smsForm->addRow(cbSms);
    edPort = new QLineEdit(sms);
    edPort->setMaxLength(100);
    btnSavePort = DialogButton(QStringLiteral("保存"), sms);
    auto *portRow = new QHBoxLayout;
    portRow->addWidget(edPort);
    portRow->addWidget(btnSavePort);
    smsForm->addRow(QStringLiteral("串口设置"), portRow);
    smsForm->addRow(QString(), new QLabel(QStringLiteral("注：0为红外接口，1,2,3,...为串口，也可填设备路径，"
                                                         "如 /dev/ttyUSB0（下次启动时生效）"),
                                          sms));
    edSignature = new QLineEdit(sms);
    edSignature->setMaxLength(60);
    btnSaveSignature = DialogButton(QStringLiteral("保存"), sms);
    auto *signatureRow = new QHBoxLayout;
    signatureRow->addWidget(edSignature);
    signatureRow->addWidget(btnSaveSignature);
    smsForm->addRow(QStringLiteral("短信广告："), signatureRow);
    layout->addWidget(sms);

    auto *backups = new QGroupBox(QStringLiteral("自动备份"), this);
    auto *backupRow = new QHBoxLayout(backups);
    edBackupsKept = NumberBox(backups);
    edBackupsKept->setMaxLength(4);
    btnSaveBackups = DialogButton(QStringLiteral("保存"), backups);
    backupRow->addWidget(new QLabel(QStringLiteral("退出时的自动备份保留最近"), backups));
    backupRow->addWidget(edBackupsKept);
    backupRow->addWidget(new QLabel(QStringLiteral("份（另保留近一年每月一份）"), backups));
    backupRow->addWidget(btnSaveBackups);
    backupRow->addStretch();
    layout->addWidget(backups);

    btnBack = DialogButton(QStringLiteral("返回"), this);
    layout->addLayout(ButtonRow({btnBack}));

    const QHash<QString, QWidget *> boxes{{"dyetx", edReminder}, {"dxhjezjf", edPointsRate},
                                          {"dleft", edMargin},   {"dyfs", edCopies},
                                          {"icom", edPort},      {"strbakfs", edBackupsKept}};
    const auto save = [boxes](QPushButton *button, std::function<void()> operation, const QString &done) {
        connect(button, &QPushButton::clicked, button, [boxes, operation, done] {
            if (RunEntry(operation, boxes)) ShowHint(done);
        });
    };
    save(
        btnSaveReminder, [this] { SaveReminderAmount(*dbhouse, edReminder->text()); },
        QStringLiteral("设置成功！"));
    save(
        btnSavePoints, [this] { SavePointsRate(*dbhouse, edPointsRate->text()); },
        QStringLiteral("设置成功！"));
    save(
        btnSaveReceipt,
        [this] {
            SaveReceiptSettings(*dbhouse, {edMargin->text(), edName->text(), edAddress->text(),
                                           edPhone->text(), edOther->text(), edCopies->text()});
            SaveVoucherPaper(cbPaper->currentData().toString());
        },
        QStringLiteral("保存成功！"));
    save(
        btnSavePort, [this] { SaveSmsPort(edPort->text()); }, QStringLiteral("设置成功！"));
    save(
        btnSaveSignature,
        [this] {
            if (!SettingsValueAllowed(edSignature->text()))
                throw EntryError(QStringLiteral("短信广告不能含有换行或控制字符！"), edSignature);
            Global->strdxgg = edSignature->text();
            Global->Save();
        },
        QStringLiteral("设置成功！"));
    save(
        btnSaveBackups, [this] { SaveBackupsKept(edBackupsKept->text()); }, QStringLiteral("设置成功！"));
    connect(btnBack, &QPushButton::clicked, this, &QWidget::close);
    ChainEnter({edBackupsKept}, [this] { btnSaveBackups->click(); });
    ChainEnter({edReminder}, [this] { btnSaveReminder->click(); });
    ChainEnter({edPointsRate}, [this] { btnSavePoints->click(); });
    const QList<QWidget *> receiptBoxes{cbPaper, edMargin, edName, edAddress, edPhone, edOther, edCopies};
    ChainEnter(receiptBoxes, [this] { btnSaveReceipt->click(); });
    // Tab follows the boxes as Enter does.
    for (int i = 1; i < receiptBoxes.size(); ++i) setTabOrder(receiptBoxes[i - 1], receiptBoxes[i]);
    ChainEnter({edPort}, [this] { btnSavePort->click(); });
    ChainEnter({edSignature}, [this] { btnSaveSignature->click(); });
    connect(tabs, &QTabWidget::currentChanged, this,
            [this](int page) { (page == 0 ? edReminder : edPointsRate)->setFocus(); });
    Fill();
    connect(cbSms, &QCheckBox::toggled, this, [](bool on) {
        Global->strfdxr = on ? QStringLiteral("Y") : QStringLiteral("N");
        Global->Save();
    });
    edReminder->setFocus();
}

void TFormqtcs::Fill() {
    LoadShopParams(*dbhouse);
    edReminder->setText(FormatGeneral(ShopParams.dyetx));
    edPointsRate->setText(FormatGeneral(ShopParams.dxhjezjf));
    edMargin->setText(QString::number(ShopParams.dleft));
    edName->setText(ShopParams.strgsmc);
    edAddress->setText(ShopParams.strgsdz);
    edPhone->setText(ShopParams.strgsdh);
    edOther->setText(ShopParams.strqtxx);
    edCopies->setText(QString::number(ShopParams.dyfs));
    cbPaper->setCurrentIndex(std::max(0, cbPaper->findData(Global->voucherpaper)));
    cbSms->setChecked(Global->strfdxr == QLatin1String("Y"));
    edPort->setText(Global->icom);
    edSignature->setText(Global->strdxgg);
    edBackupsKept->setText(Global->strbakfs);
}
