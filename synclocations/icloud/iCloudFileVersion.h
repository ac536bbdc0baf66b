#pragma once
#include "base/qt/ErrorObject.h"

#include <QString>

#include <atomic>
#include <optional>

// One unresolved conflict version of a wallet in the container: a file in
// "<Documents>/.conflicts/<file name>/", put there by the desktop sync client or by the user.
class iCloudFileVersion {
public:
    explicit iCloudFileVersion(QString path) : m_path(std::move(path)) {}

    const QString& path() const { return m_path; }
    bool isResolved() const { return m_resolved; }
    void setResolved(bool resolved) { m_resolved = resolved; }
    // Deletes the version's file; false with the system's error when it cannot.
    bool removeAndReturnError(std::optional<ErrorObject>* error);

private:
    QString m_path;
    std::atomic<bool> m_resolved = false;
};
