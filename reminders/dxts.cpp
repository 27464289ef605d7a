#include "reminders/dxts.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "core/Global.h"
#include "ui/entry.h"

namespace {
constexpr int kMaxLength = 600;
constexpr int kAllRows = 90000;
}  // namespace

TFormdxts::TFormdxts(QWidget *parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("输入短信内容"));
    resize(420, 320);
    auto *layout = new QVBoxLayout(this);
    lbRecipient = new QLabel(this);
    layout->addWidget(lbRecipient);
    layout->addWidget(new QLabel(QStringLiteral("输入发送短信内容："), this));
    Memo1 = new QPlainTextEdit(this);
    if (Global) Memo1->setPlainText(Global->strdxnr);
    connect(Memo1, &QPlainTextEdit::textChanged, this, [this] {
        const QString t = Memo1->toPlainText();
        if (t.size() > kMaxLength) Memo1->setPlainText(t.left(kMaxLength));
    });
    layout->addWidget(Memo1);

    gbCount = new QGroupBox(this);
    auto *row = new QHBoxLayout(gbCount);
    rbFirst = new QRadioButton(QStringLiteral("选择前"), gbCount);
    rbFirst->setChecked(true);
    edCount = new QLineEdit(gbCount);
    edCount->setValidator(new QIntValidator(0, 99999, edCount));
    edCount->setMaximumWidth(60);
    rbAll = new QRadioButton(QStringLiteral("发送全部"), gbCount);
    row->addWidget(rbFirst);
    row->addWidget(edCount);
    row->addWidget(new QLabel(QStringLiteral("位发送"), gbCount));
    row->addWidget(rbAll);
    row->addStretch();
    connect(rbFirst, &QRadioButton::toggled, edCount, &QWidget::setEnabled);
    gbCount->hide();
    layout->addWidget(gbCount);

    btnOk = new QPushButton(QStringLiteral("确定"), this);
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    layout->addLayout(ButtonRow({btnOk, btnCancel}));
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFormdxts::SetRecipient(const QString &phone, const QString &name) {
    lbRecipient->setText(QStringLiteral("要发送给:") + phone + QStringLiteral(";") + name);
}

void TFormdxts::SetBatch() {
    gbCount->show();
}

QString TFormdxts::Text() const {
    return Memo1->toPlainText();
}

int TFormdxts::Count() const {
    if (rbAll->isChecked()) return kAllRows;
    const int n = edCount->text().toInt();
    return edCount->text().isEmpty() ? 1 : n;
}
