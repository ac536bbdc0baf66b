#pragma once
#include "AppTestSupport.h"
#include "app/AppController.h"
#include "appkit/testing/AppTestKit.h"

#include <gtest/gtest.h>

#include <memory>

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

    apptesting::ScriptedSeams seams;
    RecordingServices services;
    std::unique_ptr<AppController> app;
};
