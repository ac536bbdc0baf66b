/*
 * Deletes a conflict version's file and reports a failure through errno; the resolved flag is left
 * unchanged.
 */
#include "synclocations/icloud/iCloudFileVersion.h"

#include "synclocations/icloud/iCloudFileError.h"

#include <QFile>

#include <cerrno>
#include <unistd.h>

bool iCloudFileVersion::removeAndReturnError(std::optional<ErrorObject>* error)
{
    if (::unlink(QFile::encodeName(m_path).constData()) == 0)
        return true;
    if (error)
        *error = iCloudFileError(errno);
    return false;
}
