/*
 * Checks the breadcrumb made from a finished network request. The request goes in as a plain
 * struct with method, URL, byte counts, status and duration, and comes out as a message chosen by
 * status plus a metadata map. The first test examines the metadata of one request, the second the
 * status ranges.
 */
#include "crashreport/client/NightjarNetworkBreadcrumb.h"

#include "crashreport/support/NightjarJSONValues.h"

#include <gtest/gtest.h>

namespace {

TEST(NetworkBreadcrumb, UrlQueryAndParameters)
{
    const std::optional<NightjarBreadcrumb> breadcrumb =
        NightjarNetworkBreadcrumb(NightjarNetworkRequest{"GET", QUrl("http://h/p?a=1&a=2&b"), 0, 12, 200, 34, 0.0427});
    ASSERT_TRUE(breadcrumb);
    EXPECT_EQ(breadcrumb->type, BreadcrumbRequest);
    const QVariantMap metadata = breadcrumb->metadata;
    // The query is cut from the URL and reported as parameters instead.
    EXPECT_EQ(metadata.value("url"), "http://h/p");
    const QVariantMap parameters = metadata.value("urlParams").toMap();
    // A repeated name collects its values into a list in their order, while a name without an
    // equals sign gets JSON null.
    EXPECT_EQ(parameters.value("a"), (QVariantList{"1", "2"}));
    EXPECT_TRUE(nightjarIsJSONNull(parameters.value("b")));
    EXPECT_EQ(parameters.size(), 2);
    // 0.0427 seconds are 42.7 milliseconds, cut to 42 and not rounded to 43.
    EXPECT_EQ(metadata.value("duration").toULongLong(), 42u) << "whole milliseconds";
    EXPECT_EQ(metadata.value("method"), "GET");
    EXPECT_EQ(metadata.value("requestContentLength").toLongLong(), 12) << "the body, as nothing was counted as sent";
    EXPECT_EQ(metadata.value("responseContentLength").toLongLong(), 34);
    EXPECT_EQ(metadata.value("status"), 200);
    EXPECT_FALSE(NightjarNetworkBreadcrumb(std::nullopt));
}

TEST(NetworkBreadcrumb, MessageByStatus)
{
    struct Row {
        std::optional<int> status;
        const char* message;
    };
    // The rows sit on the borders: 100 to 399 succeeded and 400 to 499 failed. Anything outside,
    // or no status at all, is an error.
    const Row rows[] = {{100, "NSURLSession request succeeded"},     {399, "NSURLSession request succeeded"},
                        {400, "NSURLSession request failed"},        {404, "NSURLSession request failed"},
                        {500, "NSURLSession request error"},         {99, "NSURLSession request error"},
                        {std::nullopt, "NSURLSession request error"}};
    for (const Row& row : rows) {
        const std::optional<NightjarBreadcrumb> breadcrumb = NightjarNetworkBreadcrumb(
            NightjarNetworkRequest{"POST", QUrl("https://h/x"), 5, std::nullopt, row.status, 0, 1});
        ASSERT_TRUE(breadcrumb);
        EXPECT_EQ(breadcrumb->message, row.message) << row.status.value_or(-1);
        // Without a response the status key is left out rather than set to zero or null.
        EXPECT_EQ(breadcrumb->metadata.contains("status"), row.status.has_value());
        // The count of bytes sent is used here, as it isn't zero and the body size is unknown.
        EXPECT_EQ(breadcrumb->metadata.value("requestContentLength").toLongLong(), 5);
    }
}

} // namespace
