/*
 * Turns result codes into translated messages and error objects. The message table is indexed by
 * the code itself, so its order must follow the DropboxResult values, and a new code needs its row
 * at the same place.
 */
#include "synclocations/dropbox/DropboxResult.h"

#include <QCoreApplication>

#include <iterator>

namespace {

const char* const kMessages[] = {
    nullptr,
    QT_TRANSLATE_NOOP("Dropbox", "Sync was canceled."),
    QT_TRANSLATE_NOOP("Dropbox", "Dropbox account is not authorized."),
    QT_TRANSLATE_NOOP("Dropbox", "Error occured while accessing Dropbox."),
    QT_TRANSLATE_NOOP("Dropbox", "The cloud wallet was not found."),
    QT_TRANSLATE_NOOP("Dropbox", "Dropbox login information is empty. Re-add the Dropbox sync location."),
    QT_TRANSLATE_NOOP("Dropbox", "Internal error logging in to Dropbox."),
    QT_TRANSLATE_NOOP("Dropbox", "The wallet could not be uploaded because the version on Dropbox is newer."),
};

} // namespace

DropboxError::DropboxError(uint32_t code, const QString& message)
    : ErrorObject(errorDomain, code, {{localizedDescriptionKey, message}})
{}

QString DropboxError::messageForResult(uint32_t code)
{
    // Codes 1 to 7 have a row. Code 0 has only the null placeholder and must not reach translate,
    // so 0 and 8 both give "Unknown result: ..." with their number.
    if (code > 0 && code < std::size(kMessages))
        return QCoreApplication::translate("Dropbox", kMessages[code]);
    return QStringLiteral("Unknown result: %1").arg(code);
}

std::optional<ErrorObject> errorForDropboxResult(uint32_t code)
{
    if (code == kDropboxSuccess)
        return std::nullopt;
    return DropboxError(code, DropboxError::messageForResult(code));
}
