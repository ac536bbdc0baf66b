#pragma once

#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <cstdint>
#include <optional>
#include <vector>

// One frame of an event's stack trace, from a crash report, a live address, a call-stack symbol
// line or stored event JSON.
class NightjarStackframe {
public:
    // Frame JSON read back; such a frame is not symbolicated again.
    static NightjarStackframe frameFromJson(const QVariantMap& json);
    // A crash report's backtrace entry with the report's image list; nothing for an entry to skip
    // or a PC/LR frame whose image the report does not list.
    static std::optional<NightjarStackframe> frameFromCrashReportFrame(const QVariantMap& entry,
                                                                       const QVariantList& images);
    // A frame of a live return address, with its image; symbolicated later.
    static NightjarStackframe initWithAddress(uint64_t address);
    // One frame per address other than 1 (the mark of an entry to skip).
    static std::vector<NightjarStackframe> stackframesWithAddresses(const uintptr_t* addresses, int count);
    static std::vector<NightjarStackframe> stackframesWithCallStackReturnAddresses(const QVariantList& addresses);
    // Lines such as "3   libfoo.so   0x00007f0012345678 foo + 12".
    static std::vector<NightjarStackframe> stackframesWithCallStackSymbols(const QStringList& lines);

    static QString formatAddress(uint64_t address); // "0x%lx"
    static std::optional<uint64_t> hexNumberFromJson(const QVariant& value);

    // Looks up the symbol once, at the address − 1 (a return address) or, for the PC frame, the
    // address itself.
    void symbolicateIfNeeded();
    QVariantMap toDictionary() const;

    bool isPc = false;
    bool isLr = false;
    std::optional<QString> method;
    std::optional<QString> machoFile;
    std::optional<QString> machoUuid;
    std::optional<uint64_t> frameAddress;
    std::optional<uint64_t> machoVmAddress;
    std::optional<uint64_t> symbolAddress;
    std::optional<uint64_t> machoLoadAddress;
    std::optional<QString> type;
    std::optional<QString> codeIdentifier;
    std::optional<qint64> columnNumber;
    std::optional<QString> file;
    std::optional<qint64> inProject;
    std::optional<qint64> lineNumber;

private:
    bool m_needsSymbolication = false;
};
