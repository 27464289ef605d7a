#pragma once
// A GSM modem on a pseudo-terminal for the driver to talk to: it answers the AT dialogue from a
// script and decodes every PDU it is given, so texts are compared as a phone would show them.

#include <atomic>
#include <mutex>
#include <thread>

#include <QByteArray>
#include <QList>
#include <QString>

struct ModemScript {
    bool keepsEcho = false;  // ignores ATE0
    bool byteByByte = false;
    bool unsolicited = false;  // lines of its own before every answer
    bool silent = false;
    int noPromptFor = 0;          // the first n AT+CMGS get no "> "
    bool noResult = false;        // a text is taken but never answered
    bool startsAtPrompt = false;  // left waiting for a text by an earlier run
    QByteArray pin = "READY";
    QByteArray model = "SIMCOM_SIM800L";
    int refuseSend = 0;  // the n-th AT+CMGS is answered +CMS ERROR: 500
};

struct ReceivedPart {
    QString number;
    int reference = -1, total = 1, seq = 1;
    QString text;
};

// An SMS-SUBMIT decoded from its hexadecimal form; false when the length AT+CMGS announced
// does not match or the text is not UCS-2.
bool DecodeSubmit(const QByteArray &hex, int announced, ReceivedPart *part);

class FakeModem {
  public:
    explicit FakeModem(const ModemScript &script = {});
    ~FakeModem();
    // The device path to give the driver.
    QString Path() const { return path_; }
    QList<ReceivedPart> Parts();
    QList<QByteArray> Commands();
    // How often the driver sent ESC to leave a text prompt.
    int Escapes();

  private:
    void Run();
    void Consume(QByteArray *input);
    void Answer(const QByteArray &command);
    void Write(const QByteArray &bytes);

    ModemScript script_;
    int master_ = -1, slave_ = -1;
    QString path_;
    std::thread thread_;
    std::atomic<bool> stop_ = false;
    std::mutex mutex_;
    QList<ReceivedPart> parts_;
    QList<QByteArray> commands_;
    int escapes_ = 0;
    int prompts_ = 0;
    bool echo_ = true;  // as after power-up
    int announced_ = 0;
    int sends_ = 0;
};
