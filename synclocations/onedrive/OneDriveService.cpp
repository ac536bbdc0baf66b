#include "synclocations/onedrive/OneDriveService.h"

#include "synclocations/clouddrive/CloudDriveLocationMembers.h"
#include "synclocations/clouddrive/CloudDriveServiceMembers.h"
#include "synclocations/clouddrive/CloudDriveWalletViewMembers.h"

namespace Sync {

template struct CloudDriveService<OneDriveFacts>;
template class CloudDriveLocation<OneDriveService>;
template class CloudDriveWalletView<OneDriveService>;

} // namespace Sync
