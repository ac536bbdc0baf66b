/*
 * Converts text between wide characters and the code page of the user's language through one
 * shared object.
 */
#include "base/posix/PosixCharSystem.h"

#include "base/CodePageConversion.h"
#include "base/UserLanguage.h"

namespace platformlibposix {

PosixCharSystem* PosixCharSystem::instance()
{
    static PosixCharSystem* const charSystem = new PosixCharSystem;
    return charSystem;
}

// Keeps the shared object alive when a holder releases it.
void PosixCharSystem::release() { releaseWithoutDelete(); }

const CodePage& PosixCharSystem::codePage()
{
    // Chosen at the first call; a later change of the user's language has no effect on this
    // process.
    static const CodePage codePage = codePageForLanguage(userLanguage(), CodePageRules::CharSystem);
    return codePage;
}

int PosixCharSystem::multiByteToWide(const char* source, int sourceLength, wchar_t* destination, int capacity)
{
    return codePageToWide(codePage(), source, sourceLength, destination, capacity);
}

int PosixCharSystem::wideToMultiByte(const wchar_t* source, int sourceLength, char* destination, int capacity)
{
    return wideToCodePage(codePage(), source, sourceLength, destination, capacity);
}

} // namespace platformlibposix
