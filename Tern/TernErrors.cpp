/*
 * Gives each error code its enumerator's name as static text, which TernError::what passes on; a
 * value outside the enumeration gives "TernError".
 */
#include "Tern/TernErrors.h"

namespace tern {

const char* describe(TernErrors error)
{
    switch (error) {
    case TernErrors::markdownToASTError: return "markdownToASTError";
    case TernErrors::astRenderingError: return "astRenderingError";
    case TernErrors::htmlDataConversionError: return "htmlDataConversionError";
    case TernErrors::nonStandardBundleFormatError: return "nonStandardBundleFormatError";
    }
    return "TernError";
}

} // namespace tern
