#pragma once
#include "base/ByteBuffer.h"

#include <string>

namespace DBWallet {

// A change of a card's picture or attachment that is not yet written into the card record: the
// record and the wallet's embedded files change together when the card is stored.
struct CardFileChange {
    static constexpr int REMOVE = 0;
    static constexpr int LINK = 1;
    static constexpr int EMBED = 2;

    int kind = REMOVE;
    // The file to link or embed.
    std::wstring path;
    // The name the card shows; empty: the file-name part of the path.
    std::wstring name;
    // Bytes to embed in place of reading the path.
    ByteBuffer bytes;
    bool encrypt = true;
};

} // namespace DBWallet
