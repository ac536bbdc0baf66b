#pragma once
#include <QByteArray>
#include <QString>

#include <optional>

// The text of a socket address (a sockaddr's bytes): IPv4 dotted, IPv6 in brackets with its zone
// when it has one ("[fe80::1%eth0]"); none for another family or bytes too short for theirs.
std::optional<QString> ipAddressStringFromSocketAddress(const QByteArray& address);
