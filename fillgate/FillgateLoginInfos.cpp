/*
 * Keeps log-in records in a map by identifier and gives each one up at most once. addUrl and take
 * run the expiry pass before they touch the map, within the same lock, so a record past its
 * lifetime cannot be taken. Creation times and expiry both read m_clock, so an injected clock ages
 * records consistently.
 */
#include "fillgate/FillgateLoginInfos.h"

#include "walletdb/UniqueId.h"

#include <utility>

FillgateLoginInfos::FillgateLoginInfos(Clock clock, IdSource ids)
    : m_clock(clock ? std::move(clock) : Clock(&std::chrono::steady_clock::now)),
      m_ids(ids ? std::move(ids) : IdSource(&DBWallet::newUniqueIdThunk))
{}

uint64_t FillgateLoginInfos::addUrl(std::string_view url, std::string_view userName, std::string_view password)
{
    std::lock_guard lock(m_mutex);
    dropExpired();
    auto record = std::make_unique<LoginInfo>(url, userName, password, m_clock());
    // The identifier source is a plain counter: the lock keeps its callers apart.
    const uint64_t id = m_ids();
    // Should an injected source repeat an identifier, the new record replaces and frees the old
    // one.
    m_dictionary[id] = std::move(record);
    return id;
}

std::unique_ptr<LoginInfo> FillgateLoginInfos::take(uint64_t id)
{
    std::lock_guard lock(m_mutex);
    dropExpired();
    const auto found = m_dictionary.find(id);
    if (found == m_dictionary.end())
        return nullptr;
    // Ownership leaves the map before the erase, which would otherwise destroy the record.
    std::unique_ptr<LoginInfo> record = std::move(found->second);
    m_dictionary.erase(found);
    return record;
}

void FillgateLoginInfos::removeById(uint64_t id)
{
    std::lock_guard lock(m_mutex);
    m_dictionary.erase(id);
}

void FillgateLoginInfos::cleanupOldLoginInfo()
{
    std::lock_guard lock(m_mutex);
    dropExpired();
}

size_t FillgateLoginInfos::count() const
{
    std::lock_guard lock(m_mutex);
    return m_dictionary.size();
}

// The caller must already hold m_mutex; locking it here again would deadlock, as it is not
// recursive.
void FillgateLoginInfos::dropExpired()
{
    const auto now = m_clock();
    // A record of exactly 45 seconds is still kept.
    std::erase_if(m_dictionary, [&](const auto& entry) { return now - entry.second->timeCreated() > lifetime; });
}
