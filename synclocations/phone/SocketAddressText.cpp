/*
 * Turns the raw bytes of a socket address into host text, choosing the IPv4 or IPv6 form by the
 * family stored in them.
 */
#include "synclocations/phone/SocketAddressText.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>

namespace {

constexpr size_t kTextSize = 1024;

} // namespace

std::optional<QString> ipAddressStringFromSocketAddress(const QByteArray& address)
{
    sockaddr_storage storage{};
    if (address.size() < static_cast<qsizetype>(sizeof(sa_family_t)) ||
        address.size() > static_cast<qsizetype>(sizeof storage))
        return std::nullopt;
    // Copied into a sockaddr_storage because the byte array need not be aligned for the casts
    // below; the size check above keeps the copy within it.
    std::memcpy(&storage, address.constData(), static_cast<size_t>(address.size()));
    char text[kTextSize] = {};
    if (storage.ss_family == AF_INET && address.size() >= static_cast<qsizetype>(sizeof(sockaddr_in))) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(&storage);
        if (!inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text))
            return std::nullopt;
        return QString::fromLatin1(text);
    }
    if (storage.ss_family == AF_INET6 && address.size() >= static_cast<qsizetype>(sizeof(sockaddr_in6))) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&storage);
        QString host =
            inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text) ? QString::fromLatin1(text) : QStringLiteral("::1");
        char zone[IF_NAMESIZE] = {};
        // A scope id of 0 means no zone. An interface whose name cannot be found is given by its
        // number, so id 7 ends the address with "%7".
        if (v6->sin6_scope_id != 0)
            host += QLatin1Char('%') + (if_indextoname(v6->sin6_scope_id, zone) ? QString::fromLatin1(zone)
                                                                                : QString::number(v6->sin6_scope_id));
        return QStringLiteral("[%1]").arg(host);
    }
    return std::nullopt;
}
