#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// What a writer of an older version leaves at a location, made from what this version wrote there:
// the merge is the same, the marks and counts in the file's extra settings section are not.
namespace syncmodel {

// The extra settings section of a wallet file; empty when it does not open.
std::vector<uint8_t> settingsSectionOf(const std::filesystem::path& file, const std::wstring& password);

// A version that keeps only marks: a new mark in front of the marks, written over the start of
// the counts, which then read as none.
void writeAsMarksOnlyVersion(const std::filesystem::path& file, const std::wstring& password);

// A version that keeps the marks and the counts but not the counts' marks: the marks and the counts
// it wrote over the start of the section as it was before (`before`), whose rest stays; the counts'
// marks then no longer start where they are looked for, or name counts that rose: unknown.
void writeAsCountsOnlyVersion(const std::filesystem::path& file, const std::wstring& password,
                              const std::vector<uint8_t>& before);

// A version that keeps the marks, the counts and the counts' marks but not the marks below the
// counts: the section as this version wrote it, with zeros where it wrote those and what follows
// them (a section keeps its size).
void writeAsVersionWithoutLines(const std::filesystem::path& file, const std::wstring& password);

// A version that keeps the digests of its write's cards' records but not of their headers: the
// section as this version wrote it, with zeros where it wrote those last.
void writeAsVersionWithoutHeaders(const std::filesystem::path& file, const std::wstring& password);

} // namespace syncmodel
