/*
 * Turns a stream into one zlib stream by deflating its chunks on several threads while a single
 * thread does the reading and the output. The calling thread runs the loop in run: it reads a
 * chunk, submits the one before it, and once the ring of slots is full waits for the oldest chunk
 * and passes it to the sink. Workers take chunk pointers from the queue, deflate without holding
 * the lock and set a done flag. The mutex guards the queue, the flags, the idle count and the stop
 * flag, while a chunk's contents belong to one thread at a time, handed over by submit and
 * waitFor.
 */
#include "sync/cloudwallet/ParallelDeflate.h"

#include "sync/cloudwallet/DeflateChunk.h"
#include "sync/cloudwallet/SbffStreamIo.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include <sched.h>

namespace Sync {

namespace {

constexpr unsigned kChunksPerWorker = 2;
constexpr unsigned kMaxDeflateWorkers = 16;
// zlib's header for a 32 KiB window at the default level, as deflateInit writes it.
constexpr uint8_t kZlibHeader[2] = {0x78, 0x9C};

// Chunks live in a ring of slots: chunk n in slot n % slots, read by this thread, deflated by a
// worker, handed to the sink in order, and only then read over again.
class DeflatePipeline {
public:
    explicit DeflatePipeline(unsigned workers)
        : m_maxWorkers(std::max(workers, 1u)), m_slots(m_maxWorkers * kChunksPerWorker)
    {
        // submit starts threads while it holds the mutex, and with this room it never has to
        // reallocate the vector there.
        m_threads.reserve(m_maxWorkers);
    }
    ~DeflatePipeline();
    DeflatePipeline(const DeflatePipeline&) = delete;
    DeflatePipeline& operator=(const DeflatePipeline&) = delete;

    int32_t run(cpplib::FileStream& input, const DeflateSink& sink);

private:
    DeflateChunk& slot(uint64_t n) { return m_slots[n % m_slots.size()]; }
    static int32_t readChunk(cpplib::FileStream& input, DeflateChunk& chunk, DeflateChunk* previous);
    void submit(DeflateChunk& chunk);
    void waitFor(DeflateChunk& chunk);
    void work();

    const unsigned m_maxWorkers;
    std::vector<DeflateChunk> m_slots;
    // The bits of a vector<bool> share words, so even the flags of different slots must be touched
    // only under m_mutex. The size comes from m_slots, which has to stay declared above.
    std::vector<bool> m_done = std::vector<bool>(m_slots.size());

    std::mutex m_mutex;
    std::condition_variable m_queued;
    std::condition_variable m_finished;
    std::deque<DeflateChunk*> m_queue;
    std::vector<std::thread> m_threads;
    // Workers inside the wait in work(), counting those already notified that have not yet woken.
    unsigned m_idle = 0;
    bool m_stopping = false;
};

// Chunks still queued are dropped, and one being deflated is finished first. The join has to come
// before the slots are freed, since workers hold pointers into them.
DeflatePipeline::~DeflatePipeline()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_queued.notify_all();
    for (std::thread& thread : m_threads)
        thread.join();
}

int32_t DeflatePipeline::readChunk(cpplib::FileStream& input, DeflateChunk& chunk, DeflateChunk* previous)
{
    chunk.input.reserve(kDeflateWindow + kDeflateChunk);
    chunk.length = 0;
    chunk.history = 0;
    chunk.last = false;
    chunk.status = 0;
    // A read may give less than was asked, so only a read of nothing ends a chunk early. A chunk
    // shorter than kDeflateChunk therefore means the input has ended.
    while (chunk.length < kDeflateChunk) {
        size_t got = 0;
        if (!input.read(chunk.data() + chunk.length, kDeflateChunk - chunk.length, got))
            return streamFailure(input);
        if (got == 0)
            break;
        chunk.length += uint32_t(got);
    }
    if (previous && chunk.length > 0) {
        // The tail of the bytes before is all the history a deflate window can reach.
        chunk.history = std::min(previous->length, kDeflateWindow);
        std::memcpy(chunk.data() - chunk.history, previous->data() + previous->length - chunk.history, chunk.history);
    }
    return 0;
}

void DeflatePipeline::submit(DeflateChunk& chunk)
{
    const size_t index = size_t(&chunk - m_slots.data());
    std::unique_lock lock(m_mutex);
    m_done[index] = false;
    m_queue.push_back(&chunk);
    // The queue must outnumber the idle workers before another thread starts, so an input of one
    // chunk starts just one.
    if (m_queue.size() > m_idle && m_threads.size() < m_maxWorkers) {
        try {
            m_threads.emplace_back([this] { work(); });
        } catch (const std::system_error&) {
            // If some worker is already running, a failed start costs only speed: the chunk stays
            // queued and that worker gets to it.
            if (m_threads.empty()) {
                // No thread at all: deflate it here.
                m_queue.pop_back();
                lock.unlock();
                deflateChunk(chunk);
                lock.lock();
                m_done[index] = true;
                return;
            }
        }
    }
    lock.unlock();
    m_queued.notify_one();
}

void DeflatePipeline::waitFor(DeflateChunk& chunk)
{
    const size_t index = size_t(&chunk - m_slots.data());
    std::unique_lock lock(m_mutex);
    m_finished.wait(lock, [&] { return bool(m_done[index]); });
}

void DeflatePipeline::work()
{
    for (;;) {
        DeflateChunk* chunk = nullptr;
        {
            std::unique_lock lock(m_mutex);
            ++m_idle;
            m_queued.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            --m_idle;
            // Checked before the queue, so that stopping does not first work through the chunks
            // still waiting.
            if (m_stopping)
                return;
            chunk = m_queue.front();
            m_queue.pop_front();
        }
        deflateChunk(*chunk);
        {
            const std::lock_guard lock(m_mutex);
            m_done[size_t(chunk - m_slots.data())] = true;
        }
        // Only the thread in run waits on this, so waking one is enough.
        m_finished.notify_one();
    }
}

int32_t DeflatePipeline::run(cpplib::FileStream& input, const DeflateSink& sink)
{
    if (const int32_t rc = sink(kZlibHeader, sizeof kZlibHeader))
        return rc;
    // A chunk goes to a worker once the next one is read: only then is it known to be the last.
    if (const int32_t rc = readChunk(input, slot(0), nullptr))
        return rc;
    uint64_t read = 1, emitted = 0;
    bool ended = false;
    uLong adler = adler32(0L, Z_NULL, 0);
    // 300 KiB of input gives chunks of 128, 128 and 44 KiB; the fourth read is empty, which marks
    // the third as last. `read` does not count that empty chunk, so it is never emitted. With
    // empty input chunk 0 itself goes out as the last, with length 0, because the stream still
    // needs a final block.
    while (!ended || emitted < read) {
        // Reading goes first while a slot is free. The ring needs at least two slots: the newest
        // chunk read is not submitted yet, so with a single slot waitFor would wait for it
        // forever.
        if (!ended && read - emitted < m_slots.size()) {
            DeflateChunk& previous = slot(read - 1);
            DeflateChunk& next = slot(read);
            if (const int32_t rc = readChunk(input, next, &previous))
                return rc;
            previous.last = next.length == 0;
            submit(previous);
            if (previous.last)
                ended = true;
            else
                ++read;
            continue;
        }
        DeflateChunk& chunk = slot(emitted);
        waitFor(chunk);
        if (chunk.status)
            return chunk.status;
        if (const int32_t rc = sink(chunk.output.data(), chunk.produced))
            return rc;
        // Combining depends on order and on the length of the later part, so it is done here, in
        // stream order, and not by the workers.
        adler = adler32_combine(adler, chunk.adler, z_off_t(chunk.length));
        ++emitted;
    }
    // The zlib format stores the checksum high byte first. For empty input it is 1, giving 00 00
    // 00 01.
    const uint8_t trailer[4] = {uint8_t(adler >> 24), uint8_t(adler >> 16), uint8_t(adler >> 8), uint8_t(adler)};
    return sink(trailer, sizeof trailer);
}

} // namespace

int32_t deflateInParallel(cpplib::FileStream& input, const DeflateSink& sink, unsigned workers)
{
    DeflatePipeline pipeline(workers);
    return pipeline.run(input, sink);
}

unsigned deflateWorkerCount()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    const unsigned usable =
        sched_getaffinity(0, sizeof set, &set) == 0 ? unsigned(CPU_COUNT(&set)) : std::thread::hardware_concurrency();
    // hardware_concurrency may report 0, which becomes 2 here.
    return std::clamp(usable, 2u, kMaxDeflateWorkers);
}

} // namespace Sync
