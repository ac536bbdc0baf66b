#pragma once
#include <QString>

// The account of a cloud-drive folder: the content of "<container>/.identity", 16 random bytes
// written as 32 lower-case hexadecimal characters. Another identity file is another account.
namespace iCloudIdentityFile {

// The folder's token, the identity file made first when there is none. Empty when the cloud-drive
// folder is missing, when the file can be neither read nor made, and when it does not hold a
// token (it is then left as it is: it may be another computer's account).
QString currentToken(const QString& cloudDriveFolder);

} // namespace iCloudIdentityFile
