#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

// A wallet-shaped block file of access format 2, laid out by hand through BlockFileImage:
// the header (block 0), the directory (block 1), one bitmap page (block 2) and the data blocks of
// the sections added, all at depth 0.
class WalletImage {
public:
    using Block = std::array<uint8_t, 512>;

    // Adds a section (number 2 to 7) whose blocks follow the ones already placed; at most 24.
    void addSection(uint32_t number, uint8_t type, uint16_t info, uint16_t info2, const std::vector<Block>& blocks);
    // The bytes of the application area (at most 256).
    void setAppData(const std::vector<uint8_t>& bytes);
    void writeTo(const std::string& path) const;

    // 16-bit words as a record-set block stores them (complemented) or plain, little-endian.
    static std::vector<Block> complementedBlocks(const std::vector<uint16_t>& words);
    static std::vector<Block> plainBlocks(const std::vector<uint16_t>& words);

private:
    struct Section {
        uint32_t number;
        uint8_t type;
        uint16_t info, info2;
        std::vector<Block> blocks;
    };
    std::vector<Section> m_sections;
    std::vector<uint8_t> m_appData;
};

// A scratch file in the test's temporary folder, removed at the end.
class ScratchFile {
public:
    explicit ScratchFile(const char* name);
    ~ScratchFile();
    const std::string& path() const { return m_path; }
    std::wstring widePath() const { return std::wstring(m_path.begin(), m_path.end()); }
    std::vector<uint8_t> bytes() const;

private:
    std::string m_path;
};
