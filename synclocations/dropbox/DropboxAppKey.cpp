/*
 * Chooses the app key from the settings or the build, and checks its length and characters before
 * it is used.
 */
#include "synclocations/dropbox/DropboxAppKey.h"

namespace {

constexpr qsizetype kKeyLength = 15;

} // namespace

bool isDropboxAppKey(const QString& key)
{
    if (key.size() != kKeyLength)
        return false;
    for (QChar c : key) {
        if (!((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')))
            return false;
    }
    return true;
}

QString dropboxAppKey(const QSettings& settings)
{
    const QString stored = settings.value(QStringLiteral("DropboxAppKey")).toString();
    // A malformed stored key is passed over silently. The built-in key gets the same check, so the
    // caller receives a well-formed key or an empty string.
    if (isDropboxAppKey(stored))
        return stored;
    const QString built = QStringLiteral(KESTRIN_DROPBOX_APP_KEY);
    return isDropboxAppKey(built) ? built : QString();
}
