#pragma once

#include <functional>

#include <QString>

// Serial device for the `icom` setting: a number n names the n-th serial port, anything else is a path.
QString SerialPortName(const QString &icom);
// Connects to the GSM modem: true, with the chip (model) name, when it answers AT.
bool SmsConnect(const QString &icom, QString *chip);

// Sends one text to one phone through the modem connected at start-up; true when it was sent.
// Empty until a modem driver is connected: senders then refuse as when SmsReady is false.
using SmsSender = std::function<bool(const QString &phone, const QString &text)>;
extern SmsSender SmsSend;
// Whether messages can be sent now (SmsReady and a connected sender).
bool SmsAvailable();
