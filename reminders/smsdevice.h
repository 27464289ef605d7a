#pragma once
// The GSM modem that texts members: AT commands over a serial port, messages in PDU mode as
// UCS-2, long ones split into concatenated parts.

#include <functional>

#include <QByteArray>
#include <QDeadlineTimer>
#include <QList>
#include <QSerialPort>
#include <QString>
#include <QStringList>

// Serial device for the `icom` setting: a number n names the n-th serial port, anything else is a path.
QString SerialPortName(const QString &icom);

// A phone number as the modem dials it: spaces, hyphens and brackets dropped, "+86" kept as an
// international number. Empty when it is not a mobile number (letters, a landline, too short).
QString SmsPhoneNumber(const QString &phone);

// One SMS-SUBMIT: the hexadecimal PDU (starting with the "use the SIM's centre" octet) and the
// length AT+CMGS wants (the octets after that one).
struct SmsPdu {
    QByteArray hex;
    int length = 0;
};
// The parts of `text` to `number` (as SmsPhoneNumber gives it): one part up to 70 UTF-16 units,
// else parts of up to 67 carrying `reference`, the part count and their position.
QList<SmsPdu> EncodeSms(const QString &number, const QString &text, quint8 reference);

// How long the modem may take; tests shorten them.
struct SmsTimeouts {
    int probe = 1000;    // each of the three "AT" tries at connection
    int command = 3000;  // any other command
    int prompt = 5000;   // the "> " after AT+CMGS
    int send = 60000;    // the network's answer to one part
};

class GsmModem {
  public:
    explicit GsmModem(const SmsTimeouts &timeouts = {});

    // Opens the port and prepares the modem for PDU texts; the chip name on success, else why not.
    bool Connect(const QString &icom, QString *chip, QString *why);
    // Sends one text; false with the reason when any part was refused or the phone is no mobile.
    bool Send(const QString &phone, const QString &text, QString *why);

  private:
    enum class Reply { Ok, Error, TimedOut };
    Reply Command(const QByteArray &command, int timeoutMs, QStringList *lines, QString *error);
    bool SendPart(const SmsPdu &pdu, QString *why);
    bool WaitForPrompt(int timeoutMs, QString *error);
    Reply WaitForResult(const QByteArray &echo, int timeoutMs, QStringList *lines, QString *error);
    bool TakeLine(QByteArray *line);
    bool Fill(const QDeadlineTimer &deadline);
    void Write(const QByteArray &bytes);
    void Discard();

    QSerialPort port_;
    QByteArray buffer_;
    SmsTimeouts timeouts_;
    quint8 reference_ = 0;
};

// Connects the shop's modem at start-up and keeps its port open for the run; SmsSend then
// sends through it. The chip name, or why it failed.
bool SmsConnect(const QString &icom, QString *chip, QString *why);

// Sends one text to one phone through the modem connected at start-up; true when it was sent,
// else false with the reason in `why`. Empty while no modem is connected.
using SmsSender = std::function<bool(const QString &phone, const QString &text, QString *why)>;
extern SmsSender SmsSend;
// Whether messages can be sent now (SmsReady and a connected sender).
bool SmsAvailable();
