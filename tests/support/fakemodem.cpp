/*
 * Plays a GSM modem on a pseudo-terminal. A thread polls the master end, gathers bytes and hands
 * them to Consume, which works in two modes: command lines ending in CR, answered by Answer from
 * the script, and, after a "> " prompt, a hex PDU ending in Ctrl-Z, decoded by DecodeSubmit. The
 * received parts, command lines and ESC count are shared with the test thread under mutex_. All
 * other state is touched only by the modem thread once the constructor has started it.
 */
#include "support/fakemodem.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

// The first octet is the SMSC length. The announced length must equal the rest of the message, for
// example 20 hex octets with a zero SMSC byte give 19.
bool DecodeSubmit(const QByteArray &hex, int announced, ReceivedPart *part) {
    const QByteArray b = QByteArray::fromHex(hex);
    int i = 0;
    const int smsc = quint8(b[i++]);
    i += smsc;
    if (b.size() - 1 - smsc != announced) return false;
    const int first = quint8(b[i++]);
    ++i;  // message reference
    // The address length counts digits, not octets. Type 0x91 adds a leading "+". Digits come low
    // nibble first, so octet 0x31 gives "1" then "3". An 11-digit number takes (11+1)/2 = 6
    // octets.
    const int digits = quint8(b[i++]);
    const int type = quint8(b[i++]);
    QString number = type == 0x91 ? QStringLiteral("+") : QString();
    for (int d = 0; d < digits; ++d) {
        const int octet = quint8(b[i + d / 2]);
        number += QString::number(d % 2 ? octet >> 4 : octet & 0x0F);
    }
    i += (digits + 1) / 2;
    i += 1;                                    // protocol identifier
    if (quint8(b[i++]) != 0x08) return false;  // UCS-2 only
    // Only validity format 2, the relative one, adds a single octet here.
    if (((first >> 3) & 3) == 2) ++i;          // relative validity
    // The user-data length must match the bytes left exactly, so an over-long or truncated PDU is
    // refused.
    const int length = quint8(b[i++]);
    QByteArray data = b.mid(i);
    if (data.size() != length) return false;
    // With the header bit 0x40 set, a concatenation element (id 0, length 3) gives reference,
    // total and sequence. The whole header, its length byte included, is skipped before the text.
    if (first & 0x40) {
        const int header = quint8(data[0]);
        if (data[1] == 0x00 && data[2] == 0x03) {
            part->reference = quint8(data[3]);
            part->total = quint8(data[4]);
            part->seq = quint8(data[5]);
        }
        data = data.mid(1 + header);
    }
    QString text;
    // The text is read as big-endian UCS-2 pairs; an odd trailing byte is dropped.
    for (int k = 0; k + 1 < data.size(); k += 2)
        text += QChar(ushort(quint8(data[k]) << 8 | quint8(data[k + 1])));
    part->number = number;
    part->text = text;
    return true;
}

FakeModem::FakeModem(const ModemScript &script) : script_(script) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    grantpt(master_);
    unlockpt(master_);
    path_ = QString::fromLatin1(ptsname(master_));
    // Our own end of the slave stays open, or the master reads EIO whenever the driver closes.
    slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
    termios raw{};
    tcgetattr(slave_, &raw);
    cfmakeraw(&raw);
    tcsetattr(slave_, TCSANOW, &raw);
    // A positive announced_ puts Consume straight into PDU mode, as if an earlier AT+CMGS were
    // still waiting.
    if (script.startsAtPrompt) announced_ = 999;
    thread_ = std::thread([this] { Run(); });
}

FakeModem::~FakeModem() {
    stop_ = true;
    thread_.join();
    close(slave_);
    close(master_);
}

QList<ReceivedPart> FakeModem::Parts() {
    std::lock_guard lock(mutex_);
    return parts_;
}

QList<QByteArray> FakeModem::Commands() {
    std::lock_guard lock(mutex_);
    return commands_;
}

int FakeModem::Escapes() {
    std::lock_guard lock(mutex_);
    return escapes_;
}

void FakeModem::Run() {
    QByteArray input;
    while (!stop_) {
        pollfd p{master_, POLLIN, 0};
        // The 20 ms poll timeout makes the loop notice stop_ within that time even when nothing
        // arrives.
        if (poll(&p, 1, 20) <= 0 || !(p.revents & POLLIN)) continue;
        char chunk[512];
        const ssize_t n = read(master_, chunk, sizeof chunk);
        if (n <= 0) continue;
        // Input builds up across reads, so a line or PDU split over several chunks waits until its
        // terminator arrives.
        input.append(chunk, n);
        Consume(&input);
    }
}

void FakeModem::Consume(QByteArray *input) {
    for (;;) {
        if (announced_ > 0) {
            const int end = input->indexOf('\x1A');
            const int escape = input->indexOf('\x1B');
            // ESC before any Ctrl-Z cancels the pending text: it is counted, everything up to it
            // is dropped, and command mode resumes.
            if (escape >= 0 && (end < 0 || escape < end)) {
                std::lock_guard lock(mutex_);
                ++escapes_;
                announced_ = 0;
                input->remove(0, escape + 1);
                continue;
            }
            if (end < 0) return;
            const QByteArray pdu = input->left(end);
            input->remove(0, end + 1);
            if (echo_) Write(pdu + "\r\n");
            ReceivedPart part;
            const bool valid = DecodeSubmit(pdu, announced_, &part);
            announced_ = 0;
            // With noResult the text is consumed and announced_ cleared, but no reply at all is
            // written.
            if (script_.noResult) continue;
            if (!valid) {
                Write("\r\nERROR\r\n");
            } else if (++sends_ == script_.refuseSend) {
                Write("\r\n+CMS ERROR: 500\r\n");
            } else {
                {
                    std::lock_guard lock(mutex_);
                    parts_ << part;
                }
                Write("\r\n+CMGS: " + QByteArray::number(sends_) + "\r\n\r\nOK\r\n");
            }
            continue;
        }
        // In command mode one stray ESC is counted and removed per pass, before the line is cut.
        if (const int escape = input->indexOf('\x1B'); escape >= 0) {
            std::lock_guard lock(mutex_);
            ++escapes_;
            input->remove(escape, 1);
        }
        const int end = input->indexOf('\r');
        if (end < 0) return;
        const QByteArray line = input->left(end).trimmed();
        input->remove(0, end + 1);
        if (line.isEmpty()) continue;
        {
            std::lock_guard lock(mutex_);
            commands_ << line;
        }
        // A silent script still records the command but neither echoes nor answers it.
        if (script_.silent) continue;
        if (echo_) Write(line + "\r");
        Answer(line);
    }
}

// The unsolicited prefix comes before every answer except the prompt and the error reply.
void FakeModem::Answer(const QByteArray &command) {
    // A call, a new message in the store, and one delivered with its PDU on the next line.
    const QByteArray unsolicited =
        script_.unsolicited
            ? "\r\nRING\r\n\r\n+CMTI: \"SM\",3\r\n\r\n+CMT: "
              ",24\r\n07911326040000F0040B911346610089F60000208062917314080CC8F71D14969741F977FD07\r\n"
            : "";
    const QByteArray ok = unsolicited + "\r\nOK\r\n";
    if (command == "AT" || command == "AT+CMEE=1" || command == "AT+CMGF=0") {
        Write(ok);
    } else if (command == "ATE0") {
        echo_ = script_.keepsEcho;
        Write(ok);
    } else if (command == "AT+CPIN?") {
        Write(unsolicited + "\r\n+CPIN: " + script_.pin + "\r\n\r\nOK\r\n");
    } else if (command == "AT+CGMM") {
        Write(unsolicited + "\r\n" + script_.model + "\r\n\r\nOK\r\n");
    } else if (command.startsWith("AT+CMGS=")) {
        // The first noPromptFor AT+CMGS commands get no reply at all. A length that does not parse
        // as a number leaves announced_ at 0, so no PDU mode starts.
        if (++prompts_ <= script_.noPromptFor) return;
        announced_ = command.mid(8).toInt();
        Write("\r\n> ");
    } else {
        Write("\r\nERROR\r\n");
    }
}

void FakeModem::Write(const QByteArray &bytes) {
    // Byte-by-byte mode sleeps 500 µs per byte, so the reader sees every reply in fragments.
    if (!script_.byteByByte) {
        ::write(master_, bytes.constData(), bytes.size());
        return;
    }
    for (const char c : bytes) {
        ::write(master_, &c, 1);
        usleep(500);
    }
}
