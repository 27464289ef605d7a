#pragma once

#include <QString>

// Serial device for the `icom` setting: a number n names the n-th serial port, anything else is a path.
QString SerialPortName(const QString &icom);
// Connects to the GSM modem: true, with the chip (model) name, when it answers AT.
bool SmsConnect(const QString &icom, QString *chip);
