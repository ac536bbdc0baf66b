#pragma once

#include <QString>

#include <optional>

// A name with an optional variant that events carry while it is set. Two flags are equal when
// their names are, whatever their variants.
class NightjarFeatureFlag {
public:
    explicit NightjarFeatureFlag(QString name, std::optional<QString> variant = std::nullopt)
        : m_name(std::move(name)), m_variant(std::move(variant))
    {}

    const QString& name() const { return m_name; }
    const std::optional<QString>& variant() const { return m_variant; }
    bool operator==(const NightjarFeatureFlag& other) const { return m_name == other.m_name; }

private:
    QString m_name;
    std::optional<QString> m_variant;
};
