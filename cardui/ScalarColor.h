#pragma once
#include <QColor>

#include <cstdint>

// A colour as the wallet stores it: red in the low byte, then green, then blue.
inline QColor colorFromScalar(uint64_t scalar)
{
    return QColor(int(scalar & 0xFF), int((scalar >> 8) & 0xFF), int((scalar >> 16) & 0xFF));
}
