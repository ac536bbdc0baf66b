#pragma once

#include "crashreport/model/NightjarFeatureFlag.h"
#include "rest/Value.h"

#include <QHash>
#include <QList>

#include <vector>

// Feature flags in the order they were first added. Clearing leaves an empty slot, so that the
// others keep their places without moving; the slots are compacted once 1000 are empty. Takes no
// lock: its owners serialise access. Copies are independent.
class NightjarFeatureFlagStore {
public:
    // Replaces the variant of a flag already held (it keeps its place), else appends the flag.
    // A flag without a name is refused and logged.
    void addFeatureFlag(const QString& name, const std::optional<QString>& variant = std::nullopt);
    void addFeatureFlags(const QList<NightjarFeatureFlag>& flags);
    void clearFeatureFlag(const QString& name);
    void clearAll();

    QList<NightjarFeatureFlag> allFlags() const;
    qsizetype count() const { return m_indices.size(); }

    // [{"featureFlag": name, "variant": variant}, ...], "variant" only when there is one.
    cpplib::TCRefPtr<cpprestlib::Value> toJSON() const;
    // Elements that are not objects with a string "featureFlag" are skipped; a variant that is not
    // a string counts as none; anything but a list gives an empty store.
    static NightjarFeatureFlagStore fromJSON(const cpplib::TCRefPtr<cpprestlib::Value>& json);

    // Empty slots left by clearing, for tests of the compaction.
    qsizetype emptySlotCount() const { return qsizetype(m_flags.size()) - m_indices.size(); }

private:
    void compactIfNeeded();

    std::vector<std::optional<NightjarFeatureFlag>> m_flags;
    QHash<QString, qsizetype> m_indices;
};
