/*
 * Builds and takes down the shell around each test; the documents close before the controller
 * goes, and both before the settings and caches are cleared.
 */
#include "ShellTest.h"

#include "app/WalletDocumentController.h"
#include "appkit/AppBundle.h"
#include "appkit/UserPreferences.h"

#include <QDialog>
#include <QFile>
#include <QUrl>

void ShellTest::SetUp()
{
    resetApplicationState();
    // Comes after the reset, which would wipe it, and before the controller is made with the same
    // build.
    UserPreferences::setValue("LatestBuild", 40000);
    app = std::make_unique<AppController>(shellServices(), 40000);
}

void ShellTest::TearDown()
{
    closeShell();
    resetApplicationState();
}

void ShellTest::closeShell()
{
    if (!app)
        return;
    app->documentController().closeAllDocuments();
    app.reset();
}

WalletDocument* ShellTest::openSampleWallet(const QString& path)
{
    if (!QFile::copy(AppBundle::pathForResource("My Wallet", "wlt"), path))
        return nullptr;
    // The copy takes over the resource's permissions, which may be read-only.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Scripted beforehand, as the prompt comes up while the file opens.
    seams.modal.expect([](QDialog& dialog) {
        apptesting::typeInto(dialog, "passwordField", "sample");
        apptesting::click(dialog, "okButton");
    });
    const QUrl url = QUrl::fromLocalFile(path);
    return app->openDocumentFile(url) ? app->documentController().documentForURL(url) : nullptr;
}
