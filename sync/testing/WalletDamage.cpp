/*
 * Damages wallet files on purpose, in two ways. The flips, the header change and the cut read the
 * whole file into memory, alter bytes and write everything back, past the engine; whatever another
 * program wrote in between is lost. rewriteCard() instead goes through the engine in a
 * transaction. To find a card on disk, the engine is asked for its record, and the bytes that
 * record must have in the file are searched for; storedFieldWord() gives word positions that
 * flipCardRecordBit() takes.
 */
#include "sync/testing/WalletDamage.h"

#include "base/UnicodeConversions.h"
#include "base/testing/ScratchFolder.h"
#include "walletdb/Wallet.h"

#include <algorithm>
#include <fstream>
#include <vector>

namespace synctesting {

namespace {

using DBWallet::DDCardRec;

// No password is provided, so the record comes back as it is stored, which is what a search
// through the raw file needs.
bool readStored(const std::wstring& path, uint64_t cardId, DDCardRec& card)
{
    DBWallet::Wallet wallet(0);
    bool created = false;
    if (wallet.openFile(path.c_str(), created, 4, 0))
        return false;
    const bool found = wallet.getCard(cardId, card) == 0;
    wallet.close();
    return found;
}

bool writeBytes(const std::wstring& path, const std::vector<uint8_t>& bytes)
{
    std::string file;
    if (!wideToPath(path.c_str(), file))
        return false;
    // The old contents are dropped first, so shorter data leaves no tail behind; truncateFile()
    // depends on that.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// Where the bytes first occur in the file's bytes; npos when they do not.
size_t find(const std::vector<uint8_t>& file, const std::vector<uint8_t>& bytes)
{
    // An empty pattern matches at position 0 of a file that is not empty, so flipBitNear() with no
    // bytes counts its offset from the start of the file.
    const auto at = std::search(file.begin(), file.end(), bytes.begin(), bytes.end());
    return at == file.end() ? std::string::npos : static_cast<size_t>(at - file.begin());
}

} // namespace

size_t storedFieldWord(const std::wstring& path, uint64_t cardId, uint16_t fieldId)
{
    DDCardRec card;
    if (!readStored(path, cardId, card))
        return 0;
    // FindField() points at the field's payload, and the id word is the one before it: payload 5
    // gives word 4. Position 0 stands for a missing field.
    const uint32_t payload = card.FindField(fieldId);
    return payload ? payload - 1 : 0;
}

size_t storedRecordWords(const std::wstring& path, uint64_t cardId)
{
    DDCardRec card;
    return readStored(path, cardId, card) ? card.GetLength() : 0;
}

bool flipCardRecordBit(const std::wstring& path, uint64_t cardId, size_t word, int bit)
{
    DDCardRec card;
    if (!readStored(path, cardId, card) || word >= card.GetLength())
        return false;
    std::vector<uint8_t> stored;
    for (uint32_t i = 0; i < card.GetLength(); ++i) {
        // Rebuilds the bytes as the file holds them, each word complemented and low byte first:
        // 0x0012 becomes 0xFFED and is searched for as ED FF. The cast cuts off the upper bits
        // that ~ gets from promotion to int.
        const auto complemented = static_cast<uint16_t>(~card.GetRecord()[i]);
        stored.push_back(static_cast<uint8_t>(complemented));
        stored.push_back(static_cast<uint8_t>(complemented >> 8));
    }
    std::vector<uint8_t> file = bytesOf(path);
    const size_t at = find(file, stored);
    if (at == std::string::npos)
        return false;
    // Word 3, bit 10 is byte 3 * 2 + 1 = 7 of the record, bit 2. The bit must be 0 to 15, or the
    // flip lands outside the word. Flipping a complemented bit flips the same bit in the record as
    // read.
    file[at + word * 2 + static_cast<size_t>(bit / 8)] ^= static_cast<uint8_t>(1u << (bit % 8));
    return writeBytes(path, file);
}

bool flipBitNear(const std::wstring& path, const std::string& bytes, std::ptrdiff_t offset, int bit)
{
    std::vector<uint8_t> file = bytesOf(path);
    const size_t at = find(file, std::vector<uint8_t>(bytes.begin(), bytes.end()));
    // The offset may be negative, so the sum is made with signed numbers and compared with 0
    // before it is turned into an index.
    if (at == std::string::npos || static_cast<std::ptrdiff_t>(at) + offset < 0 ||
        static_cast<size_t>(static_cast<std::ptrdiff_t>(at) + offset) >= file.size())
        return false;
    // Only this one byte is addressed, so the bit must be 0 to 7.
    file[static_cast<size_t>(static_cast<std::ptrdiff_t>(at) + offset)] ^= static_cast<uint8_t>(1u << bit);
    return writeBytes(path, file);
}

bool rewriteHeader(const std::wstring& path, const std::function<void(uint8_t* header)>& edit)
{
    constexpr size_t kBlock = 512, kChecksum = 132;
    std::vector<uint8_t> file = bytesOf(path);
    if (file.size() < kBlock)
        return false;
    // The edit runs before the checksum is worked out, so anything it writes to bytes 132 and 133
    // is replaced below.
    edit(file.data());
    // The block's 256 little-endian words sum to 0.
    file[kChecksum] = file[kChecksum + 1] = 0;
    // The checksum word was cleared so that it adds nothing here. Its final value is the negated
    // sum modulo 65536: a sum of 0x1234 gives 0xEDCC, stored as CC ED.
    uint16_t sum = 0;
    for (size_t i = 0; i < kBlock; i += 2)
        sum = static_cast<uint16_t>(sum + (file[i] | (file[i + 1] << 8)));
    const auto checksum = static_cast<uint16_t>(0 - sum);
    file[kChecksum] = static_cast<uint8_t>(checksum);
    file[kChecksum + 1] = static_cast<uint8_t>(checksum >> 8);
    return writeBytes(path, file);
}

bool truncateFile(const std::wstring& path, size_t size)
{
    std::vector<uint8_t> file = bytesOf(path);
    // A larger size is refused, because resize() would then pad the file with zeros instead of
    // cutting it.
    if (file.size() < size)
        return false;
    file.resize(size);
    return writeBytes(path, file);
}

uint32_t rewriteCard(const std::wstring& path, const wchar_t* password, uint64_t cardId,
                     const std::function<uint32_t(DDCardRec&)>& edit)
{
    DBWallet::Wallet wallet(0);
    bool created = false;
    if (const uint32_t code = wallet.openFile(path.c_str(), created, 4, 0))
        return code;
    uint32_t code = wallet.providePassword(password);
    if (code == 0)
        code = wallet.beginTransaction(true);
    // Entered only when the transaction began, so endTransaction() below always has one to end.
    // Inside, the first non-zero code skips the edit and the update that follow it.
    if (code == 0) {
        DDCardRec card;
        code = wallet.getCard(cardId, card);
        if (code == 0)
            code = card.DecryptWith(*wallet.getCryptor());
        card.setReadable(true);
        if (code == 0)
            code = edit(card);
        if (code == 0)
            code = wallet.updateCard(cardId, card, true);
        // Receives the first failure, or 0, and its own result is what the caller gets.
        code = wallet.endTransaction(code);
    }
    wallet.close();
    return code;
}

} // namespace synctesting
