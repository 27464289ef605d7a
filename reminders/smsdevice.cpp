#include "reminders/smsdevice.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSerialPort>
#include <QStringList>

#include "core/Global.h"

namespace {
// Sends one AT command and collects the reply lines until OK or ERROR.
bool Command(QSerialPort &port, const QByteArray &cmd, QStringList *reply, int timeoutMs = 2000) {
    port.write(cmd + "\r");
    if (!port.waitForBytesWritten(timeoutMs)) return false;
    QByteArray buffer;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        if (!port.waitForReadyRead(int(timeoutMs - clock.elapsed()))) break;
        buffer += port.readAll();
        const QStringList lines = QString::fromLatin1(buffer).split(
            QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts);
        if (lines.contains(QStringLiteral("OK"))) {
            for (const QString &l : lines)
                if (l != QLatin1String("OK") && l != QString::fromLatin1(cmd)) *reply << l.trimmed();
            return true;
        }
        if (lines.contains(QStringLiteral("ERROR"))) return false;
    }
    return false;
}
}  // namespace

QString SerialPortName(const QString &icom) {
    bool ok = false;
    const int n = icom.trimmed().toInt(&ok);
    if (ok && n > 0) {
#ifdef Q_OS_WIN
        return QStringLiteral("COM%1").arg(n);
#else
        return QStringLiteral("/dev/ttyS%1").arg(n - 1);
#endif
    }
    return icom.trimmed();
}

bool SmsConnect(const QString &icom, QString *chip) {
    const QString name = SerialPortName(icom);
    if (name.isEmpty()) return false;
    QSerialPort port;
    port.setPortName(name);
    port.setBaudRate(115200);
    if (!port.open(QIODevice::ReadWrite)) return false;
    QStringList reply;
    if (!Command(port, "AT", &reply)) return false;
    reply.clear();
    if (Command(port, "AT+CGMM", &reply) && !reply.isEmpty())
        *chip = reply.first();
    else
        *chip = QStringLiteral("GSM");
    return true;
}

SmsSender SmsSend;

bool SmsAvailable() {
    return SmsReady && SmsSend;
}
