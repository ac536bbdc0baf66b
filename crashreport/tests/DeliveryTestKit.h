/*
 * Shared ground for tests that send to the crash-reporting service. A fake HTTP service on the
 * same machine records the requests and answers with statuses a test lays down, and a fixture
 * joins it to a scratch folder and a configuration pointing at it. The answers are made off the
 * test's thread, so the script and the hold flag are guarded by one mutex. The order in which
 * members are declared matters in both classes.
 */
#pragma once

#include "base/testing/EventLoopTesting.h"
#include "base/testing/FakeHTTPServer.h"
#include "base/testing/ScratchFolder.h"
#include "crashreport/model/NightjarConfiguration.h"
#include "crashreport/reports/NightjarFileLocations.h"
#include "crashreport/support/NightjarJSON.h"
#include "crashreport/tests/LogCapture.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

namespace crashreporttest {

inline const QString kApiKey = QStringLiteral("7f3012c169500af9c2b3b9e46ca998a1");

// The crash-reporting service on 127.0.0.1: answers with the scripted statuses in turn, then 200.
// While held, answers wait until released.
class FakeService {
public:
    FakeService()
        : m_server([this](const kestrintesting::FakeHTTPServer::Request&) {
              // Runs for each request. The status is taken after the wait, so statuses scripted
              // while answers are held still count for them.
              std::unique_lock lock(m_mutex);
              m_released.wait(lock, [this] { return !m_held; });
              int status = 200;
              if (!m_statuses.empty()) {
                  status = m_statuses.front();
                  m_statuses.pop_front();
              }
              return kestrintesting::FakeHTTPServer::reply(status, "Scripted", "");
          })
    {}
    // Frees answers that still wait in the handler before the server running them is destroyed.
    ~FakeService() { release(); }

    void script(std::initializer_list<int> statuses)
    {
        std::lock_guard lock(m_mutex);
        // Added behind statuses not used yet, so several calls make one sequence.
        m_statuses.insert(m_statuses.end(), statuses);
    }
    void hold()
    {
        std::lock_guard lock(m_mutex);
        m_held = true;
    }
    void release()
    {
        {
            std::lock_guard lock(m_mutex);
            // Changed under the lock, so an answer that has just seen the flag set and is about to
            // sleep cannot miss the wake-up.
            m_held = false;
        }
        m_released.notify_all();
    }
    QString url(const char* path) const { return QString::fromStdString(m_server.url(path)); }
    std::vector<kestrintesting::FakeHTTPServer::Request> requests() const { return m_server.requests(); }
    // The JSON bodies received at the path.
    std::vector<QVariantMap> bodies(const std::string& path) const
    {
        // A body that is no JSON dictionary becomes an empty one, so the count still equals the
        // number of requests to this path.
        std::vector<QVariantMap> result;
        for (const auto& request : m_server.requests()) {
            if (request.target == path)
                result.push_back(
                    NightjarJSONDictionaryFromData(QByteArray::fromStdString(request.body)).value_or(QVariantMap()));
        }
        return result;
    }

private:
    struct QtApplication {
        QtApplication() { kestrintesting::ensureQtApplication(); }
    } m_application; // before the server's thread
    std::mutex m_mutex;
    std::condition_variable m_released;
    std::deque<int> m_statuses;
    bool m_held = false;
    // Declared last: the handler uses the mutex, the condition and the script, which therefore
    // exist before the server starts and are still there while it is destroyed.
    kestrintesting::FakeHTTPServer m_server;
};

// A storage tree of its own, a service and a configuration pointing at it.
class DeliveryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        kestrintesting::ensureQtApplication();
        // The tree sits in a subfolder of the scratch folder, so each test starts with its own.
        locations = std::make_shared<NightjarFileLocations>(root.qtPath() + "/v1");
        configuration.setEndpoints({service.url("/notify"), service.url("/sessions")});
    }

    // Declared first and so destroyed last, after the members that may still use files in it.
    ScratchFolder root;
    std::shared_ptr<const NightjarFileLocations> locations;
    FakeService service;
    NightjarConfiguration configuration{kApiKey};
    LogCapture log;
};

} // namespace crashreporttest
