/*
 * Keeps the list of sync targets, each with its wallet paths and directions, and stores it in the
 * user defaults as one versioned binary value. Saving runs the list through archive; loading runs
 * the stored bytes through unarchive and replaces the list in memory only when all of them read
 * correctly. The constructor does not load, so an owner calls load before using the stored links.
 * Two helpers compare and shorten text, and debugDescription prints the whole state.
 */
#include "sync/setup/SyncSetup.h"

#include "base/UserDefaults.h"
#include "sync/locations/Target.h"
#include "sync/log/DebugFlags.h"
#include "sync/log/SyncDebugLog.h"

#include <QCollator>
#include <QDataStream>
#include <QIODevice>
#include <QLocale>

#include <algorithm>

namespace {

// "KSYN" and the archive's format.
constexpr quint32 kArchiveMagic = 0x4B53594E;
constexpr quint32 kArchiveFormat = 1;
// Pinned so that a newer Qt still writes and reads the same byte layout; archive and unarchive
// must both set it.
constexpr QDataStream::Version kStreamVersion = QDataStream::Qt_6_0;

QString objectText(const char* className, const void* object)
{
    return QStringLiteral("<%1: 0x%2>").arg(QLatin1String(className)).arg(reinterpret_cast<quintptr>(object), 0, 16);
}

} // namespace

int compareNoCase(const QString& a, const QString& b)
{
    // Building a collator is costly, so each thread makes one on first use and keeps it, with the
    // default locale of that moment. Texts differing only in case compare as 0.
    thread_local QCollator collator = [] {
        QCollator made{QLocale()};
        made.setCaseSensitivity(Qt::CaseInsensitive);
        return made;
    }();
    return collator.compare(a, b);
}

// Trailing slashes are dropped first: "/a/b//" gives "b". A path without a slash comes back whole,
// since lastIndexOf gives -1 and the cut starts at 0; "/" alone gives an empty string.
QString lastPathComponent(const QString& path)
{
    QString trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    return trimmed.mid(trimmed.lastIndexOf(QLatin1Char('/')) + 1);
}

SyncSetup::SyncSetup(const Sync::TargetClassTable& classes) : m_classes(classes), m_tql(*this), m_wtl(*this)
{
    Sync::reloadDebugFlags();
    m_targetLinksArray.reserve(10);
}

// The order written here is the order unarchive reads: magic, format, number of targets, then for
// each target its own encoding, its number of directions and the direction and path pairs. A
// change to it needs a new format number.
QByteArray SyncSetup::archive(const std::vector<std::shared_ptr<TargetLinks>>& list)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(kStreamVersion);
    out << kArchiveMagic << kArchiveFormat << static_cast<quint32>(list.size());
    for (const std::shared_ptr<TargetLinks>& links : list) {
        links->target->encode(out);
        out << static_cast<quint32>(links->walletDirectionArray.size());
        for (const WalletDirection& direction : links->walletDirectionArray)
            out << static_cast<qint32>(direction.direction) << direction.walletPath;
    }
    return bytes;
}

bool SyncSetup::unarchive(const QByteArray& bytes, const Sync::TargetClassTable& classes,
                          std::vector<std::shared_ptr<TargetLinks>>& list)
{
    QDataStream in(bytes);
    in.setVersion(kStreamVersion);
    quint32 magic = 0, format = 0, count = 0;
    in >> magic >> format >> count;
    if (in.status() != QDataStream::Ok || magic != kArchiveMagic || format != kArchiveFormat)
        return false;
    // Entries gather here first, so a failure halfway leaves the caller's list as it was.
    std::vector<std::shared_ptr<TargetLinks>> read;
    // A count is checked against what is left, so a damaged one cannot ask for huge allocations.
    for (quint32 index = 0; index < count; ++index) {
        auto links = std::make_shared<TargetLinks>();
        links->target = Target::decode(in, classes);
        quint32 directions = 0;
        in >> directions;
        if (!links->target || in.status() != QDataStream::Ok || directions > static_cast<quint32>(bytes.size()))
            return false;
        for (quint32 entry = 0; entry < directions; ++entry) {
            qint32 direction = 0;
            QString walletPath;
            in >> direction >> walletPath;
            if (in.status() != QDataStream::Ok)
                return false;
            links->walletDirectionArray.push_back({direction, walletPath});
        }
        read.push_back(std::move(links));
    }
    // Bytes left over mean the data was not what archive wrote, so the whole of it is refused.
    if (!in.atEnd())
        return false;
    list = std::move(read);
    return true;
}

// An empty list is still stored, as 12 bytes of magic, format and a zero count, and load accepts
// it. After clear there is no value, and load returns without touching the list in memory.
void SyncSetup::save() const { cpplib::openUserDefaults()->setValue(settingsKey, archive(m_targetLinksArray)); }

void SyncSetup::clear() const { cpplib::openUserDefaults()->remove(settingsKey); }

void SyncSetup::load()
{
    const std::unique_ptr<QSettings> settings = cpplib::openUserDefaults();
    const QVariant stored = settings->value(settingsKey);
    if (!stored.isValid())
        return;
    m_targetLinksArray.clear();
    std::vector<std::shared_ptr<TargetLinks>> list;
    if (stored.typeId() == QMetaType::QByteArray && unarchive(stored.toByteArray(), m_classes, list)) {
        m_targetLinksArray = std::move(list);
        // A single target asking for it causes the whole list to be written back, as the archive
        // is one value.
        if (std::any_of(m_targetLinksArray.begin(), m_targetLinksArray.end(),
                        [](const std::shared_ptr<TargetLinks>& links) { return links->target->needsStoringAgain(); }))
            save();
        return;
    }
    // Starting empty drops every target and link: the bytes are kept aside for a later look.
    settings->setValue(unreadableSettingsKey, stored.toByteArray());
    Sync::debugLog("SyncSetup", "The stored sync set-up could not be read; kept under targetLinksArray.unreadable");
    // Removed only after the copy was set under the other key; the next load then finds nothing
    // stored and returns early.
    settings->remove(settingsKey);
    m_targetLinksArray.reserve(10);
}

// Matches by address, not by content: a target that knows its original on the list is looked up by
// that original, any other by itself. An equal but unrelated target gives null.
std::shared_ptr<TargetLinks> SyncSetup::targetLinksFromTarget(const Target& target) const
{
    const std::shared_ptr<Target> original = target.onTargetLinksArray();
    const Target* held = original ? original.get() : &target;
    for (const std::shared_ptr<TargetLinks>& links : m_targetLinksArray)
        if (links->target.get() == held)
            return links;
    return nullptr;
}

QString SyncSetup::debugDescription() const
{
    QStringList entries;
    for (const std::shared_ptr<TargetLinks>& links : m_targetLinksArray) {
        QStringList directions;
        for (const WalletDirection& direction : links->walletDirectionArray)
            directions << QStringLiteral("%1 direction: %2 walletPath: %3")
                              .arg(objectText("WalletDirection", &direction))
                              .arg(direction.direction)
                              .arg(direction.walletPath);
        // Passing the texts in one arg call fills the places in a single pass, so a "%2" inside a
        // wallet path is not taken for a place to fill.
        entries << QStringLiteral("%1 target: %2 walletDirectionArray: (%3)")
                       .arg(objectText("TargetLinks", links.get()),
                            objectText(links->target->className().toLatin1().constData(), links->target.get()),
                            directions.join(QStringLiteral(", ")));
    }
    return QStringLiteral("%1\ntargetQuickList: %2\nwalletTargetLinks: %3\ntargetLinksArray: (%4)")
        .arg(objectText("SyncSetup", this), objectText("TargetQuickList", &m_tql),
             objectText("WalletTargetLinks", &m_wtl), entries.join(QStringLiteral(",\n")));
}
