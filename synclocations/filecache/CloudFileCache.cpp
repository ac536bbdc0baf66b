/*
 * Keeps what is known of a cloud folder's files as a JSON array of records, loaded on first use
 * and written back after a change when there is a cache folder. A full service listing is
 * collected in an array of its own and swapped in by commitListing, while single files go through
 * updateFile, addFile and removeFile. Methods ending in Locked expect the caller to hold m_lock.
 * Local copies are read and written outside that lock, each with a small version file beside it,
 * and a copy is handed out when that version equals the one in the metadata.
 */
#include "synclocations/filecache/CloudFileCache.h"

#include "base/NoCaseCompare.h"
#include "base/ReplacementFile.h"
#include "base/UnicodeConversions.h"
#include "rest/ArrayValue.h"
#include "rest/CompactJSONWriter.h"
#include "rest/JSONParser.h"
#include "rest/RecordValue.h"
#include "rest/StringValue.h"

#include <unordered_map>

namespace Sync {

using cpplib::TCRefPtr;
using cpprestlib::Value;
using cpprestlib::ValueType;

namespace {

constexpr const wchar_t* kMetadataName = L"CachedMetadata.json";
constexpr const wchar_t* kFileName = L"fileName";
constexpr const wchar_t* kFileId = L"fileId";
constexpr const wchar_t* kVersion = L"version";

// getWalletList compares the result with "cwlt", so the folding has to give lower case.
std::wstring folded(const std::wstring& name)
{
    std::wstring out(name);
    for (wchar_t& c : out)
        c = wchar_t(foldAsciiCase(static_cast<unsigned long>(c)));
    return out;
}

// The optional keeps "no text" apart from an empty string. Callers compare these optionals
// directly, and two without a value count as equal.
std::optional<std::wstring> member(const Value& record, const wchar_t* name)
{
    const TCRefPtr<Value> value = record.getMember(name);
    if (value->getType() != ValueType::String)
        return std::nullopt;
    return value->getString();
}

// A null id or version leaves the member out of the record instead of storing an empty text.
TCRefPtr<Value> newRecord(const std::wstring& name, const std::wstring* fileId, const std::wstring* version)
{
    TCRefPtr<Value> record = cpprestlib::RecordValue::create(nullptr, nullptr, 0);
    record->setMemberText(kFileName, name);
    if (fileId)
        record->setMemberText(kFileId, *fileId);
    if (version)
        record->setMemberText(kVersion, *version);
    return record;
}

TCRefPtr<FileCacheChanges> noChanges() { return TCRefPtr<FileCacheChanges>(new FileCacheChanges()); }

// Writes the value as UTF-8 JSON under a temporary name in the target's folder, renamed over it.
bool writeJSONFile(const std::wstring& path, const Value& value)
{
    const std::string bytes = wideToUtf8String(cpprestlib::writeCompactJSON(value).c_str());
    ReplacementFile file(path.c_str());
    // The && chain keeps the order: the target is replaced after the file was opened and the bytes
    // were written, and a failed step skips the rename.
    return file.file() && file.write(bytes.data(), bytes.size()) && file.replaceTarget();
}

// Returns null when the file can't be opened, isn't valid UTF-8 or isn't valid JSON; callers treat
// these cases alike, as no usable file.
TCRefPtr<Value> readJSONFile(cpplib::FileSystem& fileSystem, const std::wstring& path)
{
    const TCRefPtr<cpplib::FileStream> stream = fileSystem.openStream(
        path.c_str(), cpplib::OpenAccess::Read, cpplib::OpenShare::Read, cpplib::OpenDisposition::OpenExisting,
        cpplib::OpenOptions::None, cpplib::OpenOptions::None);
    if (!stream)
        return nullptr;
    std::string bytes;
    char chunk[16384];
    size_t done = 0;
    while (stream->read(chunk, sizeof chunk, done) && done > 0)
        bytes.append(chunk, done);
    stream->close();
    std::wstring text;
    // Decoding waits until the whole file is read, because a multi-byte character may be split
    // between two chunks.
    if (!assignUtf8ToWString(bytes.data(), int(bytes.size()), text))
        return nullptr;
    try {
        cpplib::TCRefPtr<cpprestlib::JSONParser> parser(new cpprestlib::JSONParser());
        return parser->parse(text.c_str());
    } catch (const cpprestlib::JSONParser::JSONParserException&) {
        return nullptr;
    }
}

// Name and id of a record, when it has both: records without them match nothing.
struct Identity {
    std::wstring foldedName;
    std::wstring fileId;
};

std::optional<Identity> identityOf(const Value& record)
{
    const std::optional<std::wstring> name = member(record, kFileName);
    const std::optional<std::wstring> id = member(record, kFileId);
    if (!name || !id)
        return std::nullopt;
    return Identity{folded(*name), *id};
}

// The records of an array by folded name and id, for the listing comparison (n + m, not n × m).
std::unordered_multimap<std::wstring, const Value*> indexByIdentity(const Value& records)
{
    // The map holds bare pointers into the array, which keeps the records alive, so an index is
    // usable only as long as its array keeps those records.
    std::unordered_multimap<std::wstring, const Value*> index;
    for (size_t i = 0; i < records.getCount(); ++i) {
        const TCRefPtr<Value> record = records.getAt(int(i));
        // The NUL keeps the two parts of the key apart: name "ab" with id "c" and name "a" with id
        // "bc" would otherwise both give "abc".
        if (const std::optional<Identity> identity = identityOf(*record))
            index.emplace(identity->foldedName + L'\0' + identity->fileId, record.get());
    }
    return index;
}

const Value* findIn(const std::unordered_multimap<std::wstring, const Value*>& index, const Value& record)
{
    const std::optional<Identity> identity = identityOf(record);
    if (!identity)
        return nullptr;
    const auto found = index.find(identity->foldedName + L'\0' + identity->fileId);
    return found == index.end() ? nullptr : found->second;
}

} // namespace

CloudFileCache::CloudFileCache(cpplib::PlatformFactory* platform, const TCRefPtr<cpplib::Folder>& folder)
    : m_fileSystem(platform->getFileSystem()), m_folder(folder)
{
    if (m_folder) {
        wchar_t path[4096];
        // Both paths stay empty when there is no folder or its path can't be had. An empty path is
        // the sign for memory-only use that copyPath, metadataLocked and saveMetadataLocked test.
        if (m_folder->getPath(path, int(std::size(path)))) {
            m_folderPath = path;
            m_metadataPath = m_folderPath;
            m_fileSystem->appendPath(m_metadataPath, kMetadataName);
        }
    }
}

bool CloudFileCache::isLocalCopyName(const std::wstring& name)
{
    return !name.empty() && name != L"." && name != L".." && name.find(L'/') == std::wstring::npos &&
           name.find(L'\0') == std::wstring::npos;
}

// Loads the records on the first call and returns an array from then on, so callers needn't check
// the type. The reference belongs to the current m_metadata and must not be used once
// commitListing has put another array there.
Value& CloudFileCache::metadataLocked()
{
    if (!m_metadata) {
        if (!m_metadataPath.empty())
            m_metadata = readJSONFile(*m_fileSystem, m_metadataPath);
        // Only an array of records is a cache; anything else is as good as no file.
        if (!m_metadata || m_metadata->getType() != ValueType::Array)
            m_metadata = cpprestlib::ArrayValue::create(nullptr, 0);
    }
    return *m_metadata;
}

void CloudFileCache::saveMetadataLocked()
{
    if (!m_metadataPath.empty())
        writeJSONFile(m_metadataPath, metadataLocked());
}

// Returns the position of the first record with this name, or -1. The position holds only while
// the caller keeps the lock and leaves the array's order alone.
int CloudFileCache::findLocked(const std::wstring& name)
{
    const Value& records = metadataLocked();
    const std::wstring wanted = folded(name);
    for (size_t i = 0; i < records.getCount(); ++i) {
        const std::optional<std::wstring> recorded = member(*records.getAt(int(i)), kFileName);
        if (recorded && folded(*recorded) == wanted)
            return int(i);
    }
    return -1;
}

std::wstring CloudFileCache::getFileId(const std::wstring& name)
{
    std::lock_guard lock(m_lock);
    const int index = findLocked(name);
    return index < 0 ? std::wstring() : member(*metadataLocked().getAt(index), kFileId).value_or(L"");
}

std::wstring CloudFileCache::getVersion(const std::wstring& name)
{
    std::lock_guard lock(m_lock);
    const int index = findLocked(name);
    return index < 0 ? std::wstring() : member(*metadataLocked().getAt(index), kVersion).value_or(L"");
}

std::vector<std::wstring> CloudFileCache::getWalletList()
{
    std::lock_guard lock(m_lock);
    std::vector<std::wstring> wallets;
    const Value& records = metadataLocked();
    for (size_t i = 0; i < records.getCount(); ++i) {
        const std::optional<std::wstring> name = member(*records.getAt(int(i)), kFileName);
        if (!name)
            continue;
        // Only the text after the last dot counts: "a.b.CWLT" is listed, "a.cwlt.json" and a plain
        // "cwlt" are not.
        const size_t dot = name->rfind(L'.');
        if (dot != std::wstring::npos && folded(name->substr(dot + 1)) == L"cwlt")
            wallets.push_back(*name);
    }
    return wallets;
}

// The new array is not yet part of the cache, so a listing can be filled without the lock and
// dropped without effect if the service fails halfway.
TCRefPtr<Value> CloudFileCache::beginListing() { return cpprestlib::ArrayValue::create(nullptr, 0); }

bool CloudFileCache::addListingEntry(const TCRefPtr<Value>& listing, const std::wstring& name,
                                     const std::wstring* fileId, const std::wstring* version)
{
    listing->append(newRecord(name, fileId, version));
    return true;
}

CloudFileCache::Changes CloudFileCache::commitListing(const TCRefPtr<Value>& listing)
{
    std::lock_guard lock(m_lock);
    m_stale = false;
    // A null listing, or one that is no array, counts as empty, so each cached file is then
    // reported as removed.
    const TCRefPtr<Value> listed =
        listing && listing->getType() == ValueType::Array ? listing : cpprestlib::ArrayValue::create(nullptr, 0);
    const Value& cached = metadataLocked();
    const auto listedIndex = indexByIdentity(*listed);
    const auto cachedIndex = indexByIdentity(cached);
    FileCacheChanges::Names changed, removed, added;
    for (size_t i = 0; i < cached.getCount(); ++i) {
        const TCRefPtr<Value> record = cached.getAt(int(i));
        const std::wstring name = member(*record, kFileName).value_or(L"");
        // The id is part of the match. With A (id 1, v1) and B (id 2, v1) cached, and A (id 1, v2)
        // and B (id 3, v1) listed, A is changed, while B is both removed and added: a new file
        // under an old name.
        const Value* match = findIn(listedIndex, *record);
        if (!match)
            removed.push_back(name);
        else if (member(*match, kVersion) != member(*record, kVersion))
            changed.push_back(name);
    }
    for (size_t i = 0; i < listed->getCount(); ++i) {
        const TCRefPtr<Value> record = listed->getAt(int(i));
        if (!findIn(cachedIndex, *record))
            added.push_back(member(*record, kFileName).value_or(L""));
    }
    // The old array stays in this case. If the listing differs just in the case of a name, the
    // recorded spelling remains, and with it the name of the local copy.
    if (changed.empty() && removed.empty() && added.empty())
        return noChanges();
    // This comes after both loops because cached and cachedIndex refer to the old array. The
    // caller's listing object itself becomes the cache, so nothing may be appended to it
    // afterwards.
    m_metadata = listed;
    saveMetadataLocked();
    return TCRefPtr<FileCacheChanges>(new FileCacheChanges(&changed, &removed, &added));
}

// A null id or version means "leave as it is". An unknown name gets a new record and is reported
// as added, a known one is reported as changed if a value differs, and the file is saved in just
// these cases.
CloudFileCache::Changes CloudFileCache::updateFileLocked(const std::wstring& name, const std::wstring* fileId,
                                                         const std::wstring* version)
{
    const int index = findLocked(name);
    if (index < 0) {
        metadataLocked().append(newRecord(name, fileId, version));
        saveMetadataLocked();
        return TCRefPtr<FileCacheChanges>(new FileCacheChanges(nullptr, nullptr, &name));
    }
    const TCRefPtr<Value> record = metadataLocked().getAt(index);
    bool set = false;
    // A missing member differs from any text, even an empty one, so it is filled in here.
    if (fileId && member(*record, kFileId) != *fileId) {
        record->setMemberText(kFileId, *fileId);
        set = true;
    }
    if (version && member(*record, kVersion) != *version) {
        record->setMemberText(kVersion, *version);
        set = true;
    }
    if (!set)
        return noChanges();
    saveMetadataLocked();
    return TCRefPtr<FileCacheChanges>(new FileCacheChanges(&name, nullptr, nullptr));
}

CloudFileCache::Changes CloudFileCache::updateFile(const std::wstring& name, const std::wstring* fileId,
                                                   const std::wstring* version)
{
    std::lock_guard lock(m_lock);
    return updateFileLocked(name, fileId, version);
}

// Takes m_lock itself, and std::mutex is not recursive, so this must not be called with the lock
// held.
std::wstring CloudFileCache::recordedName(const std::wstring& name)
{
    std::lock_guard lock(m_lock);
    const int index = findLocked(name);
    return index < 0 ? name : member(*metadataLocked().getAt(index), kFileName).value_or(name);
}

std::optional<std::wstring> CloudFileCache::copyPath(const std::wstring& recorded) const
{
    if (m_folderPath.empty() || !isLocalCopyName(recorded))
        return std::nullopt;
    std::wstring path = m_folderPath;
    m_fileSystem->appendPath(path, recorded.c_str());
    return path;
}

bool CloudFileCache::writeLocalCopy(const std::wstring& name, const std::wstring& localPath,
                                    const std::wstring& version)
{
    const std::optional<std::wstring> copy = copyPath(recordedName(name));
    if (!copy)
        return false;
    // The copy is written before its version file. If either step fails while going from v1 to v2,
    // the version file still says v1 but the metadata already says v2, so isCachedCopyCurrent
    // turns the copy down.
    if (!m_fileSystem->copyFile(localPath.c_str(), copy->c_str(), true))
        return false;
    TCRefPtr<Value> versionRecord = cpprestlib::RecordValue::create(nullptr, nullptr, 0);
    versionRecord->setMemberText(kVersion, version);
    return writeJSONFile(*copy + L".json", *versionRecord);
}

bool CloudFileCache::storeLocalCopy(const std::wstring& name, const std::wstring& localPath,
                                    const std::wstring& version)
{
    // The version is recorded whether or not a copy can be written; the returned bool speaks of
    // the local copy alone.
    updateFile(name, nullptr, &version);
    return writeLocalCopy(name, localPath, version);
}

CloudFileCache::Changes CloudFileCache::addFile(const std::wstring& name, const std::wstring& localPath,
                                                const std::wstring& fileId, const std::wstring& version)
{
    Changes changes = updateFile(name, &fileId, &version);
    // The result is left out because the returned changes describe the metadata, which is already
    // updated.
    writeLocalCopy(name, localPath, version);
    return changes;
}

CloudFileCache::Changes CloudFileCache::removeFileLocked(const std::wstring& name)
{
    const int index = findLocked(name);
    if (index < 0)
        return noChanges();
    metadataLocked().removeAt(index);
    saveMetadataLocked();
    return TCRefPtr<FileCacheChanges>(new FileCacheChanges(nullptr, &name, nullptr));
}

CloudFileCache::Changes CloudFileCache::removeFile(const std::wstring& name)
{
    std::lock_guard lock(m_lock);
    return removeFileLocked(name);
}

CloudFileCache::Changes CloudFileCache::deleteFile(const std::wstring& name)
{
    // The spelling must be fetched before the record goes. For "WORK.cwlt" recorded as
    // "Work.cwlt", the files to delete are "Work.cwlt" and "Work.cwlt.json". Unlike this method,
    // removeFile leaves them on disk.
    const std::wstring recorded = recordedName(name);
    Changes changes = removeFile(name);
    if (const std::optional<std::wstring> copy = copyPath(recorded)) {
        m_fileSystem->deleteFile(copy->c_str());
        m_fileSystem->deleteFile((*copy + L".json").c_str());
    }
    return changes;
}

bool CloudFileCache::isCachedCopyCurrent(const std::wstring& name)
{
    const std::optional<std::wstring> copy = copyPath(recordedName(name));
    if (!copy || !m_fileSystem->fileExists(copy->c_str()))
        return false;
    const TCRefPtr<Value> versionRecord = readJSONFile(*m_fileSystem, *copy + L".json");
    if (!versionRecord || versionRecord->getType() != ValueType::Record)
        return false;
    const std::optional<std::wstring> copyVersion = member(*versionRecord, kVersion);
    // An empty version can't tell two states of a file apart, so such a copy doesn't count as
    // current.
    if (!copyVersion || copyVersion->empty())
        return false;
    // The lock is taken this late because recordedName above locks too, and the file reading needs
    // no lock.
    std::lock_guard lock(m_lock);
    const int index = findLocked(name);
    return index >= 0 && member(*metadataLocked().getAt(index), kVersion) == *copyVersion;
}

bool CloudFileCache::getCachedCopy(const std::wstring& name, const std::wstring& destinationPath, std::wstring& version)
{
    if (!isCachedCopyCurrent(name))
        return false;
    const std::optional<std::wstring> copy = copyPath(recordedName(name));
    if (!m_fileSystem->copyFile(copy->c_str(), destinationPath.c_str(), true))
        return false;
    // The version is set only after the copy has succeeded; when the method returns false, the
    // caller's string is unchanged.
    version = getVersion(name);
    return true;
}

} // namespace Sync
