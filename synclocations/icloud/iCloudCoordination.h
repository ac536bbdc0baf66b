#pragma once
#include <QString>

// Kestrin's file coordination in a cloud-drive container: an advisory lock on
// "<container>/.coordination", shared while a file is read out of the container and exclusive
// while one is put in, so two Kestrin processes never see each other's half-done work. The lock
// is held for the life of the object.
class iCloudCoordination {
public:
    enum Access { Reading, Writing };

    iCloudCoordination(const QString& containerPath, Access access);
    iCloudCoordination(const iCloudCoordination&) = delete;
    iCloudCoordination& operator=(const iCloudCoordination&) = delete;
    ~iCloudCoordination();

    bool isHeld() const { return m_fd >= 0; }
    // The system's error number when the lock could not be had.
    int error() const { return m_error; }

private:
    int m_fd = -1;
    int m_error = 0;
};
