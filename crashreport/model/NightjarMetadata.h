#pragma once

#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

// Named sections of JSON-safe custom data that events carry. The client's one store mirrors
// every change to a buffer (read by the crash-time callback) and to a file.
class NightjarMetadata {
public:
    NightjarMetadata();
    explicit NightjarMetadata(const QVariantMap& dictionary);
    NightjarMetadata(const NightjarMetadata& other);
    NightjarMetadata& operator=(const NightjarMetadata&) = delete;
    ~NightjarMetadata();

    QVariantMap toDictionary() const;
    // A null value (a QVariant holding nullptr, or an invalid one) removes the key.
    void addMetadata(const QVariant& value, const QString& key, const QString& section);
    void addMetadata(const QVariantMap& dictionary, const QString& section);
    std::optional<QVariantMap> getMetadataFromSection(const QString& section) const;
    // "section.key", where a key holding '.' reads deeper.
    QVariant getMetadataFromSection(const QString& section, const QString& key) const;
    void clearMetadataFromSection(const QString& section);
    void clearMetadataFromSection(const QString& section, const QString& key);

    // Serialises into *buffer (a NUL-terminated text the store replaces and frees) and the file
    // on every change, and once now.
    void setStorageBuffer(char** buffer, const QString& file);
    void setObserver(std::function<void(const NightjarMetadata&)> observer);

private:
    void changed(std::unique_lock<std::recursive_mutex>& lock);
    void serialize();
    void writeToFile(const QByteArray& data);

    struct FileMirror;

    mutable std::recursive_mutex m_mutex;
    char** m_buffer = nullptr;
    // Shared with the file-system queue, which may write after the store is gone.
    std::shared_ptr<FileMirror> m_file;
    std::function<void(const NightjarMetadata&)> m_observer;
    QVariantMap m_dictionary;
};
