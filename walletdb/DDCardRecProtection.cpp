/*
 * Switches a card's protected part between plain and encrypted, and moves that part between cards
 * as an opaque run of words. Encrypting goes through Protect, which stores the hash, then a new
 * random block, then the padding, and ends in cipherRun; decrypting goes through DecryptWith to
 * the same cipherRun. There the words are copied, turned into bytes, run through the cryptor and
 * put back, and the copy replaces the record at the very end. The delimiter's payload word carries
 * the state, and m_readable relaxes the checks on it.
 */
#include "walletdb/DDCardRec.h"

#include "base/PlatformFactory.h"
#include "base/SecureWipe.h"
#include "walletcrypto/Cryptor.h"
#include "walletcrypto/Md5.h"
#include "walletdb/WalletDatabase.h"
#include "walletdb/blockfile/ResultCodes.h"

#include <cstring>
#include <vector>

namespace DBWallet {

namespace {

// The words of a record being worked on; they may hold decrypted fields.
class ScratchWords {
public:
    // Word 0 of a record is its total length in words, itself included, so it gives the range to
    // copy.
    explicit ScratchWords(const uint16_t* record) : m_words(record, record + record[0]) {}
    ScratchWords(const ScratchWords&) = delete;
    ScratchWords& operator=(const ScratchWords&) = delete;
    ~ScratchWords() { cpplib::secureWipe(m_words.data(), m_words.size() * sizeof(uint16_t)); }
    uint16_t* data() { return m_words.data(); }
    uint16_t& operator[](size_t i) { return m_words[i]; }

private:
    std::vector<uint16_t> m_words;
};

// Words are stored little-endian, so hashes and cipher text are the same on every machine.
void wordsToBytes(const uint16_t* words, uint32_t count, uint8_t* bytes)
{
    // The low byte goes first: the word 0x1014 becomes the bytes 14 10.
    for (uint32_t i = 0; i < count; ++i) {
        bytes[2 * i] = uint8_t(words[i]);
        bytes[2 * i + 1] = uint8_t(words[i] >> 8);
    }
}

void bytesToWords(const uint8_t* bytes, uint32_t count, uint16_t* words)
{
    for (uint32_t i = 0; i < count; ++i)
        words[i] = uint16_t(bytes[2 * i] | (bytes[2 * i + 1] << 8));
}

// A binary field of 16 bytes: length word 9 and eight data words.
void sixteenByteBlock(const uint8_t bytes[16], uint16_t block[9])
{
    block[0] = 9;
    bytesToWords(bytes, 8, block + 1);
}

// Sets the readable flag for a scope and puts the old value back.
class ReadableScope {
public:
    explicit ReadableScope(DDCardRec& card) : m_card(card), m_old(card.isReadable()) { card.setReadable(true); }
    // Restoring in the destructor covers the early returns of PadProtectedPart as well.
    ~ReadableScope() { m_card.setReadable(m_old); }
    ReadableScope(const ReadableScope&) = delete;
    ReadableScope& operator=(const ReadableScope&) = delete;

private:
    DDCardRec& m_card;
    bool m_old;
};

} // namespace

uint32_t DDCardRec::protectedStart(uint16_t delimiterId) const
{
    // FindField answers the position of a field's payload, with the id one word before it. The
    // delimiter's payload is a single word, so the protected part begins right after. Word 0 is
    // the record's length, which leaves 0 free to mean "none".
    const uint32_t payload = FindField(delimiterId);
    return payload ? payload + 1 : 0;
}

uint32_t DDCardRec::UpdateProtectedHash()
{
    if (IsEncrypted())
        return DDR_DATAENCRYPTED;
    const uint32_t length = GetLength();
    uint32_t start = protectedStart(DELIMITER);
    // Without a delimiter the range is empty, unless a random block sets its start below.
    if (!start)
        start = length;
    // The random block and the end marker stay outside the hash, so encrypting the same fields
    // again with a new block or other padding gives the same value.
    if (const uint32_t random = FindField(RANDOM_BLOCK))
        start = nextRecordField(random - 1);
    const uint32_t endMarker = FindField(END_MARKER);
    uint32_t end = endMarker ? endMarker - 1 : length;
    // Keeps the unsigned length end - start from wrapping when the end marker lies before the
    // start.
    if (end < start)
        end = start;

    std::vector<uint8_t> bytes(size_t(end - start) * 2);
    wordsToBytes(GetRecord() + start, end - start, bytes.data());
    uint8_t digest[kMd5DigestSize];
    computeMd5(digest, bytes.data(), uint32_t(bytes.size()));
    cpplib::secureWipe(bytes.data(), bytes.size());
    uint16_t block[9];
    sixteenByteBlock(digest, block);
    return SetBinaryField(PROTECTED_HASH, block);
}

// The random block must be in place before the padding is worked out, because it adds to the words
// being counted. The hash lands in the header and does not change that count.
uint32_t DDCardRec::Protect(Cryptor& cryptor)
{
    if (IsEncrypted())
        return DDR_DATAENCRYPTED;
    if (uint32_t code = UpdateProtectedHash())
        return code;
    // The random block starts the cipher run: it is the card's initialisation block, so it must
    // come from the platform's random source and nowhere else.
    uint8_t random[RANDOM_BLOCK_BYTES] = {};
    cpplib::TCRefPtr<cpplib::CryptoSystem> crypto = GetPlatform()->getCryptoSystem();
    if (!crypto || !crypto->getRandomBytes(random, int(sizeof random)))
        return DCR_CANT_ENCRYPT;
    uint16_t block[9];
    sixteenByteBlock(random, block);
    cpplib::secureWipe(random, sizeof random);
    const uint32_t code = SetBinaryField(RANDOM_BLOCK, block);
    cpplib::secureWipe(block, sizeof block);
    if (code)
        return code;
    uint32_t padding = 0;
    return PadProtectedPart(cryptor, padding);
}

uint32_t DDCardRec::PadProtectedPart(Cryptor& cryptor, uint32_t& padding)
{
    padding = 0;
    ReadableScope readable(*this);
    const uint32_t blockBytes = cryptor.blockOverhead();
    if (blockBytes <= 1)
        return EnsureEndMarker();
    if (IsEncrypted())
        return DDR_DATAENCRYPTED;
    const uint32_t endMarker = FindField(END_MARKER);
    if (!endMarker)
        return RESULT_OK;
    const uint32_t start = protectedStart(DELIMITER);
    if (!start)
        return DDR_FIELD_NOT_FOUND;
    const uint32_t blockWords = blockBytes / 2;
    // The marker's length word counts itself, so the rest is padding from an earlier call. Leaving
    // it out of the count lets a repeated call reach the same result.
    const uint32_t dataWords = GetRecord()[endMarker] - 1u;
    const uint32_t words = GetLength() - start - dataWords;
    // With a 16-byte block, 37 words give 37 % 8 = 5 and a pad of 3, making 40 words and a marker
    // of 4, 0, 0, 0. A part of 40 words gets a full 8 more, as the cipher's padding needs room
    // even then.
    const uint32_t pad = blockWords - words % blockWords;
    std::vector<uint16_t> marker(pad + 1, 0);
    marker[0] = uint16_t(pad + 1);
    if (uint32_t code = ReplaceBinaryFieldAt(endMarker, marker.data()))
        return code;
    padding = pad;
    return RESULT_OK;
}

uint32_t DDCardRec::Decrypt(WalletDatabase& wallet)
{
    if (!IsEncrypted())
        return RESULT_OK;
    Cryptor* cryptor = wallet.getCryptor();
    if (!cryptor)
        return DBW_ENCRYPTION_NOT_INITIALIZED;
    return DecryptWith(*cryptor);
}

// Works on everything after the delimiter field; the delimiter itself stays plain so that the
// state can be read without a key. The padding count matters for encryption and is ignored when
// decrypting.
uint32_t DDCardRec::cipherRun(Cryptor& cryptor, uint16_t delimiterId, bool encrypt, uint32_t padding)
{
    const uint32_t delimiter = FindField(delimiterId);
    if (!delimiter)
        return DDR_FIELD_NOT_FOUND;
    const uint32_t start = delimiter + 1;
    const uint32_t length = GetLength();
    const uint32_t words = length - start;
    ScratchWords scratch(GetRecord());
    ByteBuffer run(words * 2);
    if (words && run.empty())
        return DDR_CAN_NOT_ALLOCATE_MEMORY;

    // Continuing the 37-word case, 74 bytes are encrypted into room for 80. The 3 words left out
    // are the marker's zeros, while its length word of 4 is inside the run, so decryption can put
    // the zeros back.
    if (encrypt) {
        // The padding words give the cipher's block padding room.
        const uint32_t plainWords = words - padding;
        wordsToBytes(scratch.data() + start, plainWords, run.data());
        if (!cryptor.encrypt(run.data(), run.data(), int64_t(plainWords) * 2, int64_t(words) * 2))
            return DCR_CANT_ENCRYPT;
        bytesToWords(run.data(), words, scratch.data() + start);
        scratch[delimiter] = uint16_t(scratch[delimiter] | DELIMITER_OPAQUE);
    } else {
        wordsToBytes(scratch.data() + start, words, run.data());
        int64_t plainBytes = 0;
        // An odd byte count cannot be a run of words, and a count above the input would overrun
        // the scratch copy.
        if (!cryptor.decrypt(run.data(), run.data(), int64_t(words) * 2, &plainBytes) || plainBytes < 0 ||
            plainBytes > int64_t(words) * 2 || plainBytes % 2)
            return DCR_CANT_DECRYPT;
        const auto plainWords = uint32_t(plainBytes / 2);
        bytesToWords(run.data(), plainWords, scratch.data() + start);
        // What the cipher padding took back are the end marker's zero words.
        std::memset(scratch.data() + start + plainWords, 0, size_t(words - plainWords) * sizeof(uint16_t));
        // A wrong key is caught here: the protected part begins with the random block.
        if (!m_readable && (plainWords == 0 || scratch[start] != RANDOM_BLOCK))
            return DCR_CANT_DECRYPT;
        scratch[delimiter] = uint16_t(scratch[delimiter] & ~DELIMITER_OPAQUE);
    }
    // The record's words change only now that the whole run succeeded.
    return DupRecord(scratch.data());
}

uint32_t DDCardRec::DecryptWith(Cryptor& cryptor, uint16_t delimiterId)
{
    // Tested before the state, so a non-dynamic record is refused here even when it is already
    // plain.
    if (!isDynamic())
        return DDR_NON_DYNAMIC;
    if (!IsEncrypted(delimiterId))
        return RESULT_OK;
    if (!cryptor.isKeySet())
        return DBW_ENCRYPTION_NOT_INITIALIZED;
    return cipherRun(cryptor, delimiterId, false, 0);
}

uint32_t DDCardRec::SetProtection(Cryptor& cryptor, bool encrypted, bool allowProtect, uint16_t delimiterId)
{
    // A card already in the wanted state succeeds without a key and without being dynamic.
    if (IsEncrypted(delimiterId) == encrypted)
        return RESULT_OK;
    if (!cryptor.isKeySet())
        return DBW_ENCRYPTION_NOT_INITIALIZED;
    if (!encrypted)
        return DecryptWith(cryptor, delimiterId);
    if (!isDynamic())
        return DDR_NON_DYNAMIC;
    // From here on the card is changed: if the cipher fails later, it stays plain but keeps the
    // new hash, random block and padding.
    if (allowProtect) {
        if (uint32_t code = Protect(cryptor))
            return code;
    }
    uint32_t padding = 0;
    // Protect has padded already but drops the count. This second call finds the same padding
    // again and hands it to cipherRun.
    if (uint32_t code = PadProtectedPart(cryptor, padding))
        return code;
    return cipherRun(cryptor, delimiterId, true, padding);
}

uint32_t DDCardRec::EncryptCard(Cryptor& cryptor)
{
    if (IsEncrypted())
        return RESULT_OK;
    return SetProtection(cryptor, true, true);
}

uint32_t DDCardRec::StripEncryptedPart()
{
    if (!isDynamic())
        return DDR_NON_DYNAMIC;
    const uint32_t delimiter = FindField(DELIMITER);
    if (!delimiter)
        return RESULT_OK;
    // The cut starts at the delimiter's id. With its payload at word 31 of a 90-word record, 60
    // words go and words 0 to 29 remain.
    return growRecord(-int32_t(GetLength() - (delimiter - 1)));
}

bool DDCardRec::GetEncryptedPart(const uint16_t*& start, uint32_t& length) const
{
    const uint32_t delimiter = FindField(DELIMITER);
    if (!delimiter) {
        start = nullptr;
        length = 0;
        return false;
    }
    // Points into the record itself, so the run must be used or copied before the card is changed.
    // It is handed out whichever state the delimiter shows.
    start = GetRecord() + delimiter - 1;
    length = GetLength() - (delimiter - 1);
    return true;
}

uint32_t DDCardRec::SetEncryptedPart(const uint16_t* words, uint32_t length)
{
    if (!isDynamic())
        return DDR_NON_DYNAMIC;
    // The shortest valid run is the delimiter's id and its state word.
    if (length < 2 || words[0] != DELIMITER)
        return DDR_INVALID_FIELD_LENGTH;
    // Every field from the delimiter's number on belongs to the part being replaced.
    uint32_t position = 0;
    FindInsertPosition(DELIMITER, position);
    if (uint64_t(position) + length > MAX_WORDS)
        return DDR_INVALID_FIELD_LENGTH;
    std::vector<uint16_t> record(GetRecord(), GetRecord() + position);
    record.insert(record.end(), words, words + length);
    // The copied word 0 still holds the old length and must be corrected before DupRecord takes
    // the words: 30 kept words and a run of 60 give 90.
    record[0] = uint16_t(record.size());
    const uint32_t code = DupRecord(record.data());
    cpplib::secureWipe(record.data(), record.size() * sizeof(uint16_t));
    return code;
}

} // namespace DBWallet
