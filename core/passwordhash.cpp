#include "core/passwordhash.h"

#include <openssl/evp.h>

#include <stdexcept>

#include <QRandomGenerator>
#include <QStringList>

namespace {
constexpr int kIterations = 20000;
constexpr int kKeyLength = 32;
// A stored count above this is no hash of ours and would hold a login for minutes.
constexpr int kMaxIterations = 10000000;

// OpenSSL's PBKDF2 gives the same bytes as Qt's in a sixth of the time, which an import of a
// shop's members, each with a password, needs.
QByteArray Derive(const QString &password, const QByteArray &salt, int iterations) {
    const QByteArray secret = password.toUtf8();
    QByteArray key(kKeyLength, Qt::Uninitialized);
    if (PKCS5_PBKDF2_HMAC(secret.constData(), int(secret.size()),
                          reinterpret_cast<const unsigned char *>(salt.constData()), int(salt.size()),
                          iterations, EVP_sha256(), kKeyLength,
                          reinterpret_cast<unsigned char *>(key.data())) != 1)
        throw std::runtime_error("PBKDF2 failed");
    return key;
}
}  // namespace

QString HashPassword(const QString &password) {
    QByteArray salt(16, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(salt.data()), salt.size() / 4);
    return QStringLiteral("pbkdf2-sha256$%1$%2$%3")
        .arg(kIterations)
        .arg(QString::fromLatin1(salt.toBase64()),
             QString::fromLatin1(Derive(password, salt, kIterations).toBase64()));
}

bool VerifyPassword(const QString &password, const QString &stored) {
    const QStringList parts = stored.split('$');
    if (parts.size() != 4 || parts[0] != QLatin1String("pbkdf2-sha256")) return false;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    if (!ok || iterations <= 0 || iterations > kMaxIterations) return false;
    const QByteArray salt = QByteArray::fromBase64(parts[2].toLatin1());
    const QByteArray expected = QByteArray::fromBase64(parts[3].toLatin1());
    const QByteArray actual = Derive(password, salt, iterations);
    // Constant-time comparison.
    if (actual.size() != expected.size()) return false;
    unsigned char diff = 0;
    for (int i = 0; i < actual.size(); ++i) diff |= static_cast<unsigned char>(actual[i] ^ expected[i]);
    return diff == 0;
}

QString HashMemberPassword(const QString &password) {
    return password.isEmpty() ? QString() : HashPassword(password.toUpper());
}

bool VerifyMemberPassword(const QString &typed, const QString &stored) {
    if (stored.isEmpty()) return typed.isEmpty();
    return VerifyPassword(typed.toUpper(), stored);
}
