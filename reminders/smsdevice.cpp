#include "reminders/smsdevice.h"

#include <memory>

#include <QDeadlineTimer>
#include <QRegularExpression>

#include "core/Global.h"

namespace {
constexpr char kCtrlZ = 0x1A;
constexpr char kEscape = 0x1B;
constexpr int kSinglePart = 70;  // UCS-2 characters in one message
constexpr int kLinkedPart = 67;  // ... when six octets go to the concatenation header

// Lines a modem sends on its own (a call, a new message, network state): never an answer.
bool Unsolicited(const QByteArray &line) {
    static const QList<QByteArray> exact = {"RING", "Call Ready", "SMS Ready", "RDY", "NO CARRIER"};
    static const QList<QByteArray> prefixes = {
        "+CMTI:", "+CMT:", "+CDSI:", "+CDS:", "+CBM:", "+CRING:", "+CUSD:", "+CIEV:", "^"};
    if (exact.contains(line)) return true;
    for (const QByteArray &p : prefixes)
        if (line.startsWith(p)) return true;
    // "+CREG: 1" is the network telling; the answer to AT+CREG? has two numbers.
    return line.startsWith("+CREG:") && !line.contains(',');
}

// Equipment (+CME) and message-service (+CMS) errors are numbered apart.
QString CmeReason(int code) {
    switch (code) {
        case 10:
            return QStringLiteral("没有插入SIM卡");
        case 11:
            return QStringLiteral("SIM卡需要输入PIN码");
        case 12:
            return QStringLiteral("SIM卡需要输入PUK码");
        case 13:
            return QStringLiteral("SIM卡故障");
        case 30:
            return QStringLiteral("没有网络服务");
        case 31:
            return QStringLiteral("网络超时");
        default:
            return QStringLiteral("设备错误");
    }
}

QString CmsReason(int code) {
    switch (code) {
        case 38:
            return QStringLiteral("网络故障");
        case 42:
            return QStringLiteral("网络拥塞");
        case 310:
            return QStringLiteral("没有插入SIM卡");
        case 311:
            return QStringLiteral("SIM卡需要输入PIN码");
        case 316:
            return QStringLiteral("SIM卡需要输入PUK码");
        case 330:
            return QStringLiteral("短信中心号码未知");
        case 331:
            return QStringLiteral("没有网络服务");
        case 332:
            return QStringLiteral("网络超时");
        default:
            return QStringLiteral("设备错误");
    }
}

// "+CMS ERROR: 500" → "+CMS ERROR: 500（设备错误）": the modem's words with ours beside them.
QString ErrorText(const QByteArray &line) {
    const int colon = line.indexOf(':');
    if (colon < 0) return QString::fromLatin1(line);
    bool numeric = false;
    const int code = line.mid(colon + 1).trimmed().toInt(&numeric);
    const QString reason = !numeric                         ? QStringLiteral("设备错误")
                           : line.startsWith("+CME ERROR:") ? CmeReason(code)
                                                            : CmsReason(code);
    return QString::fromLatin1(line) + QStringLiteral("（") + reason + QStringLiteral("）");
}

// An incoming message or report comes as a heading and the PDU on the next line.
bool HeadsAPdu(const QByteArray &line) {
    return line.startsWith("+CMT:") || line.startsWith("+CDS:") || line.startsWith("+CBM:");
}

bool FinalError(const QByteArray &line) {
    return line == "ERROR" || line.startsWith("+CME ERROR:") || line.startsWith("+CMS ERROR:");
}

QByteArray Hex(int octet) {
    return QByteArray::number(octet & 0xFF, 16).rightJustified(2, '0').toUpper();
}

// The address field: digit count, number type, the digits as swapped semi-octets padded with F.
QByteArray Address(const QString &number) {
    const bool international = number.startsWith(QLatin1Char('+'));
    QByteArray digits = number.mid(international ? 1 : 0).toLatin1();
    QByteArray field = Hex(int(digits.size())) + (international ? "91" : "81");
    if (digits.size() % 2) digits += 'F';
    for (int i = 0; i < digits.size(); i += 2) {
        field += digits[i + 1];
        field += digits[i];
    }
    return field;
}

QList<QString> SplitText(const QString &text) {
    if (text.size() <= kSinglePart) return {text};
    QList<QString> parts;
    for (int at = 0; at < text.size();) {
        int take = qMin(kLinkedPart, int(text.size()) - at);
        if (take == kLinkedPart && text.at(at + take - 1).isHighSurrogate()) --take;
        parts << text.mid(at, take);
        at += take;
    }
    return parts;
}

QString OpenFailure(QSerialPort::SerialPortError error) {
    switch (error) {
        case QSerialPort::DeviceNotFoundError:
            return QStringLiteral("设备不存在");
        case QSerialPort::PermissionError:
            return QStringLiteral("没有权限，或已被其它程序占用");
        case QSerialPort::OpenError:
            return QStringLiteral("已被打开");
        default:
            return QStringLiteral("设备错误");
    }
}

std::unique_ptr<GsmModem> shopModem;
}  // namespace

QString SerialPortName(const QString &icom) {
    bool ok = false;
    const int n = icom.trimmed().toInt(&ok);
    if (ok) {
        if (n <= 0) return QString();  // 0 was the infrared port: no modem there
#ifdef Q_OS_WIN
        return QStringLiteral("COM%1").arg(n);
#else
        return QStringLiteral("/dev/ttyS%1").arg(n - 1);
#endif
    }
    return icom.trimmed();
}

QString SmsPhoneNumber(const QString &phone) {
    QString number = phone;
    number.remove(QRegularExpression(QStringLiteral("[\\s\\-()（）]")));
    if (number.startsWith(QStringLiteral("0086"))) number = QLatin1Char('+') + number.mid(2);
    static const QRegularExpression mobile(QStringLiteral("^1\\d{10}$"));
    static const QRegularExpression foreign(QStringLiteral("^\\+[1-9]\\d{5,14}$"));
    if (number.startsWith(QStringLiteral("+86")))
        return mobile.match(number.mid(3)).hasMatch() ? number : QString();
    if (number.startsWith(QLatin1Char('+'))) return foreign.match(number).hasMatch() ? number : QString();
    return mobile.match(number).hasMatch() ? number : QString();
}

QList<SmsPdu> EncodeSms(const QString &number, const QString &text, quint8 reference) {
    const QList<QString> texts = SplitText(text);
    const bool linked = texts.size() > 1;
    QList<SmsPdu> pdus;
    for (int i = 0; i < texts.size(); ++i) {
        QByteArray data;
        if (linked) data = QByteArray::fromHex("050003") + char(reference) + char(texts.size()) + char(i + 1);
        for (const QChar c : texts[i])
            data += char(c.unicode() >> 8) + QByteArray(1, char(c.unicode() & 0xFF));
        // SMS-SUBMIT with a relative validity (24 h); 0x40 marks the header in the user data.
        const QByteArray tpdu = Hex(linked ? 0x51 : 0x11) + "00" + Address(number) + "0008A7" +
                                Hex(int(data.size())) + data.toHex().toUpper();
        pdus << SmsPdu{"00" + tpdu, int(tpdu.size() / 2)};
    }
    return pdus;
}

GsmModem::GsmModem(const SmsTimeouts &timeouts) : timeouts_(timeouts) {}

bool GsmModem::Connect(const QString &icom, QString *chip, QString *why) {
    const QString name = SerialPortName(icom);
    if (name.isEmpty()) {
        *why = QStringLiteral("没有设置串口");
        return false;
    }
    port_.close();
    port_.setPortName(name);
    if (!port_.open(QIODevice::ReadWrite)) {
        *why = QStringLiteral("无法打开串口%1：%2").arg(name, OpenFailure(port_.error()));
        return false;
    }
    port_.setBaudRate(115200);
    port_.setDataBits(QSerialPort::Data8);
    port_.setParity(QSerialPort::NoParity);
    port_.setStopBits(QSerialPort::OneStop);
    port_.setFlowControl(QSerialPort::NoFlowControl);
    const auto fail = [this, why](const QString &reason) {
        *why = reason;
        port_.close();
        return false;
    };
    // A modem left waiting for a text (the program ended at the prompt) takes AT as text.
    Write(QByteArray(1, kEscape));
    QStringList lines;
    QString error;
    bool answered = false;
    for (int attempt = 0; attempt < 3 && !answered; ++attempt)
        answered = Command("AT", timeouts_.probe, &lines, &error) == Reply::Ok;
    if (!answered) return fail(QStringLiteral("设备没有应答"));
    Command("ATE0", timeouts_.command, &lines, &error);
    Command("AT+CMEE=1", timeouts_.command, &lines, &error);
    lines.clear();
    const Reply pin = Command("AT+CPIN?", timeouts_.command, &lines, &error);
    if (pin == Reply::Error && !error.isEmpty() && error != QLatin1String("ERROR")) return fail(error);
    for (const QString &line : lines)
        if (line.startsWith(QStringLiteral("+CPIN:")) && !line.endsWith(QStringLiteral("READY")))
            return fail(
                QStringLiteral("SIM卡已锁定（%1），请先在手机上解除PIN码").arg(line.mid(6).trimmed()));
    if (Command("AT+CMGF=0", timeouts_.command, &lines, &error) != Reply::Ok)
        return fail(QStringLiteral("设备不支持PDU短信模式"));
    lines.clear();
    if (Command("AT+CGMM", timeouts_.command, &lines, &error) != Reply::Ok) {
        lines.clear();
        Command("ATI", timeouts_.command, &lines, &error);
    }
    *chip = QStringLiteral("GSM");
    for (const QString &line : lines) {
        if (line.startsWith(QLatin1Char('+')) && !line.startsWith(QStringLiteral("+CGMM:"))) continue;
        const QString name = line.startsWith(QStringLiteral("+CGMM:")) ? line.mid(6).trimmed() : line;
        if (!name.isEmpty()) *chip = name;
        break;
    }
    return true;
}

bool GsmModem::Send(const QString &phone, const QString &text, QString *why) {
    const QString number = SmsPhoneNumber(phone);
    if (number.isEmpty()) {
        *why = QStringLiteral("不是手机号码");
        return false;
    }
    if (!port_.isOpen()) {
        *why = QStringLiteral("短信设备没有连接");
        return false;
    }
    const QList<SmsPdu> parts = EncodeSms(number, text, reference_++);
    for (int i = 0; i < parts.size(); ++i) {
        QString error;
        if (SendPart(parts[i], &error)) continue;
        *why = parts.size() == 1 ? error
                                 : QStringLiteral("第%1/%2段：%3").arg(i + 1).arg(parts.size()).arg(error);
        return false;
    }
    return true;
}

bool GsmModem::SendPart(const SmsPdu &pdu, QString *why) {
    Discard();
    const QByteArray command = "AT+CMGS=" + QByteArray::number(pdu.length);
    Write(command + "\r");
    if (!WaitForPrompt(timeouts_.prompt, why)) {
        Write(QByteArray(1, kEscape));  // leave the text prompt, or the modem waits for it for good
        return false;
    }
    Write(pdu.hex + kCtrlZ);
    QStringList lines;
    switch (WaitForResult(pdu.hex, timeouts_.send, &lines, why)) {
        case Reply::Ok:
            return true;
        case Reply::Error:
            return false;
        case Reply::TimedOut:
            *why = QStringLiteral("发送超时");
            return false;
    }
    return false;
}

bool GsmModem::WaitForPrompt(int timeoutMs, QString *error) {
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        // The prompt "> " ends no line; an error in its place does.
        if (const int prompt = buffer_.indexOf('>'); prompt >= 0) {
            buffer_.remove(0, prompt + 1);
            return true;
        }
        QByteArray line;
        while (TakeLine(&line))
            if (FinalError(line)) {
                *error = ErrorText(line);
                return false;
            }
        if (!Fill(deadline)) {
            *error = QStringLiteral("设备没有给出发送提示");
            return false;
        }
    }
}

GsmModem::Reply GsmModem::Command(const QByteArray &command, int timeoutMs, QStringList *lines,
                                  QString *error) {
    Discard();
    Write(command + "\r");
    return WaitForResult(command, timeoutMs, lines, error);
}

GsmModem::Reply GsmModem::WaitForResult(const QByteArray &echo, int timeoutMs, QStringList *lines,
                                        QString *error) {
    error->clear();
    bool skipPdu = false;
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        QByteArray line;
        while (TakeLine(&line)) {
            if (line == "OK") return Reply::Ok;
            if (FinalError(line)) {
                *error = ErrorText(line);
                return Reply::Error;
            }
            // Echo of the command (or of a PDU with its Ctrl-Z), and lines the modem sends on its own.
            if (skipPdu) {
                skipPdu = false;
                continue;
            }
            if (line.startsWith(echo) || Unsolicited(line)) {
                skipPdu = HeadsAPdu(line);
                continue;
            }
            *lines << QString::fromLatin1(line);
        }
        if (!Fill(deadline)) return Reply::TimedOut;
    }
}

bool GsmModem::TakeLine(QByteArray *line) {
    for (;;) {
        int end = -1;
        for (int i = 0; i < buffer_.size() && end < 0; ++i)
            if (buffer_[i] == '\r' || buffer_[i] == '\n') end = i;
        if (end < 0) return false;
        *line = buffer_.left(end).trimmed();
        buffer_.remove(0, end + 1);
        if (!line->isEmpty()) return true;
    }
}

bool GsmModem::Fill(const QDeadlineTimer &deadline) {
    // Bytes may already wait in the port's buffer (taken in while writing): no new signal comes.
    if (port_.bytesAvailable() == 0) {
        const qint64 left = deadline.remainingTime();
        if (left <= 0 || !port_.waitForReadyRead(int(left))) {
            // A modem unplugged: the port is of no more use, and every later text fails at once.
            if (port_.error() == QSerialPort::ResourceError) port_.close();
            return false;
        }
    }
    buffer_ += port_.readAll();
    return true;
}

void GsmModem::Write(const QByteArray &bytes) {
    port_.write(bytes);
    port_.waitForBytesWritten(timeouts_.command);
}

// Anything the modem said before this command belongs to nothing we ask.
void GsmModem::Discard() {
    buffer_.clear();
    port_.readAll();
}

bool SmsConnect(const QString &icom, QString *chip, QString *why) {
    auto modem = std::make_unique<GsmModem>();
    if (!modem->Connect(icom, chip, why)) return false;
    shopModem = std::move(modem);
    SmsSend = [](const QString &phone, const QString &text, QString *reason) {
        return shopModem->Send(phone, text, reason);
    };
    return true;
}

SmsSender SmsSend;

bool SmsAvailable() {
    return SmsReady && SmsSend;
}
