#include "cards/xzyfzl.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/convert.h"
#include "data/dbware.h"
#include "settlement/membercard.h"
#include "ui/entry.h"
#include "ui/keyfilters.h"
#include "ui/messages.h"

namespace {
const QString kDeposit = QStringLiteral("存款优惠");
const QString kConversion = QStringLiteral("消费金额转现金");
}  // namespace

bool SchemeRowFrom(const SchemeInput &in, SchemeRow *row) {
    SchemeRow r;
    if (!ParseAmount(in.factor, &r.ckyhl) || !ParseAmount(in.threshold, &r.ljxhje) ||
        !ParseAmount(in.amount, &r.zhje))
        return false;
    if (in.kind == kConversion) {
        r.yhzl = kConversion;
        r.yhsm = QStringLiteral("累计消费 ") + in.threshold + QStringLiteral("转换金额") + in.amount;
    } else {
        r.yhzl = r.ckyhl == 1 ? QStringLiteral("无优惠") : kDeposit;
        r.yhsm = QStringLiteral("可消费金额=所付金额X") + in.factor;
    }
    *row = r;
    return true;
}

void SaveScheme(Tdbhouse &db, const QString &yhmc, const SchemeRow &r) {
    const Params params = {{"yhzl", r.yhzl}, {"ckyhl", r.ckyhl}, {"ljxhje", r.ljxhje},
                           {"zhje", r.zhje}, {"yhsm", r.yhsm},   {"yhmc", yhmc}};
    db.qcx.Open(QStringLiteral("select count(*) as expr1001 from fy_yhfsszb where yhmc= :yhmc"),
                {{"yhmc", yhmc}});
    if (db.qcx.AsInteger(QStringLiteral("expr1001")) > 0)
        db.qup.ExecSQL(
            QStringLiteral("update  fy_yhfsszb set yhzl= :yhzl,ckyhl= :ckyhl,ljxhje= :ljxhje,zhje= :zhje,"
                           "yhsm= :yhsm where yhmc= :yhmc"),
            params);
    else
        db.qup.ExecSQL(QStringLiteral("insert into fy_yhfsszb(yhmc,yhzl,ckyhl,ljxhje,zhje,yhsm) "
                                      "values(:yhmc,:yhzl,:ckyhl,:ljxhje,:zhje,:yhsm )"),
                       params);
}

TFormxzyfzl::TFormxzyfzl(QWidget *parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("优惠信息"));
    auto number = [this](const char *name, const char *initial) {
        auto *e = new QLineEdit(QString::fromUtf8(initial), this);
        e->setObjectName(QString::fromUtf8(name));
        InstallKeyFilter(e, KeyFilter::UnsignedDecimalEsc);
        return e;
    };
    yhmc = new QLineEdit(this);
    yhzl = new QComboBox(this);
    yhzl->setEditable(true);  // can be typed into, so the kind is checked on save
    yhzl->addItems({kDeposit, kConversion});
    ckyhl = number("ckyhl", "1");
    ljxhje = number("ljxhje", "0");
    zhje = number("zhje", "0");
    btnSave = DialogButton(QStringLiteral("保存"), this);
    btnBack = DialogButton(QStringLiteral("返回"), this);

    auto row = [](QWidget *parent, const QList<QWidget *> &widgets) {
        auto *h = new QHBoxLayout(parent);
        h->setContentsMargins(0, 0, 0, 0);
        for (QWidget *w : widgets) h->addWidget(w);
        h->addStretch();
        return h;
    };
    depositPanel = new QWidget(this);
    row(depositPanel, {new QLabel(QStringLiteral("可消费金额=存款金额X")), ckyhl,
                       new QLabel(QStringLiteral("0.5表示打5折"))});
    conversionPanel = new QWidget(this);
    row(conversionPanel,
        {new QLabel(QStringLiteral("累计消费")), ljxhje, new QLabel(QStringLiteral("元转换金额")), zhje});

    auto *layout = new QVBoxLayout(this);
    auto *name = new QHBoxLayout;
    name->addWidget(new QLabel(QStringLiteral("优惠名称")));
    name->addWidget(yhmc);
    name->addWidget(new QLabel(QStringLiteral("(修改时此内容不能修改)")));
    layout->addLayout(name);
    auto *kind = new QHBoxLayout;
    kind->addWidget(new QLabel(QStringLiteral("优惠种类")));
    kind->addWidget(yhzl, 1);
    layout->addLayout(kind);
    layout->addWidget(depositPanel);
    layout->addWidget(conversionPanel);
    layout->addLayout(ButtonRow({btnSave, btnBack}));

    connect(yhzl, &QComboBox::currentTextChanged, this, &TFormxzyfzl::ShowPanel);
    // The panel not in view is hidden, so Enter passes its boxes over.
    ChainEnter({yhmc, yhzl, ckyhl, ljxhje, zhje}, [this] { OnSave(); });
    OnClick(btnSave, [this] { OnSave(); });
    connect(btnBack, &QPushButton::clicked, this, &QDialog::reject);
    ShowPanel();
}

void TFormxzyfzl::showEvent(QShowEvent *e) {
    ShowPanel();
    QDialog::showEvent(e);
}

bool TFormxzyfzl::IsDeposit() const {
    return yhzl->currentText() == kDeposit;
}

void TFormxzyfzl::ShowPanel() {
    depositPanel->setVisible(IsDeposit());
    conversionPanel->setVisible(yhzl->currentText() == kConversion);
}

void TFormxzyfzl::Fill(const QString &name, const QString &kind, double factor, double threshold,
                       double amount) {
    yhmc->setText(name);
    const bool conversion = kind == kConversion;
    yhzl->setCurrentText(conversion ? kConversion : kDeposit);
    ckyhl->setText(conversion ? QStringLiteral("1") : FormatGeneral(factor));
    ljxhje->setText(conversion ? FormatGeneral(threshold) : QStringLiteral("0"));
    zhje->setText(conversion ? FormatGeneral(amount) : QStringLiteral("0"));
}

void TFormxzyfzl::Check() {
    const QString kind = yhzl->currentText();
    if (kind != kDeposit && kind != kConversion) Refuse(yhzl, QStringLiteral("优惠种类不对或来能为空！"));
    if (IsBlank(yhmc->text())) Refuse(yhmc, QStringLiteral("优惠名称不能为空！"));
    if (IsReservedScheme(yhmc->text())) Refuse(yhmc, ReservedMessage());
    if (kind == kDeposit) {
        if (IsBlank(ckyhl->text())) Refuse(ckyhl, QStringLiteral("存款比例不能为空！"));
        ReadNumber(ckyhl, QStringLiteral("存款比例"), NumberSign::Unsigned);
        return;
    }
    if (IsBlank(ljxhje->text())) Refuse(ljxhje, QStringLiteral("累计消费不能为空！"));
    if (ReadNumber(ljxhje, QStringLiteral("累计消费"), NumberSign::Unsigned) == 0)
        Refuse(ljxhje, QStringLiteral("累计消费不能设置为零"));
    if (IsBlank(zhje->text())) Refuse(zhje, QStringLiteral("转换金额不能为空！"));
    ReadNumber(zhje, QStringLiteral("转换金额"), NumberSign::Unsigned);
}

void TFormxzyfzl::OnSave() {
    Check();
    if (IsDeposit()) {
        ljxhje->setText(QStringLiteral("0"));
        zhje->setText(QStringLiteral("0"));
    } else {
        ckyhl->setText(QStringLiteral("1"));
    }
    SchemeRow row;
    SchemeRowFrom({yhmc->text(), yhzl->currentText(), ckyhl->text(), ljxhje->text(), zhje->text()}, &row);
    SaveScheme(*dbhouse, yhmc->text(), row);
    yhmc->clear();
    ckyhl->setText(QStringLiteral("1"));
    ljxhje->setText(QStringLiteral("0"));
    zhje->setText(QStringLiteral("0"));
    emit saved();
}
