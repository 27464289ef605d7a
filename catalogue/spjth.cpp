#include "catalogue/spjth.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "core/Global.h"
#include "core/clock.h"
#include "core/convert.h"
#include "core/pinyin.h"
#include "ui/entry.h"
#include "ui/keyfilters.h"

namespace {
double BookedQuantity(const QString &text) {
    const QString field = QStringLiteral("quantity");
    RequireText(text, QStringLiteral("数量不能为空！"), field);
    return EntryNumber(text, QStringLiteral("数量"), field, NumberSign::Unsigned);
}
}  // namespace

StockBooking BookStock(Tdbhouse &db, const StockBookingInput &in) {
    const double quantity = BookedQuantity(in.quantity);
    const bool purchase = in.move == StockMove::Purchase;
    const StockProduct &p = in.product;
    StockBooking booked;
    booked.jhsl = purchase ? quantity : -quantity;
    booked.jhje = RoundTo(2, booked.jhsl * p.jhdj);

    Transaction t(db, purchase ? QStringLiteral("商品进货") : QStringLiteral("商品退货"));
    db.Exec(
        purchase
            ? QStringLiteral("update fy_spmcszb set spsl=round(spsl+ :t0,3),bzsm= :bzsm where spmc= :spmc ")
            : QStringLiteral("update fy_spmcszb set spsl=round(spsl- :t0,3),bzsm= :bzsm where spmc= :spmc "),
        {{"t0", quantity}, {"bzsm", in.remark}, {"spmc", p.spmc}});
    db.Exec(QStringLiteral("insert into fy_jhb(spmc,dw,jhdj,xsdj,jhsl,jhje,sslb,czy,bz,jhrq,pyzjh) "
                           "values(:spmc,:dw,:jhdj,:xsdj,:jhsl,:jhje,:sslb,:czy,:bz,:jhrq,:pyzjh)"),
            {{"spmc", p.spmc},
             {"dw", p.spdw},
             {"jhdj", p.jhdj},
             {"xsdj", p.xsdj},
             {"jhsl", booked.jhsl},
             {"jhje", booked.jhje},
             {"sslb", p.sslb},
             {"czy", CurrentOperator},
             {"bz", in.remark},
             {"jhrq", Today()},
             {"pyzjh", PinyinInitials(p.spmc)}});
    t.commit();
    return booked;
}

TFormspjth::TFormspjth(const StockProduct &product, const QString &remark, QWidget *parent)
    : QDialog(parent), product_(product) {
    setObjectName(QStringLiteral("Formspjth"));
    setWindowTitle(QStringLiteral("商品进退货"));
    rbPurchase = new QRadioButton(QStringLiteral("产品进货"), this);
    rbReturn = new QRadioButton(QStringLiteral("产品退货"), this);
    auto *choice = new QButtonGroup(this);
    choice->addButton(rbPurchase);
    choice->addButton(rbReturn);
    rbPurchase->setChecked(true);
    cpmc = new QLineEdit(product.spmc, this);
    cpdw = new QLineEdit(product.spdw, this);
    for (QLineEdit *e : {cpmc, cpdw}) e->setReadOnly(true);
    quantityLabel = new QLabel(QStringLiteral("进货数量"), this);
    quantity = new QLineEdit(this);
    quantity->setObjectName(QStringLiteral("quantity"));
    InstallKeyFilter(quantity, KeyFilter::UnsignedDecimalEsc);
    bzsm = new QLineEdit(remark, this);
    btnOk = DialogButton(QStringLiteral("确定"), this);
    btnBack = DialogButton(QStringLiteral("返回"), this);

    auto *grid = new QGridLayout(this);
    auto *moves = new QHBoxLayout;
    moves->addWidget(rbPurchase);
    moves->addWidget(rbReturn);
    moves->addStretch();
    grid->addLayout(moves, 0, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("产品名称"), this), 1, 0);
    grid->addWidget(cpmc, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("产品单位"), this), 2, 0);
    grid->addWidget(cpdw, 2, 1);
    grid->addWidget(quantityLabel, 3, 0);
    grid->addWidget(quantity, 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("备注说明"), this), 4, 0);
    grid->addWidget(bzsm, 4, 1);
    grid->addLayout(ButtonRow({btnOk, btnBack}), 5, 0, 1, 2);
    setMinimumWidth(360);

    connect(rbReturn, &QRadioButton::toggled, this, [this](bool back) {
        quantityLabel->setText(back ? QStringLiteral("退货数量") : QStringLiteral("进货数量"));
    });
    ChainEnter({cpmc, cpdw, quantity, bzsm}, [this] { Book(); });
    OnClick(btnOk, [this] { Book(); });
    connect(btnBack, &QPushButton::clicked, this, &QDialog::reject);
    quantity->setFocus();
}

void TFormspjth::Book() {
    const StockBookingInput in = {product_, rbReturn->isChecked() ? StockMove::Return : StockMove::Purchase,
                                  quantity->text(), bzsm->text()};
    if (RunEntry([&] { BookStock(*dbhouse, in); }, {{QStringLiteral("quantity"), quantity}})) accept();
}
