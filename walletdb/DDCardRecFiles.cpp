/*
 * Stores, shares, reads and re-encrypts the files in a card's attachment and picture slots. A file
 * becomes one record, laid out, filled and then sealed, and goes into a section of the wallet; the
 * card keeps the section number and a file name in its header fields. Embedding ends in
 * storeEmbeddedRecord, which reuses a section of the same content or writes a new one, and then in
 * referSlotTo, which releases the slot's former section before writing the new number.
 * ApplyFileChanges drives this from the changes waiting in m_fileChanges.
 */
#include "walletdb/DDCardRec.h"

#include "base/PathUtils.h"
#include "base/PlatformFactory.h"
#include "walletcrypto/Cryptor.h"
#include "walletcrypto/Md5.h"
#include "walletdb/EmbeddedFileBuffer.h"
#include "walletdb/RecordText.h"
#include "walletdb/WalletDatabase.h"
#include "walletdb/blockfile/LittleEndian.h"
#include "walletdb/blockfile/ResultCodes.h"
#include "walletdb/blockfile/SectionContent.h"

#include <cstring>

namespace DBWallet {

namespace {

constexpr uint32_t kDataOffset = DDCardRec::EMBEDDED_HEAD;
constexpr uint32_t kEncryptedDataOffset = DDCardRec::EMBEDDED_HEAD + DDCardRec::RANDOM_BLOCK_BYTES;

// Spare bytes the cipher's block padding needs after a run of `length` bytes.
uint32_t cipherSpare(const Cryptor& cryptor, uint64_t length)
{
    // The answer runs from 1 to a full block, since a run that already fills its blocks gets one
    // more. With a 16-byte block, a 100-byte file makes a run of 116 bytes; 116 % 16 is 4, so 12
    // bytes are spare. A block size of 0 means no padding.
    const uint32_t block = cryptor.blockOverhead();
    return block ? block - uint32_t(length % block) : 0;
}

// Lays out a record for `length` bytes of file data, which go at `dataOffset`.
uint32_t layoutEmbeddedRecord(const Cryptor* cryptor, uint32_t length, ByteBuffer& record, uint32_t& dataOffset)
{
    dataOffset = cryptor ? kEncryptedDataOffset : kDataOffset;
    // Summed in 64 bits so that a length near the 32-bit limit is refused below instead of
    // wrapping to a small buffer. For 100 bytes and a 16-byte block the record takes 20 + 116 + 12
    // = 148 bytes.
    const uint64_t run = uint64_t(DDCardRec::RANDOM_BLOCK_BYTES) + length;
    const uint64_t size = cryptor ? kDataOffset + run + cipherSpare(*cryptor, run) : kDataOffset + uint64_t(length);
    if (size > UINT32_MAX)
        return DCR_FILE_TOO_BIG_TO_EMBED;
    record = ByteBuffer(uint32_t(size));
    return record.empty() ? DDR_CAN_NOT_ALLOCATE_MEMORY : RESULT_OK;
}

// Writes the head (plain length and MD5 of the data) and, with a cryptor, encrypts a fresh random
// block and the data as one run in place.
uint32_t sealEmbeddedRecord(Cryptor* cryptor, uint32_t length, ByteBuffer& record)
{
    uint8_t* head = record.data();
    putLE32(head, length);
    // The file data must already lie at its offset, and the digest must be taken before the
    // in-place encryption overwrites it. The head stays plain, so equal files can be found without
    // decrypting anything.
    computeMd5(head + 4, head + (cryptor ? kEncryptedDataOffset : kDataOffset), length);
    if (!cryptor)
        return RESULT_OK;
    cpplib::TCRefPtr<cpplib::CryptoSystem> crypto = GetPlatform()->getCryptoSystem();
    if (!crypto || !crypto->getRandomBytes(head + kDataOffset, int(DDCardRec::RANDOM_BLOCK_BYTES)))
        return DCR_CANT_ENCRYPT;
    const uint32_t run = DDCardRec::RANDOM_BLOCK_BYTES + length;
    if (!cryptor->encrypt(head + kDataOffset, head + kDataOffset, run, record.size() - kDataOffset))
        return DCR_CANT_ENCRYPT;
    return RESULT_OK;
}

// Decrypts the run after the head in place and answers the plain data's length. The cipher's
// padding alone would let about one wrong key in 256 through (RC4 has none at all), so the run
// must also be what the head says: the random block and `length` bytes with the head's digest.
uint32_t openEmbeddedRecord(Cryptor& cryptor, ByteBuffer& record, uint32_t& length)
{
    int64_t run = 0;
    if (record.size() < DDCardRec::EMBEDDED_HEAD ||
        !cryptor.decrypt(record.data() + kDataOffset, record.data() + kDataOffset, record.size() - kDataOffset, &run))
        return DCR_CANT_DECRYPT;
    length = getLE32(record.data());
    // The first test keeps the subtraction from wrapping. For a 100-byte file the cipher must give
    // back exactly 116 bytes.
    if (run < int64_t(DDCardRec::RANDOM_BLOCK_BYTES) || uint64_t(run) - DDCardRec::RANDOM_BLOCK_BYTES != length)
        return DCR_CANT_DECRYPT;
    uint8_t digest[kMd5DigestSize];
    computeMd5(digest, record.data() + kEncryptedDataOffset, length);
    return std::memcmp(digest, record.data() + 4, kMd5DigestSize) == 0 ? RESULT_OK : DCR_CANT_DECRYPT;
}

// Null stands both for a wallet without a cryptor and for one whose key is not set, so callers
// need a single test before any cipher work.
Cryptor* keyedCryptor(WalletDatabase& wallet)
{
    Cryptor* cryptor = wallet.getCryptor();
    return cryptor && cryptor->isKeySet() ? cryptor : nullptr;
}

} // namespace

int DDCardRec::GetFileState(int slot) const
{
    // A waiting change hides the stored fields: a queued removal reads as no file even while the
    // section is still in the wallet.
    if (const CardFileChange* change = GetFileChange(slot))
        return change->kind == CardFileChange::EMBED  ? FILE_EMBEDDED
               : change->kind == CardFileChange::LINK ? FILE_LINKED
                                                      : FILE_NONE;
    const bool hasSection = FindField(sectionFieldOf(slot)) != 0;
    const bool hasText = FindField(pathFieldOf(slot)) != 0;
    // A section number without a text counts as no file, so embedding has to write both fields.
    if (hasSection && hasText)
        return FILE_EMBEDDED;
    return hasText ? FILE_LINKED : FILE_NONE;
}

std::wstring DDCardRec::GetLinkedFilePath(int slot, const wchar_t* baseFolder) const
{
    std::wstring path = recordText(*this, pathFieldOf(slot));
    // With the base folder "/docs", the attachment text "a.pdf" becomes "/docs/a.pdf". A text that
    // holds a slash, and any picture text, comes back as stored.
    if (slot == SLOT_ATTACHMENT && GetFileState(slot) != FILE_EMBEDDED && !path.empty() &&
        path.find(L'/') == std::wstring::npos && baseFolder && *baseFolder) {
        std::wstring joined = baseFolder;
        ensureTrailingSlash(joined);
        return joined + path;
    }
    return path;
}

uint16_t DDCardRec::GetEmbeddedFileId(int slot) const { return ShortFieldValue(sectionFieldOf(slot)); }

uint32_t DDCardRec::GetEmbeddedFileRecord(WalletDatabase& wallet, int slot, ByteBuffer& record) const
{
    const uint16_t section = GetEmbeddedFileId(slot);
    if (!section)
        return DDR_FIELD_NOT_FOUND;
    return wallet.readFile(section, record);
}

// Without withPath the section field keeps its old number, and the caller must overwrite or delete
// it afterwards, as referSlotTo and SetFileFromPath do.
uint32_t DDCardRec::RemoveFileRef(WalletDatabase& wallet, int slot, bool withPath)
{
    if (withPath) {
        if (uint32_t code = DeleteField(pathFieldOf(slot)))
            return code;
    }
    const uint16_t section = GetEmbeddedFileId(slot);
    // The slots are numbered 0 and 1, so 1 - slot is the other one. If both slots hold section 7,
    // clearing one leaves the section in place for the other.
    if (section && GetEmbeddedFileId(1 - slot) != section &&
        !wallet.isEmbeddedFileShared(section, LongLongFieldValue(CARD_ID))) {
        const uint32_t code = wallet.deleteFileSection(section);
        // A reference to a section that holds no embedded file has nothing to release.
        if (code && code != DBA_SECTION_NUMBER)
            return code;
    }
    // The section field goes last, so if the release above fails the card still knows which
    // section it refers to.
    return withPath ? DeleteField(sectionFieldOf(slot)) : RESULT_OK;
}

uint32_t DDCardRec::referSlotTo(WalletDatabase& wallet, int slot, uint16_t section, const wchar_t* name)
{
    const uint16_t old = GetEmbeddedFileId(slot);
    // Embedding the same content again finds the section the slot already has; releasing it here
    // could delete the very data the slot is about to refer to.
    if (old && old != section) {
        if (uint32_t code = RemoveFileRef(wallet, slot, false))
            return code;
    }
    if (uint32_t code = PutShortField(sectionFieldOf(slot), section))
        return code;
    return SetCharField(pathFieldOf(slot), name ? getFileNamePart(name) : L"");
}

// Reads the 20-byte head without checking the size, so each caller must hand over at least that
// much.
uint32_t DDCardRec::storeEmbeddedRecord(WalletDatabase& wallet, int slot, const ByteBuffer& record, const wchar_t* name)
{
    // Two files are the same when their length and digest are.
    const uint32_t length = getLE32(record.data());
    uint32_t section = 0;
    uint32_t code = wallet.findFileSection(length, record.data() + 4, section);
    // On a match the record passed in is dropped and the stored one stays as it is, encrypted or
    // not. Any code other than "not found" ends the call before the card is touched.
    if (code == DBW_ERR_SXN_NOT_FOUND)
        code = wallet.storeFile(record.data(), record.size(), section);
    if (code)
        return code;
    return referSlotTo(wallet, slot, uint16_t(section), name);
}

uint32_t DDCardRec::EmbedFileData(WalletDatabase& wallet, int slot, const uint8_t* bytes, uint32_t length,
                                  const wchar_t* name, bool encrypt)
{
    Cryptor* cryptor = nullptr;
    // A request to encrypt fails without a key; it does not fall back to storing the data plain.
    if (encrypt && !(cryptor = keyedCryptor(wallet)))
        return DCR_CANT_ENCRYPT;
    ByteBuffer record;
    uint32_t dataOffset = 0;
    if (uint32_t code = layoutEmbeddedRecord(cryptor, length, record, dataOffset))
        return code;
    if (length)
        std::memcpy(record.data() + dataOffset, bytes, length);
    if (uint32_t code = sealEmbeddedRecord(cryptor, length, record))
        return code;
    return storeEmbeddedRecord(wallet, slot, record, name);
}

uint32_t DDCardRec::AttachEmbeddedRecord(WalletDatabase& wallet, int slot, const uint8_t descriptor[EMBEDDED_HEAD],
                                         const wchar_t* name)
{
    ByteBuffer record(descriptor, EMBEDDED_HEAD);
    if (record.empty())
        return DDR_CAN_NOT_ALLOCATE_MEMORY;
    return storeEmbeddedRecord(wallet, slot, record, name);
}

uint32_t DDCardRec::EmbedStoredRecord(WalletDatabase& wallet, int slot, const ByteBuffer& record, const wchar_t* name)
{
    // The head is the one part looked at here. The run is not decrypted, so a record made under a
    // different key shows up when it is read, not when it is stored.
    if (record.size() < EMBEDDED_HEAD)
        return DCR_CANT_DECRYPT;
    return storeEmbeddedRecord(wallet, slot, record, name);
}

uint32_t DDCardRec::SetFileFromPath(WalletDatabase& wallet, int slot, const wchar_t* path, int mode,
                                    const wchar_t* name)
{
    if (mode == CardFileChange::LINK) {
        if (slot == SLOT_ATTACHMENT)
            return DCR_OPTION_NOT_SUPPORTED;
        // The old section has to be released while its number is still in the card. Deleting the
        // section field at the end turns the slot from embedded into linked.
        if (uint32_t code = RemoveFileRef(wallet, slot, false))
            return code;
        if (uint32_t code = SetCharField(pathFieldOf(slot), getFileNamePart(path)))
            return code;
        return DeleteField(sectionFieldOf(slot));
    }
    if (mode != CardFileChange::EMBED)
        return DCR_OPTION_NOT_SUPPORTED;

    // The file is read whole before the slot's old reference is let go.
    cpplib::TCRefPtr<cpplib::FileSystem> files = GetPlatform()->getFileSystem();
    cpplib::TCRefPtr<cpplib::FileStream> stream =
        files ? files->openStream(path, cpplib::OpenAccess::Read, cpplib::OpenShare::Read,
                                  cpplib::OpenDisposition::OpenExisting, cpplib::OpenOptions::None,
                                  cpplib::OpenOptions::None)
              : nullptr;
    if (!stream)
        return DBA_FILE_OPEN;
    const int64_t size = stream->getSize();
    if (size < 0)
        return DBA_FILE_READ;
    if (size == 0)
        return DBA_ERR_SIZE_ZERO_FILE;
    // This bound also makes the narrowing to 32 bits below exact. With a 16-byte block the largest
    // file gives 20 + 3145695 + 1 = 3145716 bytes; one byte more would need a whole further block.
    if (size > int64_t(MAX_EMBEDDED_FILE))
        return DCR_FILE_TOO_BIG_TO_EMBED;
    // Files read from a path are embedded encrypted; the choice of a plain record exists in
    // EmbedFileData alone.
    Cryptor* cryptor = keyedCryptor(wallet);
    if (!cryptor)
        return DCR_CANT_ENCRYPT;
    const auto length = uint32_t(size);
    ByteBuffer record;
    uint32_t dataOffset = 0;
    if (uint32_t code = layoutEmbeddedRecord(cryptor, length, record, dataOffset))
        return code;
    size_t done = 0;
    // The file is read straight into its place in the record. A short read counts as a failure, so
    // a file that shrank since getSize is not stored with a wrong length.
    if (stream->seek(0) != 0 || !stream->read(record.data() + dataOffset, length, done) || done != length)
        return DBA_FILE_READ;
    stream->close();
    if (uint32_t code = sealEmbeddedRecord(cryptor, length, record))
        return code;
    return storeEmbeddedRecord(wallet, slot, record, name && *name ? name : path);
}

uint32_t DDCardRec::ReadEmbeddedFile(WalletDatabase& wallet, int slot, EmbeddedFileBuffer& file, bool decrypt) const
{
    // Cleared first, so that no failure below leaves an earlier file's content in the buffer.
    file.clear();
    ByteBuffer record;
    if (uint32_t code = GetEmbeddedFileRecord(wallet, slot, record))
        return code;
    if (record.size() < EMBEDDED_HEAD)
        return DCR_CANT_DECRYPT;
    if (!decrypt) {
        // For an encrypted record these raw bytes include the random block and the cipher's
        // padding.
        const uint32_t length = record.size() - EMBEDDED_HEAD;
        file.assign(std::move(record), EMBEDDED_HEAD, length);
        return RESULT_OK;
    }
    Cryptor* cryptor = keyedCryptor(wallet);
    if (!cryptor)
        return DCR_CANT_DECRYPT;
    uint32_t length = 0;
    if (uint32_t code = openEmbeddedRecord(*cryptor, record, length))
        return code;
    file.assign(std::move(record), kEncryptedDataOffset, length);
    return RESULT_OK;
}

// The section itself is rewritten, so one that several slots share must be converted once: a
// second pass with the same old key would no longer open it.
uint32_t DDCardRec::ReencryptEmbeddedFile(WalletDatabase& wallet, Cryptor& oldCryptor, Cryptor& newCryptor,
                                          int slot) const
{
    const uint16_t section = GetEmbeddedFileId(slot);
    if (GetFileState(slot) != FILE_EMBEDDED || !section)
        return RESULT_OK;
    ByteBuffer record;
    if (uint32_t code = wallet.readFile(section, record))
        return code;
    uint32_t length = 0;
    if (uint32_t code = openEmbeddedRecord(oldCryptor, record, length))
        return code;
    // The head and random block are carried over, because length and digest describe the plain
    // data and hold under either key. The spare bytes are worked out anew, as the new cipher may
    // have another block size.
    const uint32_t plainRun = RANDOM_BLOCK_BYTES + length;
    ByteBuffer rewritten(kDataOffset + plainRun + cipherSpare(newCryptor, plainRun));
    if (rewritten.empty())
        return DDR_CAN_NOT_ALLOCATE_MEMORY;
    std::memcpy(rewritten.data(), record.data(), kDataOffset + plainRun);
    if (!newCryptor.encrypt(rewritten.data() + kDataOffset, rewritten.data() + kDataOffset, plainRun,
                            rewritten.size() - kDataOffset))
        return DCR_CANT_ENCRYPT;
    DBAccess* file = wallet.getBlockFile();
    if (!file)
        return DBA_DATABASE_NOT_OPEN;
    // In place: every card that shares the section keeps its reference.
    return replaceSectionContent(*file, section, rewritten.data(), rewritten.size());
}

uint32_t DDCardRec::ApplyFileChanges(WalletDatabase& wallet)
{
    for (int slot : {SLOT_ATTACHMENT, SLOT_PICTURE}) {
        CardFileChange* change = m_fileChanges[slot].get();
        if (!change)
            continue;
        if (uint32_t code = MakeDynamic())
            return code;
        uint32_t code = RESULT_OK;
        const wchar_t* name = change->name.empty() ? change->path.c_str() : change->name.c_str();
        // Bytes held in memory win over a path; an embed without bytes reads its file from the
        // path. A change with neither does nothing and is dropped as applied.
        if (change->kind == CardFileChange::EMBED && !change->bytes.empty())
            code = EmbedFileData(wallet, slot, change->bytes.data(), change->bytes.size(), name, change->encrypt);
        else if (change->kind == CardFileChange::REMOVE)
            code = RemoveFileRef(wallet, slot, true);
        else if (!change->path.empty())
            code = SetFileFromPath(wallet, slot, change->path.c_str(), change->kind, change->name.c_str());
        // A change that failed stays, so that storing the card again retries it.
        if (code)
            return code;
        // Dropped slot by slot: if the picture fails after the attachment succeeded, a retry
        // starts at the picture. The name pointer above points into the change and ends with it.
        m_fileChanges[slot].reset();
    }
    return RESULT_OK;
}

} // namespace DBWallet
