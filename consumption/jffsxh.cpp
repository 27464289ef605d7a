#include "consumption/jffsxh.h"

#include "ui/messages.h"

TFormjffsxh::TFormjffsxh(QWidget *parent) : TFormjffs(SettlementKind::Consumption, parent) {}

void TFormjffsxh::AfterCommit(const Payment &payment) {
    const bool print = AskYesNo(QStringLiteral("消费成功，您确定要打印消费单吗？"));
    if (print && printVoucher_) printVoucher_(payment);
    TFormjffs::AfterCommit(payment);
}
