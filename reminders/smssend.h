#pragma once
// Texting members from a list (the member list, the consumption ranking): one member or the
// first N, each failure listed in a panel under the list.

#include <functional>

#include <QList>
#include <QStringList>
#include <QWidget>

#include "reminders/smsdevice.h"

class QPlainTextEdit;

struct SmsRecipient {
    QString fykh, fyxm, lxdh;
};
struct SmsOutcome {
    int sent = 0;
    QStringList failures;  // "card;name;phone;reason" of every member the modem refused
    bool cancelled = false;
};
// Walks the first `limit` recipients and sends text + the signature setting to each one that
// has a phone; `progress` is told the position (from 1) of each row walked and stops the walk
// by answering false.
SmsOutcome SendSmsToMembers(const QList<SmsRecipient> &rows, const QString &text, int limit,
                            const SmsSender &send, const std::function<bool(int)> &progress = {});

// The members a send failed for, under a heading, with "清空" and "隐藏"; hidden until a failure.
class SmsFailurePanel : public QWidget {
    Q_OBJECT
  public:
    explicit SmsFailurePanel(QWidget *parent = nullptr);
    // Empties the list down to its heading.
    void Reset();
    // Lists the failures and shows the panel when there are any.
    void Report(const QStringList &failures);

    QPlainTextEdit *mmFailures = nullptr;
};

// Whether messages can be sent now; says that the device is missing when not.
bool SmsDeviceReady();
// "单个发短信": refuses without a device, asks for the text, sends it; "发送成功！" or the
// failure listed. A member without a phone is passed over silently.
void SendSmsToOne(QWidget *parent, const SmsRecipient &member, SmsFailurePanel *failures);
// "批量发短信": refuses without a device, asks for the text and how many, then walks the rows
// (read once the text is confirmed) under a progress bar with a cancel, and says "发送完成！"
// with the counts. False when nothing was sent because the device or the text was missing.
bool SendSmsToList(QWidget *parent, const std::function<QList<SmsRecipient>()> &rows,
                   SmsFailurePanel *failures);
