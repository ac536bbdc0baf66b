/*
 * Rewrites the extra settings section of a wallet file into what an older writer would have left
 * there. Each writer reads the section with settingsSectionOf, lets CopyMarks parse it to find
 * where its parts lie, changes the raw bytes and puts them back through writeSection. Where there
 * is nothing to rewrite, it returns without writing. This version must have written the file
 * first.
 */
#include "sync/run/model/OlderWriters.h"

#include "sync/descent/CopyMarks.h"
#include "sync/testing/TestWallet.h"

#include <QString>

#include <algorithm>
#include <string>

namespace syncmodel {

namespace {

namespace fs = std::filesystem;

constexpr size_t kHeader = 6;

// The count is two bytes, low byte first, after a four-byte tag: 0x02 then 0x01 gives 258.
size_t countIn(const uint8_t* header) { return header[4] | size_t(header[5]) << 8; }

// How many bytes of the section the marks, counts and copies it holds take.
size_t usedBytes(const std::vector<uint8_t>& section)
{
    // A section read from a file comes with room to spare, so its real length is found by parsing
    // it and measuring what toBytes gives back.
    const Sync::CopyMarks marks = Sync::CopyMarks::fromBytes(section.data(), section.size());
    return marks.empty() ? 0 : marks.toBytes().size();
}

bool writeSection(const fs::path& file, const std::wstring& password, const std::vector<uint8_t>& section)
{
    synctesting::TestWallet wallet(QString::fromStdString(file.string()).toStdWString(), 13, nullptr);
    if (wallet.wallet.providePassword(password.c_str()) != 0)
        return false;
    return wallet.change([&] {
        return wallet.wallet.writeSettingsSection(section.data(), static_cast<uint32_t>(section.size()));
    }) == 0;
}

} // namespace

std::vector<uint8_t> settingsSectionOf(const fs::path& file, const std::wstring& password)
{
    if (!fs::exists(file))
        return {};
    synctesting::TestWallet wallet(QString::fromStdString(file.string()).toStdWString(), 13, nullptr);
    if (wallet.wallet.providePassword(password.c_str()) != 0)
        return {};
    // The result keeps this full length however little the section holds.
    std::vector<uint8_t> bytes(Sync::CopyMarks::kMaxBytes);
    if (wallet.wallet.readSettingsSection(bytes.data(), static_cast<uint32_t>(bytes.size())) != 0)
        return {};
    return bytes;
}

void writeAsMarksOnlyVersion(const fs::path& file, const std::wstring& password)
{
    std::vector<uint8_t> section = settingsSectionOf(file, password);
    const size_t used = usedBytes(section);
    if (used == 0)
        return;
    // Cutting the input here hides the counts from the parser, so written holds marks alone. With
    // 3 marks the cut is at 6 + 24 = 30; a fourth mark makes written 38 bytes, which covers the
    // first 8 bytes after the old marks.
    const size_t markBytes = kHeader + 8 * countIn(section.data());
    const std::vector<uint8_t> written =
        Sync::CopyMarks::fromBytes(section.data(), markBytes).after(Sync::CopyMarks::newMark()).toBytes();
    section.resize(std::max(used, written.size()));
    std::copy(written.begin(), written.end(), section.begin());
    writeSection(file, password, section);
}

void writeAsCountsOnlyVersion(const fs::path& file, const std::wstring& password, const std::vector<uint8_t>& before)
{
    std::vector<uint8_t> section = settingsSectionOf(file, password);
    const size_t used = usedBytes(section);
    if (used == 0)
        return;
    const size_t countsAt = kHeader + 8 * countIn(section.data());
    // The length test comes first, so the tag is read only where a whole counts header fits in the
    // used bytes.
    if (countsAt + kHeader > used ||
        std::string(section.begin() + long(countsAt), section.begin() + long(countsAt) + 4) != "KCV1")
        return;
    // With 2 marks and 1 count, countsAt is 22 and countsEnd is 22 + 6 + 16 = 44.
    const size_t countsEnd = countsAt + kHeader + 16 * countIn(section.data() + countsAt);
    // Past the marks and counts it wrote: the section as it was before, or nothing where it was shorter.
    const size_t usedBefore = std::min(before.size(), std::max(usedBytes(before), countsEnd));
    // If countsEnd is 44, used 100 and usedBefore 60, bytes 44 to 59 come from before and 60 to 99
    // become zero.
    section.resize(std::max(used, usedBefore));
    for (size_t i = countsEnd; i < section.size(); ++i)
        section[i] = i < usedBefore ? before[i] : 0;
    writeSection(file, password, section);
}

void writeAsVersionWithoutLines(const fs::path& file, const std::wstring& password)
{
    std::vector<uint8_t> section = settingsSectionOf(file, password);
    const Sync::CopyMarks marks = Sync::CopyMarks::fromBytes(section.data(), section.size());
    if (marks.empty())
        return;
    const size_t used = marks.toBytes().size();
    // It stores the marks, counts, origins, carried marks and alike states, and nothing after them.
    const size_t linesAt = kHeader + 8 * countIn(section.data()) +
                           (marks.counts().empty() ? 0 : marks.counts().toBytes().size()) +
                           marks.origins().toBytes().size() + marks.carried().toBytes(marks.newest()).size() +
                           marks.alike().toBytes(marks.newest()).size();
    std::fill(section.begin() + long(linesAt), section.begin() + long(used), uint8_t(0));
    writeSection(file, password, section);
}

void writeAsVersionWithoutHeaders(const fs::path& file, const std::wstring& password)
{
    std::vector<uint8_t> section = settingsSectionOf(file, password);
    const Sync::CopyMarks marks = Sync::CopyMarks::fromBytes(section.data(), section.size());
    // Such a version keeps no list after the records' own: neither the headers' nor the files'.
    size_t extras = 0;
    using Sync::WriteDigests;
    for (const auto& [list, kept] : {std::pair{marks.writeDigests(), WriteDigests::Kept::WithMarks},
                                     std::pair{marks.takenDigests(), WriteDigests::Kept::Taken}})
        for (const auto extra : {WriteDigests::Extra::Headers, WriteDigests::Extra::Files})
            if (const auto part = list ? list->extraToBytes(extra, kept, marks.newest()) : std::nullopt)
                extras += part->size();
    if (extras == 0)
        return;
    const size_t used = marks.toBytes().size();
    // Counts back from the end, so these parts must stay the last ones: with 500 bytes used and 64
    // of extras, bytes 436 to 499 become zero.
    std::fill(section.begin() + long(used - extras), section.begin() + long(used), uint8_t(0));
    writeSection(file, password, section);
}

} // namespace syncmodel
