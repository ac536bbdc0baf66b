#pragma once
#include <QString>

#include <cstdint>

// The random identifier of this installation, "ddd-ddd-ddd-ddd", stored under "supportID".
class SupportID {
public:
    // The stored identifier, else a new one, stored.
    static QString createSupportID();
    static QString getSupportID();
    static QString loadSupportID() { return getSupportID(); }
    static void saveSupportID(const QString& id);
    // Each value is taken modulo 1000.
    static QString format(uint32_t a, uint32_t b, uint32_t c, uint32_t d);
};
