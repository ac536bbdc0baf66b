/*
 * Keeps a wallet file inside an encrypted container. load() parses version, header and device list
 * without a key and leaves m_reader standing at the payload; an unlock call then obtains m_key,
 * and extractWallet() decrypts the payload into a target file. packWallet() goes the other way,
 * taking the password data from the local wallet and writing a whole new container, while
 * storeDeviceList() rewrites header and devices and copies the payload over. A reader serves one
 * pass over the payload, so these methods give it up. Files are replaced through a temporary one,
 * so a failed write leaves the old file in place.
 */
#include "sync/cloudwallet/CloudWalletContainer.h"

#include "base/PlatformFactory.h"
#include "base/ReplacementFile.h"
#include "sync/cloudwallet/CloudWalletCodes.h"
#include "sync/cloudwallet/CloudWalletKeyCache.h"
#include "sync/cloudwallet/CloudWalletPayload.h"
#include "sync/cloudwallet/SbffWriter.h"
#include "walletdb/DefaultWalletPassword.h"
#include "walletdb/Wallet.h"

#include <cerrno>
#include <cstring>

namespace Sync {

namespace {

constexpr SbffTag kContainerTag = sbffTag("KWLT");
constexpr SbffTag kContainerVersionTag = sbffTag("CWVR");
constexpr SbffTag kHeaderTag = sbffTag("HEDR");
// load() refuses a higher version with 8002 and packWallet() writes 1 or 2, so a new version has
// to be added in both places.
constexpr uint32_t kMaxContainerVersion = 2;
// Opened for reading and writing, as the sync engine opens wallets.
constexpr uint32_t kWalletOpenMode = 4;
// The key type from exportKeyRecords() for which rekey() carries the wallet's own rounds, salt and
// IV into the header.
constexpr uint32_t kKeyRecordsKind = 2;
constexpr uint32_t kHintCapacity = 33;

// Null unless a test sets it. The section writer then writes to the stream it returns, while
// replaceContainer() still flushes and closes the real one.
CloudWalletContainer::StreamWrapper g_storeStreamWrapper = nullptr;

bool sameBytes(const ByteBuffer& held, const uint8_t* bytes, uint32_t length)
{
    // For length 0 memcmp is not called, so null pointers do no harm there.
    return held.size() == length && (length == 0 || std::memcmp(held.data(), bytes, length) == 0);
}

// An error number of 0 or below becomes -EIO, since a 0 returned after a failure would read as
// success; 2 becomes -2.
int32_t negatedError(int error) { return error > 0 ? -error : -EIO; }

// Reads the next section header and checks its tag; 8001 for another one.
int32_t expectSection(sbffReader& reader, const SbffTag& expected, uint32_t& type)
{
    SbffTag tag;
    uint32_t size = 0;
    if (const int32_t rc = reader.readHeader(tag, type, size))
        return rc;
    return tag == expected ? 0 : kUnexpectedSection;
}

// The current time in 100-ns units since 1601, whole seconds.
uint64_t nowFileTime()
{
    const cpplib::TCRefPtr<cpplib::TimeSystem> time = GetPlatform()->getTimeSystem();
    uint64_t now = 0;
    if (time)
        time->now(now);
    // One second is 10,000,000 units, so 25,000,000 becomes 20,000,000. Without a time system the
    // result is 0.
    return now - now % 10000000;
}

} // namespace

void CloudWalletContainer::setStoreStreamWrapperForTesting(StreamWrapper wrapper) { g_storeStreamWrapper = wrapper; }

CloudWalletContainer::CloudWalletContainer(cpplib::TCRefPtr<cpplib::File> file, uint32_t newIterations)
    : m_file(std::move(file)), m_newIterations(newIterations)
{}

std::wstring CloudWalletContainer::containerPath() const
{
    wchar_t path[4096] = {};
    return m_file && m_file->getPath(path, int(std::size(path))) ? std::wstring(path) : std::wstring();
}

// An existing file is parsed into locals and the members are set only once all of it was read, so
// a failed load leaves the earlier state as it was. A header without a reader is not enough to
// return early: the payload may have been consumed, and only parsing again gets back to it.
int32_t CloudWalletContainer::load()
{
    if (m_header && m_reader)
        return 0;
    // No file yet counts as success: the result is a fresh header and no reader, which is how
    // extractWallet() tells that there is no wallet to extract.
    if (!m_file || !m_file->exists()) {
        m_header = new CloudWalletHeader(m_containerVersion);
        m_header->setIterations(m_newIterations);
        return 0;
    }
    const cpplib::TCRefPtr<cpplib::FileSystem> fs = GetPlatform()->getFileSystem();
    const cpplib::TCRefPtr<cpplib::FileStream> stream = fs->openStreamForFile(
        m_file, cpplib::OpenAccess::Read, cpplib::OpenShare::Read, cpplib::OpenDisposition::OpenExisting,
        cpplib::OpenOptions::None, cpplib::OpenOptions::None);
    if (!stream)
        return negatedError(fs->getLastError());
    cpplib::TCRefPtr<sbffReader> reader = new sbffReader(stream);

    uint32_t type = 0, version = 0;
    if (const int32_t rc = expectSection(*reader, kContainerTag, type))
        return rc;
    // Only the group's begin has been read so far; skipping it moves the reader to the first
    // section inside the group.
    if (const int32_t rc = reader->skip())
        return rc;
    if (const int32_t rc = expectSection(*reader, kContainerVersionTag, type))
        return rc;
    if (const int32_t rc = reader->readU32(version))
        return rc;
    if (version > kMaxContainerVersion)
        return kContainerTooNew;
    if (const int32_t rc = expectSection(*reader, kHeaderTag, type))
        return rc;
    if (const int32_t rc = reader->skip())
        return rc;
    cpplib::TCRefPtr<CloudWalletHeader> header = new CloudWalletHeader(version);
    if (const int32_t rc = header->read(*reader))
        return rc;
    DeviceList devices;
    if (const int32_t rc = readDevices(*reader, devices))
        return rc;
    m_containerVersion = version;
    m_header = header;
    m_devices = std::move(devices);
    // The reader now stands just past the device list, where readPayload() and copyPayload() have
    // to start.
    m_reader = reader;
    return 0;
}

int32_t CloudWalletContainer::setPassword(const wchar_t* password)
{
    if (const int32_t rc = loadIfNeeded())
        return rc;
    const ByteBuffer bytes = m_header->passwordBytesFor(password);
    if (bytes.empty())
        return kUnexpectedSection;
    return unlock(bytes.data(), bytes.size());
}

int32_t CloudWalletContainer::unlock(const uint8_t* passwordBytes, uint32_t length)
{
    if (const int32_t rc = loadIfNeeded())
        return rc;
    // With a key already held the bytes are only compared, not tried against the header. Other
    // bytes give 8009, which packWallet() answers with rekey() when the local wallet's password
    // has changed.
    if (!m_key.empty() && !m_passwordBytes.empty())
        return sameBytes(m_passwordBytes, passwordBytes, length) ? 0 : kWrongPassword;
    ByteBuffer key = m_header->unlockKey(passwordBytes, length);
    if (key.empty())
        return kWrongPassword;
    m_key = std::move(key);
    m_passwordBytes = ByteBuffer(passwordBytes, length);
    return 0;
}

// Takes a ready key instead of having the header produce one, but accepts it only if the header
// verifies it together with the password bytes. Unlike unlock(), it can replace a held key that
// belongs to other password bytes.
int32_t CloudWalletContainer::unlockWithKey(const uint8_t* key, uint32_t keyLength, const uint8_t* passwordBytes,
                                            uint32_t length)
{
    if (const int32_t rc = loadIfNeeded())
        return rc;
    if (!m_key.empty() && sameBytes(m_passwordBytes, passwordBytes, length))
        return 0;
    if (!m_header->verifyKey(key, keyLength, passwordBytes, length))
        return kWrongPassword;
    m_key = ByteBuffer(key, keyLength);
    m_passwordBytes = ByteBuffer(passwordBytes, length);
    return 0;
}

// A cached key that does not fit this container is no error: the call goes on to the default
// password, which is tried only if the header's no-password flag is set. The key found that way is
// cached for later calls.
int32_t CloudWalletContainer::unlockWithoutPassword()
{
    if (const int32_t rc = loadIfNeeded())
        return rc;
    const CloudWalletKeyCache::Entry cached = CloudWalletKeyCache::get();
    if (!cached.passwordBytes.empty() && !cached.key.empty() &&
        unlockWithKey(cached.key.data(), cached.key.size(), cached.passwordBytes.data(), cached.passwordBytes.size()) ==
            0)
        return 0;
    if (m_header->getNoPassword() == 0)
        return kWrongPassword;
    if (const int32_t rc = setPassword(DBWallet::defaultWalletPassword()))
        return rc;
    CloudWalletKeyCache::set(m_passwordBytes, m_key);
    return 0;
}

// Runs body on a temporary file and puts that file in the container's place only if body and the
// flush succeeded. body must write the complete container, since nothing of the old file is
// carried over by itself.
template <class Body>
int32_t CloudWalletContainer::replaceContainer(Body body)
{
    const std::wstring path = containerPath();
    if (path.empty())
        return -ENOENT;
    ReplacementFile replacement(path.c_str());
    if (!replacement.file())
        return negatedError(replacement.lastError());
    const cpplib::TCRefPtr<cpplib::FileSystem> fs = GetPlatform()->getFileSystem();
    cpplib::TCRefPtr<cpplib::FileStream> stream = fs->openStreamForFile(
        replacement.file(), cpplib::OpenAccess::ReadWrite, cpplib::OpenShare::None,
        cpplib::OpenDisposition::TruncateExisting, cpplib::OpenOptions::None, cpplib::OpenOptions::None);
    if (!stream)
        return negatedError(fs->getLastError());
    const cpplib::TCRefPtr<cpplib::FileStream> target = g_storeStreamWrapper ? g_storeStreamWrapper(stream) : stream;
    int32_t rc = 0;
    {
        // The inner block gives up the writer before the stream is flushed and closed, so nothing
        // is written through it afterwards.
        cpplib::TCRefPtr<sbffWriter> writer = new sbffWriter(target);
        rc = body(*writer);
    }
    // A write error that shows only at the flush must still stop the replacement, or an incomplete
    // file would take the old container's place.
    if (!rc && !stream->flush())
        rc = negatedError(stream->getLastError());
    stream->close();
    if (!rc && !replacement.replaceTarget())
        rc = negatedError(replacement.lastError());
    return rc; // a temporary file that was not renamed is deleted with `replacement`
}

int32_t CloudWalletContainer::extractWallet(const cpplib::TCRefPtr<cpplib::File>& target)
{
    if (m_key.empty())
        return kNoKey;
    // An earlier pass used up the reader, so the file is parsed again from its start; the key is
    // kept.
    if (!m_reader)
        if (const int32_t rc = load())
            return rc;
    if (!m_reader)
        return -ENOENT; // a new container holds no wallet
    wchar_t path[4096] = {};
    if (!target || !target->getPath(path, int(std::size(path))))
        return -ENOENT;
    ReplacementFile replacement(path);
    if (!replacement.file())
        return negatedError(replacement.lastError());
    const cpplib::TCRefPtr<cpplib::FileSystem> fs = GetPlatform()->getFileSystem();
    cpplib::TCRefPtr<cpplib::FileStream> stream = fs->openStreamForFile(
        replacement.file(), cpplib::OpenAccess::ReadWrite, cpplib::OpenShare::None,
        cpplib::OpenDisposition::TruncateExisting, cpplib::OpenOptions::None, cpplib::OpenOptions::None);
    if (!stream)
        return negatedError(fs->getLastError());
    int32_t rc = readPayload(m_key, *m_reader, *stream);
    m_reader = nullptr; // read past the payload, or left somewhere inside it
    if (!rc && !stream->flush())
        rc = negatedError(stream->getLastError());
    stream->close();
    if (!rc && !replacement.replaceTarget())
        rc = negatedError(replacement.lastError());
    return rc;
}

// Gives the container a new key for the local wallet's password bytes. m_key and m_passwordBytes
// change together, and only after createKey() returned a key, because unlock() compares against
// the one to vouch for the other.
int32_t CloudWalletContainer::rekey(uint32_t keyType, uint32_t rounds, const ByteBuffer& salt, const ByteBuffer& iv,
                                    const ByteBuffer& passwordBytes)
{
    if (keyType == kKeyRecordsKind) {
        m_header->setKeyMethod(2);
        m_header->setInstanceRounds(rounds);
        m_header->setInstanceSalt(salt);
        m_header->setInstanceIv(iv);
    } else {
        m_header->setKeyMethod(1);
    }
    // Only a header without a salt takes the configured iterations; one that has a salt keeps its
    // own count.
    if (m_header->getSalt().empty())
        m_header->setIterations(m_newIterations);
    ByteBuffer key = m_header->createKey(passwordBytes.data(), passwordBytes.size());
    if (key.empty())
        return kNoNewKey;
    m_key = std::move(key);
    m_passwordBytes = passwordBytes;
    return 0;
}

int32_t CloudWalletContainer::packWallet(const cpplib::TCRefPtr<cpplib::File>& localWallet)
{
    if (const int32_t rc = loadIfNeeded())
        return rc;
    uint32_t dbVersion = 0, keyType = 0, rounds = 0;
    ByteBuffer salt, iv, passwordBytes;
    wchar_t hint[kHintCapacity] = {};
    bool noPassword = false;
    {
        // Version, key records and hint are read in one transaction, so they describe the same
        // state. The wallet is closed before the block ends because its file is opened again below
        // as plain bytes for the payload.
        DBWallet::Wallet wallet;
        bool created = false;
        if (const uint32_t code = wallet.openFromFile(localWallet, created, kWalletOpenMode, 0))
            return int32_t(code);
        uint32_t code = wallet.beginTransaction(false);
        if (!code) {
            dbVersion = wallet.getDatabaseVersion();
            code = wallet.exportKeyRecords(keyType, rounds, salt, iv, passwordBytes);
            if (!code)
                code = wallet.getPasswordHint(hint, kHintCapacity);
            noPassword = wallet.isNoPasswordWallet();
            code = wallet.endTransaction(code);
        }
        const uint32_t closed = wallet.close();
        // A close error is reported only if the transaction itself went well; otherwise the
        // earlier code wins.
        if (code || closed)
            return int32_t(code ? code : closed);
    }
    // A wallet of format 12 goes into a version 1 container, one of format 13 into version 2.
    m_containerVersion = dbVersion >= 13 ? 2 : 1;
    m_header->setKind(m_containerVersion);
    m_header->setDbVersion(dbVersion);

    // A failed unlock is no error here: it means no key fits the local wallet's password, so a new
    // one is made. That is possible because the whole payload is written anew with m_key below.
    // With an unchanged password the key stays.
    if (unlock(passwordBytes.data(), passwordBytes.size()) != 0)
        if (const int32_t rc = rekey(keyType, rounds, salt, iv, passwordBytes))
            return rc;

    // The old payload is not needed any more, and the file it was read from is about to be
    // replaced.
    m_reader = nullptr;
    m_header->setChangeVersion(m_header->getChangeVersion() + 1);
    m_header->setChangeTime(nowFileTime());
    m_header->setHint(hint);
    m_header->setNoPassword(noPassword ? 1 : 0);

    const cpplib::TCRefPtr<cpplib::FileSystem> fs = GetPlatform()->getFileSystem();
    // The sections must come in the order load() expects them: group, version, header, devices,
    // then the payload.
    return replaceContainer([&](sbffWriter& writer) {
        int32_t rc = writer.beginGroup(kContainerTag);
        if (!rc)
            rc = writer.putU32(kContainerVersionTag, m_containerVersion);
        if (!rc)
            rc = m_header->write(writer, kHeaderTag);
        if (!rc) {
            updateOwnDevice();
            rc = writeDevices(writer, true);
        }
        if (!rc) {
            const cpplib::TCRefPtr<cpplib::FileStream> input = fs->openStreamForFile(
                localWallet, cpplib::OpenAccess::Read, cpplib::OpenShare::Read, cpplib::OpenDisposition::OpenExisting,
                cpplib::OpenOptions::None, cpplib::OpenOptions::None);
            rc = input ? writePayload(m_key, *input, writer) : negatedError(fs->getLastError());
        }
        if (!rc)
            rc = writer.endGroup(kContainerTag);
        return rc;
    });
}

// Works only between a load and the use of its payload: without a reader there is nothing to copy
// the payload from, and the call returns 0 without writing.
int32_t CloudWalletContainer::storeDeviceList()
{
    if (!m_reader)
        return 0;
    // An unchanged list leaves the file and its change version alone; only the reader is given up.
    if (!m_changed) {
        m_reader = nullptr;
        return 0;
    }
    m_header->setChangeVersion(m_header->getChangeVersion() + 1);
    m_header->setChangeTime(nowFileTime());
    const cpplib::TCRefPtr<sbffReader> reader = m_reader;
    const int32_t rc = replaceContainer([&](sbffWriter& writer) {
        int32_t result = writer.beginGroup(kContainerTag);
        if (!result)
            result = writer.putU32(kContainerVersionTag, m_containerVersion);
        if (!result)
            result = m_header->write(writer, kHeaderTag);
        if (!result) {
            updateOwnDevice();
            result = writeDevices(writer, false);
        }
        // The payload is copied from where load() left the reader and without m_key, so this step
        // needs no password.
        if (!result)
            result = copyPayload(*reader, writer);
        m_reader = nullptr;
        if (!result)
            result = writer.endGroup(kContainerTag);
        return result;
    });
    // Cleared only once the new file has taken the old one's place.
    if (!rc)
        m_changed = false;
    return rc;
}

} // namespace Sync
