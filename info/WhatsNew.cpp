#include "info/WhatsNew.h"

#include "base/qt/NotificationCenter.h"
#include "info/InfoServices.h"
#include "info/WhatsNewNotes.h"

#include <optional>

namespace {

std::optional<QString> notesDigest(const InfoServices& services)
{
    const std::optional<QString> notes = whatsnew::readNotes(services.notesPath());
    if (!notes)
        return std::nullopt;
    return whatsnew::digestOf(*notes);
}

// The stored digest's default is the empty string: it means none stored. Taken as a digest, it
// would never equal the absent digest of missing notes, and the notice could never be dismissed.
std::optional<QString> storedDigest(const InfoServices& services)
{
    std::optional<QString> stored = services.changesContentHash();
    if (stored && stored->isEmpty())
        return std::nullopt;
    return stored;
}

} // namespace

bool WhatsNew::showNotification(InfoServices& services)
{
    const int32_t storedBuild = services.changesVersionCode();
    const std::optional<QString> stored = storedDigest(services);
    const int32_t build = whatsnew::buildNumberOf(services.bundleVersion());
    if (build == storedBuild)
        return false;
    if (notesDigest(services) == stored) {
        services.setChangesVersionCode(build);
        return false;
    }
    return true;
}

QString WhatsNew::didShowWhatsNew()
{
    static const QString name = QStringLiteral("didShowWhatsNew");
    return name;
}

void WhatsNew::viewedWhatsNewFile(InfoServices& services)
{
    const std::optional<QString> digest = notesDigest(services);
    if (!digest)
        return;
    if (storedDigest(services) != digest)
        services.setChangesContentHash(*digest);
    NotificationCenter::defaultCenter().post(didShowWhatsNew());
}
