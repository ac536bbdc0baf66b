/*
 * Builds each exception's whole message in its constructor: the text is looked up by key or
 * number, filled with the variadic arguments and, for platform and database errors, followed by
 * the error's own text in parentheses. The keyed platform and database classes start from the
 * protected default constructor and set m_key themselves, because variadic arguments cannot be
 * passed on to the variadic base constructor.
 */
#include "sync/log/SyncException.h"

#include "sync/log/SyncMessages.h"
#include "sync/log/SyncStringKeys.h"
#include "sync/log/SyncTexts.h"

#include <cstdarg>
#include <cwchar>

namespace Sync {

namespace {

// " (" + the text of a wallet database code + ")". A code without text shows the unexpected-error
// wording: the key's for the keyed form, message 92 for the numbered one.
std::wstring databaseErrorSuffix(int32_t dbError, bool numbered)
{
    std::wstring text;
    // The sign chooses the source: -5 is looked up as system error 5, while 5 is looked up as a
    // database code and gets the fallback wording only when that finds nothing.
    if (dbError < 0)
        text = platformErrorText(-dbError);
    else if (!findDatabaseErrorText(static_cast<uint32_t>(dbError), text))
        text = numbered ? formatText(getSyncMessageText(92), static_cast<long>(dbError))
                        : formatText(resourceText(IDS_SYNCEXCEPTION_UNEXPECTEDERROR).c_str(), dbError);
    return L" (" + text + L")";
}

} // namespace

SyncException::SyncException(const wchar_t* key, ...) : m_key(key)
{
    va_list arguments;
    va_start(arguments, key);
    m_message = formatTextV(resourceText(key).c_str(), arguments);
    va_end(arguments);
}

// Compares the characters, not the pointers; an exception made without a key, such as a numbered
// one, matches no key.
bool SyncException::isKey(const wchar_t* key) const { return key && m_key && std::wcscmp(key, m_key) == 0; }

SyncExceptionEx::SyncExceptionEx(uint32_t stringId, ...) : m_stringId(stringId)
{
    va_list arguments;
    va_start(arguments, stringId);
    m_message = formatTextV(getSyncMessageText(stringId), arguments);
    va_end(arguments);
}

PlatformSyncException::PlatformSyncException(int32_t platformError, const wchar_t* key, ...)
{
    m_key = key;
    va_list arguments;
    va_start(arguments, key);
    m_message = formatTextV(resourceText(key).c_str(), arguments);
    va_end(arguments);
    // Appended after formatting, so a percent sign in the system's text is not taken for a format
    // specifier.
    m_message += L" (" + platformErrorText(platformError) + L")";
}

DBWalletSyncException::DBWalletSyncException(int32_t dbError, const wchar_t* key, ...)
{
    m_key = key;
    m_databaseCode = dbError;
    va_list arguments;
    va_start(arguments, key);
    m_message = formatTextV(resourceText(key).c_str(), arguments);
    va_end(arguments);
    m_message += databaseErrorSuffix(dbError, false);
}

DBWalletSyncExceptionEx::DBWalletSyncExceptionEx(int32_t dbError, uint32_t stringId, ...) : m_stringId(stringId)
{
    m_databaseCode = dbError;
    va_list arguments;
    va_start(arguments, stringId);
    m_message = formatTextV(getSyncMessageText(stringId), arguments);
    va_end(arguments);
    m_message += databaseErrorSuffix(dbError, true);
}

} // namespace Sync
