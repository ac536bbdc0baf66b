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
    app->documentController().closeAllDocuments();
    app.reset();
    resetApplicationState();
}
