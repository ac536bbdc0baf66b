// The Fillgate server on loopback: the round trip of one record request, from connect to the
// last body byte (the close that follows the server's one-second pause is not waited for), over
// 1,000 sequential requests for fresh records; goal p99 <= 5 ms. And the first openUrl, which
// starts the server (the browser only recorded); goal <= 50 ms. And the same round trip while
// another local user floods the port with connections (as root only, which may become that user),
// from one process and from four: 100 requests spread over 20 seconds, their median, p90, p99 and
// slowest, and the flood's rate.
// The flood runs in a network namespace of the benchmark's own, so that it squeezes no port of
// the machine's.
#include "base/testing/OtherUserFlood.h"
#include "fillgate/Fillgate.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <memory>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRequestsUnderFlood = 100;
constexpr int kPauseUnderFloodMs = 200;

// Connects, asks for the record and reads up to the end of the body; false on any failure.
bool fetchRecord(int port, const std::string& id)
{
    const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool complete = false;
    if (::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        const std::string line =
            "GET /getFillgateInfo/" + id + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n";
        ::send(client, line.data(), line.size(), MSG_NOSIGNAL);
        std::string answer;
        char buffer[1024];
        ssize_t n;
        while (!complete && (n = ::recv(client, buffer, sizeof buffer, 0)) > 0) {
            answer.append(buffer, size_t(n));
            const size_t headerEnd = answer.find("\r\n\r\n");
            if (headerEnd == std::string::npos)
                continue;
            const size_t length = std::stoul(answer.substr(answer.find("Content-Length: ") + 16));
            complete = answer.size() >= headerEnd + 4 + length;
        }
    }
    ::close(client);
    return complete;
}

// Moves the calling thread, and the threads and processes it starts after, into a network of its
// own with only its loopback, brought up. Root only; elsewhere the round trips without a flood run
// on the machine's loopback.
bool enterPrivateNetwork()
{
    if (::unshare(CLONE_NEWNET) != 0)
        return false;
    const int socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq loopback{};
    std::strncpy(loopback.ifr_name, "lo", IFNAMSIZ - 1);
    bool up = socket >= 0 && ::ioctl(socket, SIOCGIFFLAGS, &loopback) == 0;
    loopback.ifr_flags = short(loopback.ifr_flags | IFF_UP);
    up = up && ::ioctl(socket, SIOCSIFFLAGS, &loopback) == 0;
    if (socket >= 0)
        ::close(socket);
    return up;
}

// The server's thread runs an event loop, which needs the application object.
void ensureApplication()
{
    static int argc = 1;
    static char name[] = "bench_fillgate";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* application = new QCoreApplication(argc, argv);
    (void)application;
}

double percentile(std::vector<double> values, double fraction)
{
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(fraction * double(values.size())))];
}

// Fresh records fetched one after another while that many processes flood the port; the counters
// are in milliseconds.
void fetchRecords(benchmark::State& state, int floodingProcesses)
{
    const bool flooded = floodingProcesses > 0;
    ensureApplication();
    // Before the first server starts its thread, which then stays in this network.
    static const bool privateNetwork = enterPrivateNetwork();
    if (flooded && (!kestrintesting::OtherUserFlood::available() || !privateNetwork)) {
        state.SkipWithError("acting as another user, in a network of its own, needs root");
        return;
    }
    FillgateServer::Options options;
    options.ports = {0};
    FillgateServer server(options);
    if (!server.start()) {
        state.SkipWithError("the server could not start");
        return;
    }
    std::vector<std::unique_ptr<kestrintesting::OtherUserFlood>> floods;
    for (int process = 0; process < floodingProcesses; ++process) {
        floods.push_back(std::make_unique<kestrintesting::OtherUserFlood>(server.port()));
        if (!floods.back()->waitStarted(20000)) {
            state.SkipWithError("the other user could not connect");
            return;
        }
    }
    const auto connectionsSoFar = [&floods] {
        long connections = 0;
        for (const auto& flood : floods)
            connections += flood->connectionsSoFar();
        return connections;
    };
    std::vector<double> milliseconds;
    const auto floodStarted = Clock::now();
    const long connectionsBefore = connectionsSoFar();
    for (auto _ : state) {
        // Under a flood the requests are spread over some 20 seconds, as a user's would be: the
        // queue has time to fill, and the kernel's retries of a dropped handshake show.
        if (flooded) {
            std::this_thread::sleep_for(std::chrono::milliseconds(kPauseUnderFloodMs));
            connectionsSoFar();
        }
        const uint64_t id = server.fillgateLoginInfos().addUrl("https://bank.example/login", "ann", "s3cret");
        const std::string hex = QString::number(id, 16).toStdString();
        const auto started = Clock::now();
        if (!fetchRecord(server.port(), hex)) {
            state.SkipWithError("a record request was not answered");
            return;
        }
        const std::chrono::duration<double> elapsed = Clock::now() - started;
        state.SetIterationTime(elapsed.count());
        milliseconds.push_back(elapsed.count() * 1000);
    }
    if (flooded) {
        const std::chrono::duration<double> floodTime = Clock::now() - floodStarted;
        state.counters["flood_connections_per_s"] = double(connectionsSoFar() - connectionsBefore) / floodTime.count();
    }
    state.counters["p50_ms"] = percentile(milliseconds, 0.50);
    state.counters["p90_ms"] = percentile(milliseconds, 0.90);
    state.counters["p99_ms"] = percentile(milliseconds, 0.99);
    state.counters["max_ms"] = percentile(milliseconds, 1.0);
    // Those a dropped handshake held for at least the kernel's first retry.
    state.counters["over_1s"] =
        double(std::count_if(milliseconds.begin(), milliseconds.end(), [](double ms) { return ms > 1000; }));
}

void FillgateRecordRoundTrip(benchmark::State& state) { fetchRecords(state, 0); }
BENCHMARK(FillgateRecordRoundTrip)->Iterations(1000)->UseManualTime()->Unit(benchmark::kMillisecond);

void FillgateRecordRoundTripUnderFlood(benchmark::State& state) { fetchRecords(state, 1); }
BENCHMARK(FillgateRecordRoundTripUnderFlood)
    ->Iterations(kRequestsUnderFlood)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Four processes open connections faster than the server's one thread can refuse them.
void FillgateRecordRoundTripUnderFourFloods(benchmark::State& state) { fetchRecords(state, 4); }
BENCHMARK(FillgateRecordRoundTripUnderFourFloods)
    ->Iterations(kRequestsUnderFlood)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void FillgateFirstOpenUrl(benchmark::State& state)
{
    ensureApplication();
    FillgateServer::Options options;
    options.ports = {0};
    for (auto _ : state) {
        // A new configuration drops the running server, so every call starts one.
        Fillgate::configure(options, [](const QString&) { return true; });
        const auto started = Clock::now();
        const bool viaFillgate = Fillgate::openUrl(QStringLiteral("https://bank.example/login"), QStringLiteral("ann"),
                                                   QStringLiteral("s3cret"));
        const std::chrono::duration<double> elapsed = Clock::now() - started;
        if (!viaFillgate) {
            state.SkipWithError("the server could not start");
            return;
        }
        state.SetIterationTime(elapsed.count());
    }
    Fillgate::configure(options, [](const QString&) { return true; });
}
BENCHMARK(FillgateFirstOpenUrl)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
