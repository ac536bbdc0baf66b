/*
 * Supplies the pieces that sync messages are built from: formatted text, localized strings, names
 * of cards and categories, and error texts. Formatting ends in formatTextV, so a long card name is
 * cut by its size limit too.
 */
#include "sync/log/SyncTexts.h"

#include "base/PlatformFactory.h"
#include "base/WideText.h"
#include "sync/log/SyncStringKeys.h"
#include "walletdb/ErrorTextTable.h"
#include "walletdb/ResourceString.h"

#include <cwctype>
#include <memory>

namespace Sync {

std::wstring formatTextV(const wchar_t* format, va_list arguments, unsigned long size)
{
    // A size of zero would leave no room even for the terminator.
    if (!format || size == 0)
        return {};
    // make_unique fills the array with zeros, so the result is an empty text if formatting writes
    // nothing.
    auto buffer = std::make_unique<wchar_t[]>(size);
    formatWideV(buffer.get(), size, format, arguments);
    return buffer.get();
}

std::wstring formatText(const wchar_t* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    std::wstring text = formatTextV(format, arguments);
    va_end(arguments);
    return text;
}

std::wstring resourceText(const wchar_t* key)
{
    DBWallet::ResourceString resource(key);
    const wchar_t* text = resource.text();
    // Copied into the returned string while the resource object still exists.
    return text ? text : L"";
}

namespace {

std::wstring reference(const std::wstring& name, const wchar_t* namedKey, const wchar_t* unnamedKey,
                       bool startsSentence)
{
    std::wstring text =
        name.empty() ? resourceText(unnamedKey) : formatText(resourceText(namedKey).c_str(), name.c_str());
    // Only the first character is raised, so the name inside the quotes keeps its case; the empty
    // check guards text[0].
    if (startsSentence && !text.empty())
        text[0] = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(text[0])));
    return text;
}

} // namespace

std::wstring cardReference(const std::wstring& name, bool startsSentence)
{
    return reference(name, IDS_SYNC_NAMEDCARD, IDS_SYNC_UNNAMEDCARD, startsSentence);
}

std::wstring categoryReference(const std::wstring& name)
{
    return reference(name, IDS_SYNC_NAMEDCATEGORY, IDS_SYNC_UNNAMEDCATEGORY, false);
}

std::wstring platformErrorText(int error)
{
    cpplib::TCRefPtr<cpplib::FileSystem> files = GetPlatform()->getFileSystem();
    if (files)
        return files->getErrorText(error);
    // Used only without a file system; the unique_ptr frees the array that strerrorWide returns.
    const std::unique_ptr<wchar_t[]> text(strerrorWide(error));
    return text.get();
}

bool findDatabaseErrorText(uint32_t code, std::wstring& text)
{
    wchar_t buffer[kFormattedPartSize];
    // On failure the caller's text is left as it was.
    if (!DBWallet::findErrorText(code, buffer, kFormattedPartSize))
        return false;
    text = buffer;
    return true;
}

} // namespace Sync
