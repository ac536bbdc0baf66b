/*
 * Instantiates the shared cloud drive service, location and wallet view for Google Drive, using
 * the member definitions from the included headers.
 */
#include "synclocations/gdrive/GoogleDriveService.h"

#include "synclocations/clouddrive/CloudDriveLocationMembers.h"
#include "synclocations/clouddrive/CloudDriveServiceMembers.h"
#include "synclocations/clouddrive/CloudDriveWalletViewMembers.h"

namespace Sync {

template struct CloudDriveService<GoogleDriveFacts>;
template class CloudDriveLocation<GoogleDriveService>;
template class CloudDriveWalletView<GoogleDriveService>;

} // namespace Sync
