// Feeds arbitrary bytes to the readers of a phone's FTP answers: the input is cut at each zero
// byte into debug-callback lines (the first byte of each picks the kind), and read whole as a name
// listing. Only crashes and sanitizer reports are faults; every kept listing name must end in
// ".wlt" in some letter case.
#include "synclocations/phone/FtpReplies.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* bytes = reinterpret_cast<const char*>(data);
    FtpReplies replies;
    size_t start = 0;
    while (start < size) {
        const void* zero = std::memchr(bytes + start, 0, size - start);
        const size_t end = zero ? static_cast<size_t>(static_cast<const char*>(zero) - bytes) : size;
        if (end > start)
            replies.readDebugLine(bytes[start] % 5, bytes + start + 1, end - start - 1);
        start = end + 1;
    }
    for (const QString& name : walletNamesFromListing(QByteArray(bytes, static_cast<qsizetype>(size)))) {
        if (!name.endsWith(QLatin1String(".wlt"), Qt::CaseInsensitive)) {
            std::fprintf(stderr, "a kept name without the wallet extension\n");
            std::abort();
        }
    }
    return 0;
}
