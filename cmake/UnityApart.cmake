# Sources that a unity build compiles on their own: their file-local helpers share names with a
# neighbour's, or a system header they include defines a macro that a neighbour's names collide with.
set(KESTRIN_UNITY_APART
  # <linux/fs.h> and <sys/mount.h> define BLOCK_SIZE
  base/testing/ImmutableFile.cpp
  sync/testing/SmallFileSystem.cpp
  # the block file image's entries have "slots", which Qt's headers define away
  base/testing/ImageReader.cpp
  base/testing/WalletFileBuilder.cpp
  base/testing/WalletImage.cpp
  # file-local helpers named as a neighbour's
  app/tests/DocumentTest.cpp
  app/tests/ExportTest.cpp
  app/tests/KestrinPicoImportTest.cpp
  app/tests/LaunchTest.cpp
  app/tests/SearchTest.cpp
  app/tests/keyring/TouchIdStoreTest.cpp
  base/tests/FileSystemTest.cpp
  fillgate/tests/FillgateServerPortsTest.cpp
  rest/tests/SignInHostileClientsTest.cpp
  sync/tests/MergeCompatibilityTest.cpp
  sync/tests/WorkingCopyTest.cpp
  synclocations/clouddrive/tests/CloudDriveSyncTest.cpp
  synclocations/clouddrive/tests/CloudServiceCacheTest.cpp
  synclocations/clouddrive/tests/CloudServiceCloudWalletTest.cpp
  synclocations/dropbox/synctests/DropboxSyncTest.cpp
  synclocations/dropbox/tests/DropboxClientFilesTest.cpp
  synclocations/tests/PhoneTargetSyncTest.cpp
  synclocations/tests/PhoneWalletViewTest.cpp
  walletcrypto/tests/OpenSslDifferentialTest.cpp
  walletdb/tests/WalletDbNullTest.cpp
  walletdb/tests/WbxmlCodecTest.cpp
  walletdb/tests/WriteCopyTest.cpp
  walletdb/upgrade/tests/UpgradeFaultTest.cpp
  walletdb/upgrade/tests/UpgradeFileSafetyTest.cpp
  walletdb/upgrade/tests/UpgradeFixtureTest.cpp
  walletdb/upgrade/tests/WalletUpgraderTest.cpp
  walletdb/versions/tests/EncryptionData7Test.cpp
  walletmodel/tests/CardClipboardTest.cpp
  walletmodel/tests/CardSearchTest.cpp
  walletmodel/tests/MovingWithUndoTest.cpp
  walletmodel/tests/PicturesAndAttachmentsTest.cpp
  walletmodel/tests/PrivateFilesTest.cpp
  walletmodel/tests/SecretsWipedTest.cpp
  walletmodel/tests/WalletEditingTest.cpp
  walletmodel/xml/tests/WltXmlImportTest.cpp
)
