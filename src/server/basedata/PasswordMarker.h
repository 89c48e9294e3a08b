#pragma once

#include <QString>

namespace tessaro::server {

// Employee passwords are stored as argon2id hashes and never leave the server. Rows sent to
// clients carry an empty text for "no password" and this marker for "has one"; a save that sends
// the marker back keeps the stored hash, any other text becomes the new password.
inline const QString PasswordMarker = QStringLiteral("********");

// What a client is shown for a stored password value.
inline QString maskedPassword(const QString &stored)
{
    return stored.isEmpty() ? QString() : PasswordMarker;
}

}
