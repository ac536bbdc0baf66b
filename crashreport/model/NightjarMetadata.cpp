/*
 * Keeps sections of custom data in one map under a recursive lock, and sanitises values before
 * storing them. Each method that edits the map ends in changed(), which brings the buffer and file
 * up to date and then tells the observer; an addition that alters nothing returns earlier. The
 * buffer is replaced on the calling thread, while file writes are handed to the file-system queue
 * through a shared FileMirror that does not refer back to the store.
 */
#include "crashreport/model/NightjarMetadata.h"

#include "base/QtStrings.h"
#include "base/ReplacementFile.h"
#include "crashreport/support/NightjarJSON.h"
#include "crashreport/support/NightjarJSONValues.h"
#include "crashreport/support/NightjarLog.h"
#include "crashreport/support/NightjarPayloadHelpers.h"
#include "crashreport/support/NightjarPosixError.h"
#include "crashreport/support/NightjarSerialQueue.h"

#include <cstdlib>

// Has its own mutex, so a queued write never needs the store's lock. pending is the latest data
// still to be written, or null when none waits; path is set before the first write is queued and
// not changed after.
struct NightjarMetadata::FileMirror {
    std::mutex mutex;
    QString path;
    std::shared_ptr<QByteArray> pending;
};

namespace {

bool isNull(const QVariant& value) { return !value.isValid() || nightjarIsJSONNull(value); }

} // namespace

NightjarMetadata::NightjarMetadata() : NightjarMetadata(QVariantMap()) {}

NightjarMetadata::NightjarMetadata(const QVariantMap& dictionary) : m_dictionary(NightjarSanitizeDictionary(dictionary))
{}

// Copies the data alone. The buffer, file and observer stay with the source, so editing a copy
// does not touch the mirrored state.
NightjarMetadata::NightjarMetadata(const NightjarMetadata& other) : NightjarMetadata(other.toDictionary()) {}

NightjarMetadata::~NightjarMetadata() = default;

QVariantMap NightjarMetadata::toDictionary() const
{
    std::lock_guard lock(m_mutex);
    return m_dictionary;
}

void NightjarMetadata::addMetadata(const QVariant& value, const QString& key, const QString& section)
{
    if (key.isEmpty())
        return;
    addMetadata(QVariantMap{{key, value.isValid() ? value : nightjarJSONNull()}}, section);
}

void NightjarMetadata::addMetadata(const QVariantMap& dictionary, const QString& section)
{
    std::unique_lock lock(m_mutex);
    const QVariantMap old = m_dictionary.value(section).toMap();
    // Edits a copy, so the result can be compared with the old section and an addition that
    // changes nothing costs no write and no observer call. Keys not named in dictionary stay.
    QVariantMap updated = old;
    for (auto it = dictionary.constBegin(); it != dictionary.constEnd(); ++it) {
        if (isNull(it.value())) {
            updated.remove(it.key());
            continue;
        }
        const QVariant safe = NightjarSanitizeObject(it.value());
        // Only this entry is skipped: a value already stored under the key remains, and the other
        // entries are still added.
        if (!safe.isValid()) {
            nightjarLog(NightjarLogLevel::Error,
                        QStringLiteral("Failed to add metadata: %1 is not JSON serializable.")
                            .arg(QString::fromLatin1(it.value().typeName() ? it.value().typeName() : "nil")));
            continue;
        }
        updated.insert(it.key(), safe);
    }
    if (updated == old)
        return;
    // A section emptied by null values disappears, so looking it up gives nothing rather than an
    // empty map.
    if (updated.isEmpty()) {
        m_dictionary.remove(section);
    } else {
        m_dictionary.insert(section, updated);
    }
    changed(lock);
}

std::optional<QVariantMap> NightjarMetadata::getMetadataFromSection(const QString& section) const
{
    std::lock_guard lock(m_mutex);
    if (!m_dictionary.contains(section))
        return std::nullopt;
    return m_dictionary.value(section).toMap();
}

QVariant NightjarMetadata::getMetadataFromSection(const QString& section, const QString& key) const
{
    std::lock_guard lock(m_mutex);
    QVariant value = m_dictionary;
    // Section "app" with key "a.b" is read as app, then a, then b. A missing part gives an invalid
    // value, which ends the walk at the next part or is returned as it is.
    for (const QString& part : (section + QLatin1Char('.') + key).split(QLatin1Char('.'))) {
        if (value.typeId() != QMetaType::QVariantMap)
            return {};
        value = value.toMap().value(part);
    }
    return value;
}

void NightjarMetadata::clearMetadataFromSection(const QString& section)
{
    std::unique_lock lock(m_mutex);
    m_dictionary.remove(section);
    changed(lock);
}

void NightjarMetadata::clearMetadataFromSection(const QString& section, const QString& key)
{
    std::unique_lock lock(m_mutex);
    if (m_dictionary.contains(section)) {
        QVariantMap entries = m_dictionary.value(section).toMap();
        entries.remove(key);
        // Unlike in addMetadata, the section stays when its last key goes, as an empty map.
        m_dictionary.insert(section, entries);
    }
    changed(lock);
}

void NightjarMetadata::setStorageBuffer(char** buffer, const QString& file)
{
    std::lock_guard lock(m_mutex);
    m_buffer = buffer;
    // An empty path turns the file mirror off. A new path gets a new mirror, so writes already
    // queued still go to the old path. *buffer must be null or memory that free() accepts, because
    // serialize frees it.
    m_file = file.isEmpty() ? nullptr : std::make_shared<FileMirror>();
    if (m_file)
        m_file->path = file;
    serialize();
}

void NightjarMetadata::setObserver(std::function<void(const NightjarMetadata&)> observer)
{
    std::lock_guard lock(m_mutex);
    m_observer = std::move(observer);
}

// Serialises inside the change, so that a crash at any moment finds a whole text in the buffer;
// the observer runs after the lock is released.
void NightjarMetadata::changed(std::unique_lock<std::recursive_mutex>& lock)
{
    if (m_buffer || m_file)
        serialize();
    // Copied while the lock is held, since setObserver may replace the member once it is released.
    // Callers must not touch the map after changed(), which returns with the lock released.
    const auto observer = m_observer;
    lock.unlock();
    if (observer)
        observer(*this);
}

void NightjarMetadata::serialize()
{
    NightjarOptionalError error;
    const std::optional<QByteArray> data = NightjarJSONDataFromObject(m_dictionary, &error);
    // On failure the buffer and file keep their last good text.
    if (!data) {
        nightjarLog(
            NightjarLogLevel::Error,
            QStringLiteral("-[NightjarMetadata serialize]: %1").arg(error ? error->localizedDescription() : QString()));
        return;
    }
    if (m_buffer) {
        if (char* copy = NightjarCStringCopyFromData(*data)) {
            // The new pointer is stored before the old text is freed; the other order would leave
            // *m_buffer pointing at freed memory for a moment.
            char* old = *m_buffer;
            *m_buffer = copy;
            free(old);
        }
    }
    if (m_file)
        writeToFile(*data);
}

// Writes coalesce: the queue writes the latest pending data and skips what was replaced.
void NightjarMetadata::writeToFile(const QByteArray& data)
{
    const std::shared_ptr<FileMirror> mirror = m_file;
    {
        std::lock_guard lock(mirror->mutex);
        mirror->pending = std::make_shared<QByteArray>(data);
    }
    NightjarFileSystemQueue().async([mirror] {
        std::shared_ptr<QByteArray> toWrite;
        {
            std::lock_guard lock(mirror->mutex);
            // The data is taken when the job runs, not when it was queued. If changes A, B and C
            // queue three jobs before the first starts, that one writes C and the other two find
            // nothing pending. The mutex is not held during the write, so a slow disk does not
            // block changes.
            toWrite = mirror->pending;
        }
        if (!toWrite)
            return;
        ReplacementFile file(wideCString(mirror->path).c_str());
        if (!file.write(toWrite->constData(), size_t(toWrite->size())) || !file.replaceTarget()) {
            nightjarLog(NightjarLogLevel::Error,
                        QStringLiteral("-[NightjarMetadata writeData:toFile:]_block_invoke: %1")
                            .arg(nightjarPosixError(file.lastError()).localizedDescription()));
        }
        std::lock_guard lock(mirror->mutex);
        // Compares pointers, not contents: data that arrived during the write is a new object and
        // stays for its own job. A failed write is cleared here too, so it is not repeated by
        // itself.
        if (mirror->pending == toWrite)
            mirror->pending.reset();
    });
}
