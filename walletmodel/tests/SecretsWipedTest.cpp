// Once a wallet is closed, nothing it decrypted is left in the process's memory: not a field's
// value, not the notes, not the password. The test keeps its secrets scrambled and searches the
// heap through /proc/self/mem, so that the only copies it can find are those the code made.
#include "ModelTestSupport.h"

#include "walletmodel/CardField.h"
#include "walletmodel/CardObject.h"
#include "walletmodel/CategoryObject.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

namespace {

constexpr uint64_t kNewId = ~uint64_t(0);
constexpr char kScramble = 0x5a;

std::string scrambled(std::string_view plain)
{
    std::string text(plain);
    for (char& c : text)
        c = char(c ^ kScramble);
    return text;
}

// A secret as the test keeps it: scrambled bytes, turned into text only to hand it over.
struct Secret {
    std::string scrambledBytes;
    QString plain() const
    {
        std::string text = scrambledBytes;
        for (char& c : text)
            c = char(c ^ kScramble);
        QString value = QString::fromLatin1(text.data(), qsizetype(text.size()));
        std::memset(text.data(), 0, text.size());
        return value;
    }
};

// Whether the text is the secret, without making its text.
bool equals(const QString& text, const Secret& secret, bool prefixOnly = false)
{
    const size_t length = secret.scrambledBytes.size();
    if (size_t(text.size()) < length || (!prefixOnly && size_t(text.size()) != length))
        return false;
    for (size_t i = 0; i < length; ++i)
        if (text[qsizetype(i)].unicode() != char16_t(secret.scrambledBytes[i] ^ kScramble))
            return false;
    return true;
}

// Overwrites the characters of a string this code alone holds.
void wipe(QString& text)
{
    if (text.isDetached() && !text.isEmpty())
        std::memset(static_cast<void*>(text.data()), 0, size_t(text.size()) * 2);
    text.clear();
}

// Whether the UTF-16 form of the secret is anywhere in the process's writable memory. The
// pattern is never built: each byte is unscrambled as it is compared.
bool inMemory(const Secret& secret)
{
    std::ifstream maps("/proc/self/maps");
    const int mem = open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
    if (mem < 0)
        return false;
    constexpr size_t kChunk = 1 << 20;
    const size_t overlap = secret.scrambledBytes.size() * 2;
    auto* buffer = static_cast<unsigned char*>(
        mmap(nullptr, kChunk + overlap, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    const auto matchesAt = [&](const unsigned char* at) {
        for (size_t i = 0; i < secret.scrambledBytes.size(); ++i)
            if (at[2 * i] != static_cast<unsigned char>(secret.scrambledBytes[i] ^ kScramble) || at[2 * i + 1] != 0)
                return false;
        return true;
    };
    bool found = false;
    std::string line;
    while (!found && std::getline(maps, line)) {
        unsigned long start = 0, end = 0;
        char permissions[5] = {};
        if (std::sscanf(line.c_str(), "%lx-%lx %4s", &start, &end, permissions) != 3)
            continue;
        // Writable memory: the heap, anonymous mappings and stacks; the sanitizer's shadow
        // mappings are far larger than anything a test allocates.
        if (permissions[0] != 'r' || permissions[1] != 'w' || end - start > (128ul << 20))
            continue;
        if (reinterpret_cast<unsigned long>(buffer) == start)
            continue;
        for (unsigned long at = start; !found && at < end; at += kChunk) {
            const size_t length = std::min<unsigned long>(kChunk + overlap, end - at);
            const ssize_t got = pread(mem, buffer, length, off_t(at));
            if (got < ssize_t(overlap))
                continue;
            const int first = static_cast<unsigned char>(secret.scrambledBytes[0] ^ kScramble);
            const unsigned char* last = buffer + size_t(got) - overlap;
            for (const unsigned char* next = buffer; !found && next <= last; ++next) {
                next = static_cast<const unsigned char*>(std::memchr(next, first, size_t(last - next) + 1));
                if (!next)
                    break;
                found = matchesAt(next);
            }
        }
    }
    std::memset(buffer, 0, kChunk + overlap);
    munmap(buffer, kChunk + overlap);
    close(mem);
    return found;
}

} // namespace

TEST(SecretsWiped, NothingDecryptedIsLeftInMemoryOnceTheWalletIsClosed)
{
    const Secret password{scrambled("Pw-7Hq2-Zanzibar-Fog")};
    const Secret field{scrambled("Fv-4411-Quartz-Lantern")};
    const Secret notesLine{scrambled("Nt-first-line-Meridian")};
    WalletFolder folder;
    const QString path = folder.file("secrets.wlt");

    // The wallet is written by another process, so that writing it leaves nothing here.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // (This process ends at once: its copies need no wiping.)
        WalletDatabaseFile wallet;
        WalletError error(0);
        std::shared_ptr<CategoryObject> category;
        std::shared_ptr<CardObject> card;
        const bool made = wallet.open(path, QString(), &error) && wallet.setPassword(password.plain(), &error) &&
                          wallet.loadCategories() &&
                          wallet.addNewCategoryWithName("Cards", kNewId, nullptr, &category, &error) &&
                          wallet.addNewCardWithName("Bank", kNewId, CardTemplate(17u), category.get(), &card, &error) &&
                          wallet.updateCardFieldValue(card->objectid(), 0x8016, field.plain()) &&
                          wallet.updateCardNotes(card->objectid(), notesLine.plain() + "\nsecond line");
        wallet.close();
        _exit(made ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_FALSE(inMemory(password));
    ASSERT_FALSE(inMemory(field));

    {
        WalletDatabaseFile wallet;
        ASSERT_TRUE(wallet.open(path, QString()));
        QString typed = password.plain();
        ASSERT_TRUE(wallet.providePassword(typed));
        wipe(typed);
        ASSERT_TRUE(wallet.loadCategories());
        const WalletObjectList categories = wallet.categories();
        ASSERT_EQ(categories.size(), 1u);
        const std::optional<WalletObjectList> cards = wallet.loadChildrenOfCategory(categories.front()->objectid());
        ASSERT_TRUE(cards && cards->size() == 1u);
        const uint64_t cardId = cards->front()->objectid();

        // What a window reads of a card, each copy wiped by its reader once used.
        {
            std::optional<CardFieldList> fields = wallet.getFieldListForCard(cardId);
            ASSERT_TRUE(fields);
            bool seen = false;
            for (const auto& cardField : *fields) {
                QString value = cardField->stringValue();
                seen = seen || equals(value, field);
                wipe(value);
            }
            EXPECT_TRUE(seen);
        }
        QString notes = wallet.getNotesForCard(cardId);
        EXPECT_TRUE(equals(notes, notesLine, true));
        wipe(notes);
        QString all = wallet.getTextFromAllFields(cardId);
        EXPECT_FALSE(all.isEmpty());
        wipe(all);
        wallet.close();
    }
    EXPECT_FALSE(inMemory(field)) << "a field's value";
    EXPECT_FALSE(inMemory(notesLine)) << "the notes";
    EXPECT_FALSE(inMemory(password)) << "the password";
}
