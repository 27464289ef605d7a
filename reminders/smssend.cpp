#include "reminders/smssend.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/Global.h"
#include "reminders/dxts.h"
#include "ui/messages.h"

bool SmsDeviceReady() {
    if (SmsAvailable()) return true;
    ShowMessage(QStringLiteral("发短信设备没有正确连接，请先检查设备,退出软件再进入！"));
    return false;
}

SmsOutcome SendSmsToMembers(const QList<SmsRecipient> &rows, const QString &text, int limit,
                            const SmsSender &send, const std::function<bool(int)> &progress) {
    SmsOutcome outcome;
    const QString signature = Global ? Global->strdxgg : QString();
    for (int i = 0; i < rows.size() && i < limit; ++i) {
        if (progress && !progress(i + 1)) {
            outcome.cancelled = true;
            break;
        }
        const SmsRecipient &r = rows[i];
        if (r.lxdh.isEmpty()) continue;
        QString why;
        if (send(r.lxdh, text + signature, &why))
            ++outcome.sent;
        else
            outcome.failures << QStringList{r.fykh, r.fyxm, r.lxdh, why}.join(QLatin1Char(';'));
    }
    return outcome;
}

SmsFailurePanel::SmsFailurePanel(QWidget *parent) : QWidget(parent) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    mmFailures = new QPlainTextEdit(this);
    mmFailures->setReadOnly(true);
    mmFailures->setMaximumHeight(120);
    auto *buttons = new QHBoxLayout;
    auto *btnClear = new QPushButton(QStringLiteral("清空"), this);
    auto *btnHide = new QPushButton(QStringLiteral("隐藏"), this);
    buttons->addStretch();
    buttons->addWidget(btnClear);
    buttons->addWidget(btnHide);
    layout->addWidget(mmFailures);
    layout->addLayout(buttons);
    connect(btnClear, &QPushButton::clicked, mmFailures, &QPlainTextEdit::clear);
    connect(btnHide, &QPushButton::clicked, this, &QWidget::hide);
    hide();
}

void SmsFailurePanel::Reset() {
    mmFailures->clear();
    mmFailures->appendPlainText(QStringLiteral("以下客户短息没有发送成功："));
}

void SmsFailurePanel::Report(const QStringList &failures) {
    if (failures.isEmpty()) return;
    show();
    for (const QString &line : failures) mmFailures->appendPlainText(line);
}

void SendSmsToOne(QWidget *parent, const SmsRecipient &member, SmsFailurePanel *failures) {
    if (!SmsDeviceReady()) return;
    TFormdxts dialog(parent);
    dialog.SetRecipient(member.lxdh, member.fyxm);
    if (dialog.exec() != QDialog::Accepted || dialog.Text().isEmpty()) return;
    failures->Reset();
    if (member.lxdh.isEmpty()) return;
    const SmsOutcome outcome = SendSmsToMembers({member}, dialog.Text(), 1, SmsSend);
    if (outcome.sent > 0) ShowMessage(QStringLiteral("发送成功！"));
    failures->Report(outcome.failures);
}

bool SendSmsToList(QWidget *parent, const std::function<QList<SmsRecipient>()> &rows,
                   SmsFailurePanel *failures) {
    if (!SmsDeviceReady()) return false;
    TFormdxts dialog(parent);
    dialog.SetBatch();
    if (dialog.exec() != QDialog::Accepted || dialog.Text().isEmpty()) return false;
    failures->Reset();
    const QList<SmsRecipient> recipients = rows();
    const int total = int(qMin<qsizetype>(recipients.size(), dialog.Count()));
    QProgressDialog progress(QStringLiteral("正在发送短信……"), QStringLiteral("取消"), 0, total, parent);
    progress.setWindowTitle(QStringLiteral("批量发短信"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    const SmsOutcome outcome =
        SendSmsToMembers(recipients, dialog.Text(), total, SmsSend, [&progress, total](int i) {
            progress.setLabelText(QStringLiteral("正在发送第%1条，共%2条").arg(i).arg(total));
            progress.setValue(i - 1);
            return !progress.wasCanceled();
        });
    progress.close();
    failures->Report(outcome.failures);
    const QString counts =
        QStringLiteral("成功%1条，失败%2条").arg(outcome.sent).arg(outcome.failures.size());
    ShowMessage(outcome.cancelled ? QStringLiteral("发送已取消！\n") + counts
                                  : QStringLiteral("发送完成！\n") + counts);
    return true;
}
