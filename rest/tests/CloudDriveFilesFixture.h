#pragma once
#include "RestTestPlatform.h"
#include "base/PlatformFactory.h"
#include "base/testing/EventLoopTesting.h"
#include "base/testing/ScratchFolder.h"
#include "rest/CloudCompletionArgs.h"
#include "rest/testing/RecordingCompletion.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// The file operations of a cloud drive client against its fake service: `drive` talks to
// `server`, with a valid access token.
template <class Client, class Server>
class CloudDriveFilesFixture : public ::testing::Test {
protected:
    using Recorder = resttesting::RecordingCompletion<cpprestlib::CloudCompletionArgs>;
    using Start = std::function<bool(cpplib::TCRefPtr<cpprestlib::CloudCompletion>)>;

    // Starts the request and runs it to its one completion; its arguments as the class expects.
    template <class Args>
    cpplib::TCRefPtr<Args> run(const Start& start)
    {
        cpplib::TCRefPtr<Recorder> completion = new Recorder;
        EXPECT_TRUE(start(completion));
        EXPECT_TRUE(kestrintesting::runEventsUntil([&] { return completion->calls > 0; }));
        kestrintesting::runEventsFor(20);
        EXPECT_EQ(1, completion->calls);
        auto* args = dynamic_cast<Args*>(completion->last.get());
        EXPECT_TRUE(args);
        return args;
    }

    // "METHOD target" of every request the server saw.
    std::vector<std::string> lines() const
    {
        std::vector<std::string> seen;
        for (const auto& request : server.requests())
            seen.push_back(request.method + " " + request.target);
        return seen;
    }

    // The scratch file of that name, written first when a content is given.
    cpplib::TCRefPtr<cpplib::File> file(const char* name, const std::optional<std::string>& content = std::nullopt)
    {
        const std::wstring path = scratch.file(name);
        if (content)
            std::ofstream(std::filesystem::path(path), std::ios::binary) << *content;
        return GetPlatform()->getFileSystem()->makeFile(path.c_str());
    }

    std::string contentOf(const char* name) const
    {
        const std::vector<uint8_t> bytes = bytesOf(scratch.file(name));
        return std::string(bytes.begin(), bytes.end());
    }

    // A token that stays valid through the test.
    void giveValidToken()
    {
        drive->setTokens(L"tok", L"refresh", restTestPlatform().getTimeSystem()->nowSeconds(), 3600);
    }

    QtApplicationFirst application;
    Server server;
    ScratchFolder scratch;
    cpplib::TCRefPtr<Client> drive;
};
