/*
 * Checks the metadata store: sections of keys and values that report changes to an observer and
 * are mirrored as JSON in a memory buffer and a file. The first test counts observer calls step by
 * step, so its order matters. The second lets several threads write at once and then compares the
 * store, the buffer and the file.
 */
#include "crashreport/model/NightjarMetadata.h"

#include "base/testing/ScratchFolder.h"
#include "crashreport/support/NightjarJSON.h"
#include "crashreport/support/NightjarSerialQueue.h"
#include "crashreport/tests/LogCapture.h"

#include <QDateTime>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

// A type without a JSON form, used to have a value refused.
struct Unserialisable {};

TEST(Metadata, AddingAndRemoving)
{
    NightjarMetadata metadata;
    int changes = 0;
    metadata.setObserver([&changes](const NightjarMetadata&) { ++changes; });
    metadata.addMetadata(QVariantMap{{"a", 1}}, "tab");
    metadata.addMetadata(QVariantMap{{"a", 1}}, "tab"); // the same again: no change
    EXPECT_EQ(changes, 1);
    metadata.addMetadata(QVariant(), "a", "tab"); // the only key mapped to null: the section goes
    EXPECT_FALSE(metadata.getMetadataFromSection("tab"));
    EXPECT_EQ(changes, 2);

    crashreporttest::LogCapture log;
    metadata.addMetadata(QVariant::fromValue(Unserialisable{}), "x", "tab");
    // A refused value is logged and leaves the count as it was.
    EXPECT_EQ(changes, 2);
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines()[0].startsWith("[Nightjar] [ERROR] Failed to add metadata: "));
    EXPECT_TRUE(log.lines()[0].endsWith(" is not JSON serializable."));

    metadata.addMetadata(QVariantMap{{"a", QVariantMap{{"b", 2}}}}, "tab");
    // A dot in the key leads into a nested map: a.b finds the 2 under b within a.
    EXPECT_EQ(metadata.getMetadataFromSection("tab", "a.b"), 2);
    metadata.clearMetadataFromSection("tab", "missing");
    EXPECT_EQ(changes, 4); // reported even when nothing was removed
    metadata.clearMetadataFromSection("tab");
    EXPECT_TRUE(metadata.toDictionary().isEmpty());

    // NaN can't be written as JSON, so the constructor leaves that entry out and keeps its
    // neighbour.
    const NightjarMetadata copy(QVariantMap{{"s", QVariantMap{{"nan", std::nan("")}, {"k", "v"}}}});
    EXPECT_EQ(copy.toDictionary(), (QVariantMap{{"s", QVariantMap{{"k", "v"}}}}));
}

TEST(Metadata, BufferAndFileFollowEveryChange)
{
    ScratchFolder folder;
    const QString file = folder.qtPath() + "/metadata.json";
    char* buffer = nullptr;
    {
        // The inner block ends the store's life before the buffer it writes to is freed.
        NightjarMetadata metadata;
        metadata.setStorageBuffer(&buffer, file);
        std::vector<std::thread> writers;
        for (int t = 0; t < 8; ++t) {
            writers.emplace_back([&metadata, t] {
                // Each thread has its own section, so the final contents don't depend on timing: i
                // runs to 49 over five keys, leaving key0 at 45 up to key4 at 49.
                for (int i = 0; i < 50; ++i)
                    metadata.addMetadata(i, QString("key%1").arg(i % 5), QString("thread%1").arg(t));
            });
        }
        for (auto& writer : writers)
            writer.join();
        // Files are written on a queue. An empty job run synchronously there returns after the
        // writes queued before it, so the file can be compared.
        NightjarFileSystemQueue().sync([] {});
        const QVariantMap final = metadata.toDictionary();
        EXPECT_EQ(final.size(), 8);
        EXPECT_EQ(NightjarJSONDictionaryFromFile(file), final);
        ASSERT_NE(buffer, nullptr);
        EXPECT_EQ(NightjarJSONDictionaryFromData(QByteArray(buffer)), final);
    }
    // The store allocates the buffer, but the caller has to free it.
    free(buffer);
}

} // namespace
