#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

// Optional texts of the stored payloads: a value that is not a string is no text.

inline std::optional<QString> nightjarTextValue(const QVariant& value)
{
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

inline void nightjarInsertText(QVariantMap& json, const char* key, const std::optional<QString>& value)
{
    if (value)
        json.insert(QLatin1String(key), *value);
}
