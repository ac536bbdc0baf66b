#pragma once
#include "fillgate/LoginInfo.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>

// The one-time log-in records of the Fillgate server, under 64-bit identifiers. A record lives
// until it is taken or until it is more than 45 seconds old; expired records are dropped by the
// next add or take, never by a timer. Every operation holds the table's lock from start to end.
class FillgateLoginInfos {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    using IdSource = std::function<uint64_t()>;

    static constexpr std::chrono::seconds lifetime{45};

    // Empty arguments mean the steady clock and the wallet core's unique identifiers.
    explicit FillgateLoginInfos(Clock clock = {}, IdSource ids = {});
    FillgateLoginInfos(const FillgateLoginInfos&) = delete;
    FillgateLoginInfos& operator=(const FillgateLoginInfos&) = delete;

    // Stores a new record and returns its identifier.
    uint64_t addUrl(std::string_view url, std::string_view userName, std::string_view password);
    // Drops expired records, then removes and returns the record, so that it is handed out once.
    std::unique_ptr<LoginInfo> take(uint64_t id);
    // Removes the record if present; no expiry pass.
    void removeById(uint64_t id);
    // Drops every record more than 45 seconds old.
    void cleanupOldLoginInfo();
    // Records held, expired ones included.
    size_t count() const;

private:
    void dropExpired();

    Clock m_clock;
    IdSource m_ids;
    mutable std::mutex m_mutex;
    std::map<uint64_t, std::unique_ptr<LoginInfo>> m_dictionary;
};
