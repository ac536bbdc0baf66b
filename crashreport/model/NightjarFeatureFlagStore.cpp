/*
 * Holds flags in a vector of optional slots, with a hash from each name to its slot number. The
 * two must change together: each filled slot has exactly one hash entry, which is why the
 * difference of their sizes is the number of empty slots. Adding and clearing work through the
 * hash, while listing and toJSON walk the vector to keep the order and skip empty slots. fromJSON
 * rebuilds a store through addFeatureFlag, so the same rules apply to loaded flags.
 */
#include "crashreport/model/NightjarFeatureFlagStore.h"

#include "base/QtStrings.h"
#include "crashreport/support/NightjarLog.h"
#include "rest/ArrayValue.h"
#include "rest/RecordValue.h"
#include "rest/StringValue.h"

namespace {

constexpr qsizetype kCompactionThreshold = 1000;

} // namespace

void NightjarFeatureFlagStore::addFeatureFlag(const QString& name, const std::optional<QString>& variant)
{
    if (name.isEmpty()) {
        nightjarLog(NightjarLogLevel::Error, QStringLiteral("Feature flag name must not be empty"));
        return;
    }
    const auto found = m_indices.constFind(name);
    if (found != m_indices.constEnd()) {
        m_flags[size_t(*found)] = NightjarFeatureFlag(name, variant);
        return;
    }
    // The size before the append is the new slot's number, so this comes first: with 3 slots, the
    // new flag gets index 3.
    m_indices.insert(name, qsizetype(m_flags.size()));
    m_flags.emplace_back(NightjarFeatureFlag(name, variant));
}

void NightjarFeatureFlagStore::addFeatureFlags(const QList<NightjarFeatureFlag>& flags)
{
    for (const NightjarFeatureFlag& flag : flags)
        addFeatureFlag(flag.name(), flag.variant());
}

void NightjarFeatureFlagStore::clearFeatureFlag(const QString& name)
{
    const auto found = m_indices.find(name);
    if (found == m_indices.end())
        return;
    // Empties the slot instead of erasing it, as erasing would shift later flags and make their
    // indices wrong. The slot is reached through the iterator, so this must precede the erase.
    m_flags[size_t(*found)].reset();
    m_indices.erase(found);
    compactIfNeeded();
}

void NightjarFeatureFlagStore::clearAll()
{
    m_flags.clear();
    m_indices.clear();
}

void NightjarFeatureFlagStore::compactIfNeeded()
{
    // Counts before the hash is cleared below. 1500 slots with 501 names leave 999 empty and
    // nothing happens; clearing one more flag makes it 1000 and compacts.
    if (emptySlotCount() < kCompactionThreshold)
        return;
    std::vector<std::optional<NightjarFeatureFlag>> flags;
    m_indices.clear();
    for (auto& slot : m_flags) {
        if (!slot)
            continue;
        // Reads the name before the flag is moved out, and the new size before the push, so each
        // index matches the flag's new place.
        m_indices.insert(slot->name(), qsizetype(flags.size()));
        flags.push_back(std::move(slot));
    }
    m_flags = std::move(flags);
}

QList<NightjarFeatureFlag> NightjarFeatureFlagStore::allFlags() const
{
    QList<NightjarFeatureFlag> flags;
    for (const auto& slot : m_flags) {
        if (slot)
            flags.append(*slot);
    }
    return flags;
}

cpplib::TCRefPtr<cpprestlib::Value> NightjarFeatureFlagStore::toJSON() const
{
    auto list = cpprestlib::ArrayValue::create(nullptr, 0);
    for (const auto& slot : m_flags) {
        if (!slot)
            continue;
        auto entry = cpprestlib::RecordValue::create(nullptr, nullptr, 0);
        entry->setMemberText(L"featureFlag", wideCString(slot->name()));
        if (slot->variant())
            entry->setMemberText(L"variant", wideCString(*slot->variant()));
        list->append(entry);
    }
    return list;
}

NightjarFeatureFlagStore NightjarFeatureFlagStore::fromJSON(const cpplib::TCRefPtr<cpprestlib::Value>& json)
{
    NightjarFeatureFlagStore store;
    if (!json || json->getType() != cpprestlib::ValueType::Array)
        return store;
    for (size_t i = 0; i < json->getCount(); ++i) {
        const auto entry = json->getAt(int(i));
        if (!entry || entry->getType() != cpprestlib::ValueType::Record)
            continue;
        const auto name = entry->getMember(L"featureFlag");
        if (name->getType() != cpprestlib::ValueType::String)
            continue;
        const auto variant = entry->getMember(L"variant");
        // A repeated name keeps its first place and takes the last variant: a with x, then b, then
        // a with y loads as a with y, then b.
        store.addFeatureFlag(wideToQString(name->getString().c_str()),
                             variant->getType() == cpprestlib::ValueType::String
                                 ? std::optional<QString>(wideToQString(variant->getString().c_str()))
                                 : std::nullopt);
    }
    return store;
}
