/*
 * Checks the readers that turn Dropbox's JSON answers into structures. An answer lacking something
 * essential gives no value, while a detail that may be absent reads as empty. Errors differ: they
 * give a result for any of the bodies tried here, if need be with no tags.
 */
#include "synclocations/dropbox/DropboxAnswers.h"

#include <gtest/gtest.h>

namespace {

TEST(DropboxClientAnswers, MetadataFromTheResultHeader)
{
    const std::optional<DropboxMetadata> file = readDropboxMetadata(
        R"({".tag": "file", "name": "Home.cwlt", "id": "id:a4ayc", "rev": "a1c10ce0dd78", "size": 7212})");
    ASSERT_TRUE(file.has_value());
    EXPECT_TRUE(file->isFile());
    EXPECT_EQ(file->name, "Home.cwlt");
    EXPECT_EQ(file->rev, "a1c10ce0dd78");

    // A folder has no revision; its absence is not an error and reads as empty.
    const std::optional<DropboxMetadata> folder = readDropboxMetadata(R"({".tag": "folder", "name": "x.cwlt"})");
    ASSERT_TRUE(folder.has_value());
    EXPECT_FALSE(folder->isFile());
    EXPECT_EQ(folder->rev, "");

    // In order: no input, an array instead of an object, cut-off JSON, a missing tag, a name that
    // is a number, and bytes that are not UTF-8.
    for (const char* bad : {"", "[]", "{", R"({"name": "a"})", R"({".tag": "file", "name": 3})", "\xff\xfe"})
        EXPECT_FALSE(readDropboxMetadata(bad).has_value()) << bad;
}

// One broken entry rejects the whole page, since skipping it would pass off an incomplete listing
// as complete.
TEST(DropboxClientAnswers, ListPagesCarryTheirCursor)
{
    const std::optional<DropboxListPage> page = readDropboxListPage(
        R"({"entries": [{".tag": "file", "name": "A.cwlt", "rev": "1"}, {".tag": "folder", "name": "x.cwlt"}],
            "cursor": "c1", "has_more": true})");
    ASSERT_TRUE(page.has_value());
    ASSERT_EQ(page->entries.size(), 2);
    EXPECT_EQ(page->entries[1].tag, "folder");
    EXPECT_TRUE(page->hasMore);
    EXPECT_EQ(page->cursor, "c1");

    // A missing cursor is accepted here because no further page is promised.
    const std::optional<DropboxListPage> last = readDropboxListPage(R"({"entries": [], "has_more": false})");
    ASSERT_TRUE(last.has_value());
    EXPECT_FALSE(last->hasMore);

    // More promised without a cursor, a broken entry, no entries at all.
    for (const char* bad :
         {R"({"entries": [], "has_more": true})", R"({"entries": [{"name": "a"}]})", R"({"cursor": "c"})"})
        EXPECT_FALSE(readDropboxListPage(bad).has_value()) << bad;
}

TEST(DropboxClientAnswers, TheAccountNeedsItsId)
{
    const std::optional<DropboxAccount> account = readDropboxAccount(
        R"({"account_id": "dbid:AAH4f99", "name": {"display_name": "Franz Ferdinand"}, "email": "franz@example.org"})");
    ASSERT_TRUE(account.has_value());
    EXPECT_EQ(account->accountId, "dbid:AAH4f99");
    EXPECT_EQ(account->displayName, "Franz Ferdinand");
    EXPECT_EQ(account->email, "franz@example.org");
    EXPECT_FALSE(readDropboxAccount(R"({"name": {"display_name": "x"}})").has_value());
}

TEST(DropboxClientAnswers, ErrorUnionsAreReadAsTagChains)
{
    // The chain starts at the tag of "error" and goes on into the nested object that has a tag of
    // its own. In the second case that object sits under "reason", not under a key named like the
    // tag "path", and still yields path, conflict, file. A plain string or text that is not JSON
    // yields no tags.
    const std::pair<const char*, QStringList> cases[] = {
        {R"({"error_summary": "path/not_found/", "error": {".tag": "path", "path": {".tag": "not_found"}}})",
         {"path", "not_found"}},
        {R"({"error": {".tag": "path", "reason": {".tag": "conflict", "conflict": {".tag": "file"}}}})",
         {"path", "conflict", "file"}},
        {R"({"error": {".tag": "expired_access_token"}})", {"expired_access_token"}},
        {R"({"error": "invalid_grant"})", {}},
        {"Error in call to API function", {}},
    };
    for (const auto& [body, tags] : cases)
        EXPECT_EQ(readDropboxError(body).tags, tags) << body;
    // The summary is read even when the error union is absent.
    EXPECT_EQ(readDropboxError(R"({"error_summary": "path/not_found/"})").summary, "path/not_found/");
}

} // namespace
