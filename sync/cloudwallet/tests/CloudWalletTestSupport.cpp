/*
 * Supplies what the cloud wallet tests share: memory streams, OpenSSL and zlib as independent
 * checks, repeatable input data, and ways to make reads and zlib allocations fail. MemoryFiles
 * keeps the path of its last output, which is how written() and writeFaults() find that file, so
 * writing() must come first. The zlib limit lives in global state that ZlibAllocationLimit sets up
 * and clears again, so only one may exist at a time.
 */
#include "CloudWalletTestSupport.h"
#include "sync/cloudwallet/DeflateChunk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <random>
#include <zlib.h>

namespace cloudwallettest {

// Digits are paired across spaces, and a last digit without a partner is dropped.
Bytes hexBytes(const std::string& digits)
{
    Bytes bytes;
    std::string pair;
    for (char c : digits) {
        // The cast is needed because std::isspace is undefined for negative char values.
        if (std::isspace(static_cast<unsigned char>(c)))
            continue;
        pair += c;
        if (pair.size() == 2) {
            bytes.push_back(uint8_t(std::stoul(pair, nullptr, 16)));
            pair.clear();
        }
    }
    return bytes;
}

cpplib::TCRefPtr<cpplib::FileStream> MemoryFiles::reading(const Bytes& bytes)
{
    // Inputs and outputs share one counter, so every stream gets a file of its own: /in1, then
    // /out2.
    const std::wstring path = L"/in" + std::to_wstring(++m_count);
    m_fs->setContent(path, bytes);
    return m_fs->openStream(path.c_str(), cpplib::OpenAccess::Read, cpplib::OpenShare::None,
                            cpplib::OpenDisposition::OpenExisting, cpplib::OpenOptions::None,
                            cpplib::OpenOptions::None);
}

cpplib::TCRefPtr<cpplib::FileStream> MemoryFiles::writing()
{
    m_lastWritten = L"/out" + std::to_wstring(++m_count);
    m_fs->setContent(m_lastWritten, {});
    return m_fs->openStream(m_lastWritten.c_str(), cpplib::OpenAccess::ReadWrite, cpplib::OpenShare::None,
                            cpplib::OpenDisposition::CreateAlways, cpplib::OpenOptions::None,
                            cpplib::OpenOptions::None);
}

Bytes MemoryFiles::written() { return m_fs->content(m_lastWritten); }

kestrintesting::FaultPlan& MemoryFiles::writeFaults() { return m_fs->file(m_lastWritten)->faults; }

} // namespace cloudwallettest

#include "sync/cloudwallet/SbffReader.h"

#include <openssl/evp.h>

namespace cloudwallettest {

std::vector<std::string> sectionTags(const Bytes& bytes)
{
    MemoryFiles files;
    cpplib::TCRefPtr<Sync::sbffReader> reader = new Sync::sbffReader(files.reading(bytes));
    std::vector<std::string> tags;
    Sync::SbffTag tag;
    uint32_t type = 0, size = 0;
    // The end of the data and a damaged header both end the loop, so bad input shows up as a
    // shorter list and not as a failure here.
    while (reader->readHeader(tag, type, size) == 0) {
        tags.emplace_back(tag.begin(), tag.end());
        if (reader->skip() != 0)
            break;
    }
    return tags;
}

Bytes opensslPbkdf2(const Bytes& password, const Bytes& salt, uint32_t iterations, size_t length)
{
    Bytes out(length);
    PKCS5_PBKDF2_HMAC_SHA1(reinterpret_cast<const char*>(password.data()), int(password.size()), salt.data(),
                           int(salt.size()), int(iterations), int(length), out.data());
    return out;
}

Bytes opensslAesCbc(bool encrypt, const uint8_t key[32], const Bytes& input, const Bytes& iv)
{
    // Encryption pads by 1 to 16 bytes, so 16 spare ones are enough: 32 bytes of input give 48.
    Bytes out(input.size() + 16);
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    int part = 0, last = 0;
    const bool ok = EVP_CipherInit_ex(context, EVP_aes_256_cbc(), nullptr, key, iv.data(), encrypt ? 1 : 0) &&
                    EVP_CipherUpdate(context, out.data(), &part, input.data(), int(input.size())) &&
                    EVP_CipherFinal_ex(context, out.data() + part, &last);
    EVP_CIPHER_CTX_free(context);
    // Decrypting with a wrong key usually fails on the padding, and the caller then gets an empty
    // result.
    if (!ok)
        return {};
    out.resize(size_t(part + last));
    return out;
}

ReadFailingStream::ReadFailingStream(cpplib::TCRefPtr<cpplib::FileStream> inner, size_t failAfter)
    : ForwardingStream(std::move(inner)), m_left(failAfter)
{}

bool ReadFailingStream::read(void* buffer, size_t length, size_t& done)
{
    done = 0;
    if (m_left == 0) {
        m_failed = true;
        return false;
    }
    // The read is cut to what is left, so a request for 64 bytes with 10 left returns 10, and only
    // the next read fails.
    if (!m_inner->read(buffer, std::min(length, m_left), done))
        return false;
    m_left -= done;
    return true;
}

namespace {

std::atomic<int> g_zlibAllocationsLeft{0};

voidpf limitedZlibAllocate(voidpf, uInt items, uInt size)
{
    // The count is tested before it drops: with 2 allowed, two calls see 2 and 1 and succeed, and
    // the third sees 0 and gets none.
    return g_zlibAllocationsLeft-- > 0 ? std::calloc(items, size) : Z_NULL;
}

// Pairs with the calloc above, so memory from one must be freed by the other.
void limitedZlibRelease(voidpf, voidpf address) { std::free(address); }

} // namespace

ZlibAllocationLimit::ZlibAllocationLimit(int allowed)
{
    // The count is set before the allocator is installed, so no allocation can see an old one.
    g_zlibAllocationsLeft = allowed;
    Sync::setChunkAllocatorForTesting(&limitedZlibAllocate, &limitedZlibRelease);
}

ZlibAllocationLimit::~ZlibAllocationLimit() { Sync::setChunkAllocatorForTesting(Z_NULL, Z_NULL); }

Bytes randomBytes(size_t n, uint32_t seed)
{
    // The standard fixes the output of mt19937 for a seed, so the data is the same on every run,
    // and a shorter result is the start of a longer one.
    std::mt19937 random(seed);
    Bytes bytes(n);
    for (auto& b : bytes)
        b = uint8_t(random());
    return bytes;
}

Bytes wordText(size_t n, uint32_t seed)
{
    static const char* const words[] = {"card ", "wallet ", "password ", "bank ",    "account ",
                                        "note ", "login ",  "identity ", "picture ", "record "};
    std::mt19937 random(seed);
    Bytes text;
    while (text.size() < n) {
        const char* word = words[random() % std::size(words)];
        text.insert(text.end(), word, word + std::char_traits<char>::length(word));
    }
    // The last word may run past n and is cut here.
    text.resize(n);
    return text;
}

Bytes inflateAll(const Bytes& compressed)
{
    // Zeroed fields make zlib use its own allocators, so ZlibAllocationLimit does not affect this
    // stream.
    z_stream zs{};
    EXPECT_EQ(Z_OK, inflateInit(&zs));
    Bytes out;
    Bytes piece(65536);
    zs.next_in = const_cast<uint8_t*>(compressed.data());
    zs.avail_in = uInt(compressed.size());
    int rc = Z_OK;
    // Input that stops too early makes inflate return an error instead of Z_OK, so the loop ends
    // and the check for Z_STREAM_END fails.
    while (rc == Z_OK) {
        zs.next_out = piece.data();
        zs.avail_out = uInt(piece.size());
        rc = inflate(&zs, Z_NO_FLUSH);
        // Only the filled part is kept: with 65000 bytes of the piece unused, 536 are appended.
        out.insert(out.end(), piece.begin(), piece.end() - zs.avail_out);
    }
    EXPECT_EQ(Z_STREAM_END, rc);
    EXPECT_EQ(0u, zs.avail_in) << "bytes after the stream's end";
    inflateEnd(&zs);
    return out;
}

} // namespace cloudwallettest
