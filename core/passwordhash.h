#pragma once
// Passwords are kept as salted PBKDF2-HMAC-SHA256 hashes: "pbkdf2-sha256$<iterations>$<salt>$<hash>".

#include <QString>

QString HashPassword(const QString &password);
bool VerifyPassword(const QString &password, const QString &stored);

// Member card passwords: compared without regard to letter case, so both sides are taken to
// upper case before hashing. An empty password (no password asked) is stored as empty text.
QString HashMemberPassword(const QString &password);
bool VerifyMemberPassword(const QString &typed, const QString &stored);
