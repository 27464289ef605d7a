#pragma once
// Passwords are kept as salted PBKDF2-HMAC-SHA256 hashes: "pbkdf2-sha256$<iterations>$<salt>$<hash>".

#include <QString>

QString HashPassword(const QString &password);
bool VerifyPassword(const QString &password, const QString &stored);
