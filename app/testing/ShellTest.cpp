#include "ShellTest.h"

#include "app/WalletDocumentController.h"
#include "appkit/UserPreferences.h"

void ShellTest::SetUp()
{
    resetApplicationState();
    UserPreferences::setValue("LatestBuild", 40000);
    app = std::make_unique<AppController>(services.shell(), 40000);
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
