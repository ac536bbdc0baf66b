/*
 * Turns numeric result codes into readable text. Static tables pair each code with the key of a
 * string resource and are linked into one chain, which a mutex guards. A lookup first makes sure
 * the built-in tables are linked, then walks the chain for a key and loads its string through the
 * platform's resource system. getErrorText falls back to a generic message with the number in it,
 * while findErrorText reports that there is no specific text.
 */
#include "walletdb/ErrorTextTable.h"

#include "base/PlatformFactory.h"
#include "walletdb/blockfile/ResultCodes.h"

#include <cwchar>
#include <mutex>

namespace DBWallet {

namespace {

// Counted in wide characters, terminator included, not in bytes.
constexpr int kTextSize = 256;

// Rows carry resource keys, not the text shown to a user. A code should stand in one table only,
// because findKey stops at the first match in chain order.
const ErrorTextRow kAccessRows[] = {
    {DBA_INVALID_HEADER, L"IDS_DBA_INVALID_HEADER"},
    {DBA_FILE_OPEN, L"IDS_DBA_FILE_OPEN"},
    {DBA_FILE_READ, L"IDS_DBA_FILE_READ"},
    {DBA_FILE_WRITE, L"IDS_DBA_FILE_WRITE"},
    {DBA_SIGNATURE, L"IDS_DBA_SIGNATURE"},
    {DBA_CHECKSUM, L"IDS_DBA_CHECKSUM"},
    {DBA_BLKSIZE, L"IDS_DBA_BLKSIZE"},
    {DBA_VERSION, L"IDS_DBA_VERSION"},
    {DBA_SECTION_NUMBER, L"IDS_DBA_SECTION_NUMBER"},
    {DBA_INVALID_BLOCK, L"IDS_DBA_INVALID_BLOCK"},
    {DBA_INVALID_BUFFER, L"IDS_DBA_INVALID_BUFFER"},
    {DBA_NOT_ENOUGH_MEMORY, L"IDS_DBA_NOT_ENOUGH_MEMORY"},
    {DBA_BLOCK_BUFFER_NOT_FOUND, L"IDS_DBA_BLOCK_BUFFER_NOT_FOUND"},
    {DBA_FILE_SEEK, L"IDS_DBA_FILE_SEEK"},
    {DBA_DATABASE_NOT_OPEN, L"IDS_DBA_DATABASE_NOT_OPEN"},
    {DBA_APP_DATA_SIZE, L"IDS_DBA_APP_DATA_SIZE"},
    {DBA_SXN_NUMBER_IN_USE, L"IDS_DBA_SXN_NUMBER_IN_USE"},
    {DBA_NO_SXN_NUMBERS_FREE, L"IDS_DBA_NO_SXN_NUMBERS_FREE"},
    {DBA_RECORD_TYPE, L"IDS_DBA_RECORD_TYPE"},
    {DBA_RECORD_NOT_PRESENT, L"IDS_DBA_RECORD_NOT_PRESENT"},
    {DBA_FLUSH_FILE, L"IDS_DBA_FLUSH_FILE"},
    {DBA_FILE_INUSE, L"IDS_DBA_FILE_INUSE"},
    {DBA_BLOCK_ZERO_WRITE, L"IDS_DBA_BLOCK_ZERO_WRITE"},
    {DBA_UNCOMMITED_UPDATES, L"IDS_DBA_UNCOMMITED_UPDATES"},
    {DBA_COMPACT_UNNEEDED, L"IDS_DBA_COMPACT_UNNEEDED"},
    {DBA_COMPACT_ABORT, L"IDS_DBA_COMPACT_ABORT"},
    {DBA_UNABLE_TO_LOCK, L"IDS_DBA_UNABLE_TO_LOCK"},
    {DBA_MUTEX_CREATE, L"IDS_DBA_MUTEX_CREATE"},
    {DBA_SHARED_PAGE_CREATE, L"IDS_DBA_SHARED_PAGE_CREATE"},
    {DBA_NOTIFY_LIST_FULL, L"IDS_DBA_NOTIFY_LIST_FULL"},
    {DBA_NO_MORE_SPACE, L"IDS_DBA_NO_MORE_SPACE"},
    {DBA_ERR_READ_ONLY, L"IDS_DBA_ERR_READ_ONLY"},
    {DBA_ERR_FILE_DOES_NOT_EXIST, L"IDS_DBA_ERR_FILE_DOES_NOT_EXIST"},
    {DBA_ERR_NOT_WRITE_ENABLED, L"IDS_DBA_ERR_NOT_WRITE_ENABLED"},
    {DBA_ERR_NOT_UNDOABLE, L"IDS_DBA_ERR_NOT_UNDOABLE"},
    {DBA_ERR_FOREIGN_CHANGES, L"IDS_DBA_ERR_FOREIGN_CHANGES"},
    {DBA_ERR_CANCEL, L"IDS_DBA_ERR_CANCEL"},
    {DBA_ERR_SIZE_ZERO_FILE, L"IDS_DBA_ERR_SIZE_ZERO_FILE"},
};

// Holds the DDR_ and DCR_ codes together, so one registration covers both groups.
const ErrorTextRow kRecordRows[] = {
    {DDR_NON_DYNAMIC, L"IDS_DDR_NON_DYNAMIC"},
    {DDR_CAN_NOT_ALLOCATE_MEMORY, L"IDS_DDR_CAN_NOT_ALLOCATE_MEMORY"},
    {DDR_INVALID_FIELD_LENGTH, L"IDS_DDR_INVALID_FIELD_LENGTH"},
    {DDR_ENUMERATION_STOPPED, L"IDS_DDR_ENUMERATION_STOPPED"},
    {DDR_FIELD_NOT_FOUND, L"IDS_DDR_FIELD_NOT_FOUND"},
    {DDR_INVALID_FIELD_TYPE, L"IDS_DDR_INVALID_FIELD_TYPE"},
    {DDR_INVALID_VALUE, L"IDS_DDR_INVALID_VALUE"},
    {DDR_DATAENCRYPTED, L"IDS_DDR_DATAENCRYPTED"},
    {DCR_CANT_DECRYPT, L"IDS_DCR_CANT_DECRYPT"},
    {DCR_CANT_ENCRYPT, L"IDS_DCR_CANT_ENCRYPT"},
    {DCR_FILE_TOO_BIG_TO_EMBED, L"IDS_DCR_FILE_TOO_BIG_TO_EMBED"},
    {DCR_OPTION_NOT_SUPPORTED, L"IDS_DCR_OPTION_NOT_SUPPORTED"},
    {DCR_NO_CARD_TYPE, L"IDS_DCR_NO_CARD_TYPE"},
    {DCR_INVALID_SHORTCUT_CARD_TYPE, L"IDS_DCR_INVALID_SHORTCUT_CARD_TYPE"},
    {DCR_INVALID_SHORTCUT_FIELD_LABEL, L"IDS_DCR_INVALID_SHORTCUT_FIELD_LABEL"},
    {DCR_INVALID_SHORTCUT_FIELD_TYPE, L"IDS_DCR_INVALID_SHORTCUT_FIELD_TYPE"},
    {DCR_INVALID_SHORTCUT_FIELD, L"IDS_DCR_INVALID_SHORTCUT_FIELD"},
    {DCR_INVALID_SHORTCUT_SOURCE, L"IDS_DCR_INVALID_SHORTCUT_SOURCE"},
    {DCR_INVALID_CATEGORY, L"IDS_DCR_INVALID_CATEGORY"},
    {DCR_MISSING_NAME, L"IDS_DCR_MISSING_NAME"},
    {DCR_INVALID_DATE_VALUE, L"IDS_DCR_INVALID_DATE_VALUE"},
    {DCR_INVALID_NUMERIC_VALUE, L"IDS_DCR_INVALID_NUMERIC_VALUE"},
    {DCR_INVALID_FIELD_FOR_CARD, L"IDS_DCR_INVALID_FIELD_FOR_CARD"},
    {DCR_LINKED_ATTACHMENT_NOT_SUPPORTED, L"IDS_DCR_LINKED_ATTACHMENT_NOT_SUPPORTED"},
    {DCR_FONTSIZE_INVALID_FOR_CARD_TYPE, L"IDS_DCR_FONTSIZE_INVALID_FOR_CARD_TYPE"},
};

const ErrorTextRow kSectionStreamRows[] = {
    {DBS_NOT_ENOUGH_MEMORY, L"IDS_DBS_NOT_ENOUGH_MEMORY"},
    {DBS_TABLE_NOT_OPEN, L"IDS_DBS_TABLE_NOT_OPEN"},
    {DBS_TABLE_DOES_NOT_EXIST, L"IDS_DBS_TABLE_DOES_NOT_EXIST"},
};

const ErrorTextRow kWalletRows[] = {
    {DBW_APPLICATION_ID, L"IDS_DBW_APPLICATION_ID"},
    {DBW_DATABASE_VERSION, L"IDS_DBW_DATABASE_VERSION"},
    {DBW_DATABASE_FORMAT, L"IDS_DBW_DATABASE_FORMAT"},
    {DBW_NOT_ENOUGH_MEMORY, L"IDS_DBW_NOT_ENOUGH_MEMORY"},
    {DBW_CATEGORIES_NOT_OPEN, L"IDS_DBW_CATEGORIES_NOT_OPEN"},
    {DBW_CATEGORY_NOT_PRESENT, L"IDS_DBW_CATEGORY_NOT_PRESENT"},
    {DBW_RECORD_NOT_FOUND, L"IDS_DBW_RECORD_NOT_FOUND"},
    {DBW_NO_CURRENT_TABLE, L"IDS_DBW_NO_CURRENT_TABLE"},
    {DBW_CARD_TYPE, L"IDS_DBW_CARD_TYPE"},
    {DBW_INCORRECT_PASSWORD, L"IDS_DBW_INCORRECT_PASSWORD"},
    {DBW_INVALID_RECORD_LENGTH, L"IDS_DBW_INVALID_RECORD_LENGTH"},
    {DBW_PASSWORD_NOT_GIVEN, L"IDS_DBW_PASSWORD_NOT_GIVEN"},
    {DBW_DATABASE_VERSION_OLD, L"IDS_DBW_DATABASE_VERSION_OLD"},
    {DBW_DATABASE_CONVERSION, L"IDS_DBW_DATABASE_CONVERSION"},
    {DBW_ENCRYPTION_TYPE, L"IDS_DBW_ENCRYPTION_TYPE"},
    {DBW_ENCRYPTION_TOO_GOOD, L"IDS_DBW_ENCRYPTION_TOO_GOOD"},
    {DBW_ENCRYPTION_NOT_INITIALIZED, L"IDS_DBW_ENCRYPTION_NOT_INITIALIZED"},
    {DBW_CARD_ALREADY_EXISTS, L"IDS_DBW_CARD_ALREADY_EXISTS"},
    {DBW_CATEGORY_ALREADY_EXISTS, L"IDS_DBW_CATEGORY_ALREADY_EXISTS"},
    {DBW_NAME_IS_BLANK, L"IDS_DBW_NAME_IS_BLANK"},
    {DBW_UNABLE_TO_BACKUP, L"IDS_DBW_UNABLE_TO_BACKUP"},
    {DBW_ERR_SXN_NOT_FOUND, L"IDS_DBW_ERR_SXN_NOT_FOUND"},
    {DBW_ERR_COPYFAILED, L"IDS_DBW_ERR_COPYFAILED"},
    {DBW_ERR_INCORRECTPASSWORDLOCKOUT, L"IDS_DBW_ERR_INCORRECTPASSWORDLOCKOUT"},
    {DBW_FUNCTION_NOT_SUPPORTED, L"IDS_DBW_FUNCTION_NOT_SUPPORTED"},
    {DBW_FILE_EXISTS, L"IDS_DBW_FILE_EXISTS"},
};

// The size comes from the array type, so a row added to a table is counted without further change;
// kSectionStreamRows gives 3.
template <size_t N>
constexpr int32_t rowCount(const ErrorTextRow (&)[N])
{
    return static_cast<int32_t>(N);
}

// The tables are not const because linking writes their next pointer. They need static lifetime,
// since the chain keeps their addresses.
ErrorTextTable g_accessTable{rowCount(kAccessRows), kAccessRows, nullptr};
ErrorTextTable g_recordTable{rowCount(kRecordRows), kRecordRows, nullptr};
ErrorTextTable g_sectionStreamTable{rowCount(kSectionStreamRows), kSectionStreamRows, nullptr};
ErrorTextTable g_walletTable{rowCount(kWalletRows), kWalletRows, nullptr};

// Guards g_chainHead and the next pointers of the linked tables.
std::mutex g_chainMutex;
ErrorTextTable* g_chainHead = nullptr;

// The caller must hold g_chainMutex; a std::mutex cannot be locked a second time by the same
// thread, so this function does not take it.
bool isLinked(const ErrorTextTable* table)
{
    for (const ErrorTextTable* t = g_chainHead; t; t = t->next)
        if (t == table)
            return true;
    return false;
}

// Puts a table in front of the chain and returns the one that now follows it, or null for the
// first table linked.
ErrorTextTable* linkAtHead(ErrorTextTable& table)
{
    std::lock_guard lock(g_chainMutex);
    // Linking a table twice would close the chain into a ring: with A at the head, A.next would
    // become A and a search for an unknown code would never end. A repeated call just answers the
    // table's current successor.
    if (isLinked(&table))
        return table.next;
    ErrorTextTable* previous = g_chainHead;
    table.next = previous;
    g_chainHead = &table;
    return previous;
}

const wchar_t* findKey(uint32_t code)
{
    // Must come before the lock, because registration takes the same mutex in linkAtHead.
    registerEngineErrorTexts();
    std::lock_guard lock(g_chainMutex);
    for (const ErrorTextTable* t = g_chainHead; t; t = t->next)
        for (int32_t i = 0; i < t->count; ++i)
            if (t->rows[i].code == code && t->rows[i].key)
                return t->rows[i].key;
    return nullptr;
}

// Writes the format with its first integer placeholder ("%d", "%i" or "%u") replaced by the
// number and "%%" by "%"; any other "%" is copied as it stands, so a damaged string table can
// never make the formatting read arguments that are not there.
void formatWithNumber(const wchar_t* format, uint32_t number, wchar_t* buffer, size_t size)
{
    // size must be at least 1, as the terminator is written even when nothing else fits. "Error %d
    // (100%%)" with 7 becomes "Error 7 (100%)".
    size_t out = 0;
    bool numberWritten = false;
    auto put = [&](wchar_t c) {
        // Keeps one place free for the terminator; characters beyond that are dropped, so a long
        // result is cut off.
        if (out + 1 < size)
            buffer[out++] = c;
    };
    for (const wchar_t* p = format; *p; ++p) {
        // Looking at p[1] stays inside the string: when p[0] is the last character, p[1] is the
        // terminator and the "%" is copied.
        if (p[0] == L'%' && p[1] == L'%') {
            put(L'%');
            ++p;
        } else if (p[0] == L'%' && !numberWritten && (p[1] == L'd' || p[1] == L'i' || p[1] == L'u')) {
            // A 32-bit number has at most 10 decimal digits, so 24 characters are ample.
            wchar_t digits[24];
            std::swprintf(digits, 24, L"%u", number);
            for (const wchar_t* d = digits; *d; ++d)
                put(*d);
            numberWritten = true;
            ++p;
        } else {
            put(*p);
        }
    }
    buffer[out] = 0;
}

bool loadText(const wchar_t* key, wchar_t* buffer, int size)
{
    // Without a platform or a resource system this answers false, so getErrorText can still
    // produce its built-in English message.
    cpplib::PlatformFactory* platform = GetPlatform();
    if (!platform)
        return false;
    cpplib::TCRefPtr<cpplib::ResourceSystem> resources = platform->getResourceSystem();
    if (!resources)
        return false;
    return resources->loadString(key, buffer, size);
}

} // namespace

ErrorTextTable* registerAccessErrorTexts() { return linkAtHead(g_accessTable); }
ErrorTextTable* registerRecordErrorTexts() { return linkAtHead(g_recordTable); }
ErrorTextTable* registerDatabaseErrorTable() { return linkAtHead(g_sectionStreamTable); }
ErrorTextTable* registerWalletErrorTexts() { return linkAtHead(g_walletTable); }

// Runs once per process, and threads arriving meanwhile wait until the tables are linked. When
// none was registered earlier, the search order ends up as wallet, section stream, record, access,
// the reverse of the calls. A table registered on its own beforehand keeps its place.
void registerEngineErrorTexts()
{
    static std::once_flag once;
    std::call_once(once, [] {
        registerAccessErrorTexts();
        registerRecordErrorTexts();
        registerDatabaseErrorTable();
        registerWalletErrorTexts();
    });
}

const wchar_t* getErrorText(uint32_t code)
{
    // Each thread has one buffer, so the returned pointer holds its text until the same thread
    // calls again; copy it to keep it longer.
    thread_local wchar_t text[kTextSize];
    const wchar_t* key = findKey(code);
    // A known code whose string cannot be loaded also takes the generic path below.
    if (key && loadText(key, text, kTextSize)) {
        text[kTextSize - 1] = 0;
        return text;
    }

    // Codes with the top bit set count as system errors and are shown by magnitude: 0xFFFFFFFB is
    // -5 and yields "System error 5" with the built-in format.
    const auto signedCode = static_cast<int32_t>(code);
    const bool systemError = signedCode < 0;
    // Kept apart from text because formatWithNumber reads the format while it writes the result.
    wchar_t format[kTextSize];
    if (!loadText(systemError ? L"IDS_SYSTEMERROROCCURRED" : L"IDS_ERROROCCURRED", format, kTextSize))
        std::wcscpy(format, systemError ? L"System error %d" : L"Error %d");
    format[kTextSize - 1] = 0;
    // Unsigned arithmetic gives the magnitude of a negated system error number.
    formatWithNumber(format, systemError ? 0u - code : code, text, kTextSize);
    return text;
}

// Unlike getErrorText this gives no generic message: on false the buffer holds an empty string, or
// is untouched when it is null or has no capacity.
bool findErrorText(uint32_t code, wchar_t* buffer, int capacity)
{
    if (!buffer || capacity <= 0)
        return false;
    buffer[0] = 0;
    const wchar_t* key = findKey(code);
    if (!key || !loadText(key, buffer, capacity)) {
        // Emptied again because a failed load may have left characters behind.
        buffer[0] = 0;
        return false;
    }
    // Ends the text inside the caller's capacity even if the load filled the whole buffer.
    buffer[capacity - 1] = 0;
    return true;
}

} // namespace DBWallet
