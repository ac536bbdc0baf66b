// Feeds arbitrary bytes to every reader of Dropbox's answers: error unions, the
// "Dropbox-API-Result" header, listing pages, the account and the token answers. Only crashes and sanitizer reports
// are faults; a page that promises more must come with a cursor.
#include "synclocations/dropbox/DropboxAnswers.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    readDropboxMetadata(bytes);
    readDropboxAccount(bytes);
    readDropboxError(bytes);
    readDropboxTokenAnswer(bytes);
    if (const std::optional<DropboxListPage> page = readDropboxListPage(bytes);
        page && page->hasMore && page->cursor.isEmpty()) {
        std::fprintf(stderr, "a page promises more without a cursor\n");
        std::abort();
    }
    return 0;
}
