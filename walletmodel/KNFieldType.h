#pragma once
#include <QString>

#include <cstdint>

// One field type as a field-type menu lists it.
class KNFieldType {
public:
    explicit KNFieldType(uint32_t type) : m_type(type) {}

    [[nodiscard]] uint32_t type() const { return m_type; }
    QString typeName() const;

private:
    uint32_t m_type;
};
