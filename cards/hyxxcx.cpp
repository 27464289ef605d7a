#include "cards/hyxxcx.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

#include "core/convert.h"
#include "data/dbware.h"

TFormhyxxcx::TFormhyxxcx(const TQuery &member, QWidget *parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("会员信息查询"));
    auto *form = new QFormLayout(this);
    const auto text = [&member](const char *field) { return member.AsString(QLatin1String(field)); };
    const auto number = [&member](const char *field) {
        return FormatGeneral(member.AsFloat(QLatin1String(field)));
    };
    const QList<std::pair<QString, QString>> rows = {
        {QStringLiteral("会员卡号："), text("fykh")},    {QStringLiteral("会员姓名："), text("fyxm")},
        {QStringLiteral("优惠方式："), text("yhfs")},    {QStringLiteral("会员等级："), text("fydj")},
        {QStringLiteral("会员积分："), number("fyjf")},  {QStringLiteral("累计消费："), number("ljxhje")},
        {QStringLiteral("余    额："), number("kxhje")}, {QStringLiteral("备    注："), text("bzsm")},
    };
    for (const auto &[caption, value] : rows) {
        auto *edit = new QLineEdit(value, this);
        edit->setReadOnly(true);
        form->addRow(caption, edit);
    }
    btnBack = new QPushButton(QStringLiteral("返回"), this);
    connect(btnBack, &QPushButton::clicked, this, &QDialog::accept);
    form->addRow(btnBack);
}
