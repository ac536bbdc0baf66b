#pragma once
#include <QByteArray>
#include <QImage>
#include <QString>

#include <array>

// A QR code (ISO/IEC 18004) of a short text in one byte-mode segment: the builder chooses the
// smallest version that holds the text, with the strongest error-correction level that still
// fits, and makes the data codewords; libqrencode adds the error correction, masks and draws the
// symbol from the same bytes, version and level.
class QRCodeBuilder {
public:
    struct Capacity {
        int version;
        char level;    // 'H', 'Q', 'M' or 'L'
        int bytes;     // byte-mode capacity
        int codeWords; // data codewords
    };
    // Version 1 to 40, within a version from the strongest level to the weakest.
    static const std::array<Capacity, 160>& capacityTable();

    // The symbol, modules of 8 pixels with a quiet zone of 4 modules; a null image when the text
    // does not fit or is not ISO Latin-1 (a symbol that scans to nothing would pass for success).
    static QImage buildQRCodeWithMessage(const QString& message);
    // The data codewords of the text, its version and level; empty when there are none.
    static QByteArray dataWithMessage(const QString& message, int* version, char* level);
    // The first row that holds the length; 0 when none does.
    static int versionForByteLength(int length, char* level, int* codeWords);
};
