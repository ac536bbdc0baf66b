#pragma once
#include <QString>

// Linux has no iCloud Drive: Kestrin works on a folder that the user keeps in step with iCloud
// Drive through a desktop sync client. The folder is the preference "iCloudDriveFolder" of the
// settings store ("~/iCloud Drive" unless set; a leading "~" is the home folder).
namespace iCloudDriveFolder {

inline const QString preferenceKey = QStringLiteral("iCloudDriveFolder");
inline const QString defaultFolder = QStringLiteral("~/iCloud Drive");

// The cloud-drive folder as the preference names it now, "~" expanded.
QString path();
// Kestrin's container in the cloud-drive folder and the folder of its wallets.
QString containerPath(const QString& cloudDriveFolder);
QString documentsPath(const QString& containerPath);

} // namespace iCloudDriveFolder
