#pragma once
#include "AppTestSupport.h"
#include "app/AppController.h"
#include "appkit/testing/AppTestKit.h"

#include <gtest/gtest.h>

#include <QString>

#include <memory>

class WalletDocument;

// The fixture of a test of the shell: scripted seams, the recording services and the application
// controller over them at build 40000, with the settings store, the caches and the documents
// cleared before and after each test. A fixture's own set-up comes after SetUp; its own clean-up
// after closeShell (documents close with their own steps, which may still need their files).
class ShellTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Closes every document and the controller; TearDown does when a fixture has not.
    void closeShell();
    // What the controller is handed: the recording services, or a fixture's with its own stand-ins
    // in their place (services.shell({.syncWindows = &mine})).
    virtual ShellServices shellServices() { return services.shell(); }
    // Opens a copy of the sample wallet made at the path, typing its password in the prompt; null when
    // it did not open.
    WalletDocument* openSampleWallet(const QString& path);

    apptesting::ScriptedSeams seams;
    RecordingServices services;
    std::unique_ptr<AppController> app;
};
