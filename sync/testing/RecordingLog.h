#pragma once
#include "sync/log/Log.h"

#include <string>
#include <vector>

namespace synctesting {

// A sync log that keeps each line (kind, indent and formatted text) in memory and writes no file.
class RecordingLog : public Sync::Log {
public:
    struct Line {
        int kind;
        int indent;
        std::wstring text;
    };

    void logV(int kind, int indent, const wchar_t* format, va_list arguments) override;
    void write(const std::wstring&) override {}

    // Lines whose text holds the fragment.
    size_t count(const std::wstring& fragment) const;

    std::vector<Line> lines;
};

} // namespace synctesting
