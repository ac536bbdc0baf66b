/*
 * Builds stack frames from stored JSON, from crash report entries, from live addresses and from
 * the text lines of a call stack, and writes them back as JSON. Frames that pass through
 * initWithAddress are marked for symbolication, which symbolicateIfNeeded does later and once.
 * initWithAddress does not refresh the image cache itself, so the functions that take several
 * addresses or lines do it before their loop. Addresses are numbers in the fields and "0x" texts
 * in the JSON written here, where unset fields are left out.
 */
#include "crashreport/reports/NightjarStackframe.h"

#include "crashreport/capture/ImageCache.h"
#include "crashreport/capture/SymbolLookup.h"
#include "crashreport/support/NightjarLog.h"

#include <QRegularExpression>

namespace {

// Checks the stored type because QVariant would convert: a number 5 under the key counts as absent
// instead of becoming "5".
std::optional<QString> stringIn(const QVariantMap& json, const char* key)
{
    const QVariant value = json.value(QLatin1String(key));
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

// A bool counts as absent; QVariant alone would turn true into 1.
std::optional<qint64> numberIn(const QVariantMap& json, const char* key)
{
    const QVariant value = json.value(QLatin1String(key));
    const int type = value.typeId();
    if (type == QMetaType::LongLong || type == QMetaType::ULongLong || type == QMetaType::Int ||
        type == QMetaType::Double) {
        return value.toLongLong();
    }
    return std::nullopt;
}

// Unlike numberIn this refuses a double, which holds only 53 bits exactly and could alter a high
// 64-bit address.
std::optional<uint64_t> unsignedIn(const QVariantMap& json, const char* key)
{
    const QVariant value = json.value(QLatin1String(key));
    const int type = value.typeId();
    if (type == QMetaType::LongLong || type == QMetaType::ULongLong || type == QMetaType::Int ||
        type == QMetaType::UInt) {
        return value.toULongLong();
    }
    return std::nullopt;
}

// Reads 16 bytes from the pointer and groups their 32 hex digits as 8-4-4-4-12, in upper case.
QString uuidText(const uint8_t* uuid)
{
    const QString hex = QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(uuid), 16).toHex().toUpper());
    return QStringLiteral("%1-%2-%3-%4-%5")
        .arg(hex.mid(0, 8), hex.mid(8, 4), hex.mid(12, 4), hex.mid(16, 4), hex.mid(20));
}

} // namespace

QString NightjarStackframe::formatAddress(uint64_t address) { return QStringLiteral("0x%1").arg(address, 0, 16); }

// Accepts text only, with or without the prefix: "0x1F" and "1f" both give 31. A bare "0x", other
// characters or a value over 64 bits give nothing.
std::optional<uint64_t> NightjarStackframe::hexNumberFromJson(const QVariant& value)
{
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    QString text = value.toString().trimmed();
    if (text.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive))
        text = text.mid(2);
    bool ok = false;
    const uint64_t number = text.toULongLong(&ok, 16);
    return ok ? std::optional<uint64_t>(number) : std::nullopt;
}

NightjarStackframe NightjarStackframe::frameFromJson(const QVariantMap& json)
{
    NightjarStackframe frame;
    frame.machoFile = stringIn(json, "machoFile");
    frame.method = stringIn(json, "method");
    frame.machoUuid = stringIn(json, "machoUUID");
    frame.type = stringIn(json, "type");
    frame.codeIdentifier = stringIn(json, "codeIdentifier");
    frame.file = stringIn(json, "file");
    frame.isPc = json.value(QStringLiteral("isPC")).toBool();
    frame.isLr = json.value(QStringLiteral("isLR")).toBool();
    // Addresses are hex texts in this JSON, whereas crash report entries hold them as numbers,
    // hence the different readers.
    frame.machoVmAddress = hexNumberFromJson(json.value(QStringLiteral("machoVMAddress")));
    frame.frameAddress = hexNumberFromJson(json.value(QStringLiteral("frameAddress")));
    frame.symbolAddress = hexNumberFromJson(json.value(QStringLiteral("symbolAddress")));
    frame.machoLoadAddress = hexNumberFromJson(json.value(QStringLiteral("machoLoadAddress")));
    frame.columnNumber = numberIn(json, "columnNumber");
    frame.inProject = numberIn(json, "inProject");
    frame.lineNumber = numberIn(json, "lineNumber");
    return frame;
}

std::optional<NightjarStackframe> NightjarStackframe::frameFromCrashReportFrame(const QVariantMap& entry,
                                                                                const QVariantList& images)
{
    const std::optional<uint64_t> instruction = unsignedIn(entry, "instruction_addr");
    // An entry without an address passes this test, since an empty optional differs from 1.
    if (instruction == 1u)
        return std::nullopt;
    NightjarStackframe frame;
    frame.frameAddress = instruction;
    frame.machoFile = stringIn(entry, "object_name");
    frame.machoLoadAddress = unsignedIn(entry, "object_addr");
    frame.method = stringIn(entry, "symbol_name");
    frame.symbolAddress = unsignedIn(entry, "symbol_addr");
    frame.isPc = entry.value(QStringLiteral("isPC")).toBool();
    frame.isLr = entry.value(QStringLiteral("isLR")).toBool();
    for (const QVariant& image : images) {
        const QVariantMap record = image.toMap();
        // Images are matched by equal load address, not by range. The first test is needed because
        // two empty optionals compare equal, so a frame without a load address would match a
        // record that lacks one.
        if (!frame.machoLoadAddress || unsignedIn(record, "image_addr") != frame.machoLoadAddress)
            continue;
        // The image's record takes precedence over the entry's own object_name.
        frame.machoFile = stringIn(record, "name");
        frame.machoUuid = stringIn(record, "uuid");
        frame.machoVmAddress = unsignedIn(record, "image_vmaddr");
        return frame;
    }
    // A program counter outside every object is no frame; one in an object whose record a cut
    // report lost keeps what the frame itself says.
    if ((frame.isPc || frame.isLr) && !frame.machoLoadAddress)
        return std::nullopt;
    // An empty list or a single image passes without a warning; the frame is returned either way.
    if (images.size() >= 2) {
        nightjarLog(NightjarLogLevel::Warn, QStringLiteral("NightjarStackframe: no image found for address %1")
                                                .arg(formatAddress(frame.machoLoadAddress.value_or(0))));
    }
    return frame;
}

// The image's data is copied into the frame. An address outside the known images gives a frame
// with just the address, still marked for symbolication.
NightjarStackframe NightjarStackframe::initWithAddress(uint64_t address)
{
    NightjarStackframe frame;
    frame.frameAddress = address;
    frame.m_needsSymbolication = true;
    if (const nightjar::LoadedImage* image = nightjar::imageContainingAddress(uintptr_t(address))) {
        if (image->path)
            frame.machoFile = QString::fromUtf8(image->path);
        frame.machoLoadAddress = image->header;
        frame.machoVmAddress = image->textAddress;
        if (image->uuid)
            frame.machoUuid = uuidText(image->uuid);
    }
    return frame;
}

std::vector<NightjarStackframe> NightjarStackframe::stackframesWithAddresses(const uintptr_t* addresses, int count)
{
    nightjar::imageCacheRefresh();
    std::vector<NightjarStackframe> frames;
    for (int i = 0; i < count; ++i) {
        // Skipped entries make the result shorter than count, so its indexes need not match those
        // of the input.
        if (addresses[i] != 1)
            frames.push_back(initWithAddress(addresses[i]));
    }
    return frames;
}

std::vector<NightjarStackframe>
NightjarStackframe::stackframesWithCallStackReturnAddresses(const QVariantList& addresses)
{
    std::vector<uintptr_t> plain;
    // A value that does not convert to a number becomes 0 and still yields a frame.
    for (const QVariant& address : addresses)
        plain.push_back(uintptr_t(address.toULongLong()));
    return stackframesWithAddresses(plain.data(), int(plain.size()));
}

std::vector<NightjarStackframe> NightjarStackframe::stackframesWithCallStackSymbols(const QStringList& lines)
{
    // Captures are 1 the index, 2 the image name, 3 the address and 5 the symbol. "3   libfoo.so
    // 0x00007f0012345678 foo + 12" gives "3", "libfoo.so", the address and "foo". The name may
    // contain spaces; its lazy match leaves the padding before the address out.
    static const QRegularExpression pattern(QStringLiteral("^(\\d+) +([\\S ]+?) +(0x[0-9a-fA-F]+)( (.+) \\+ \\d+)?$"));
    if (!pattern.isValid()) {
        nightjarLog(NightjarLogLevel::Error, pattern.errorString());
        return {};
    }
    nightjar::imageCacheRefresh();
    std::vector<NightjarStackframe> frames;
    for (const QString& line : lines) {
        const QRegularExpressionMatch match = pattern.match(line);
        // Lines of another shape are dropped without a log entry.
        if (!match.hasMatch())
            continue;
        const QString addressText = match.captured(3);
        NightjarStackframe frame = initWithAddress(hexNumberFromJson(addressText).value_or(0));
        // The name in the line replaces the path that initWithAddress took from the image cache.
        frame.machoFile = match.captured(2);
        // Without a symbol in the line, the address text stands in as the method until
        // symbolication finds a name.
        frame.method = match.hasCaptured(5) ? match.captured(5) : addressText;
        frames.push_back(frame);
    }
    return frames;
}

void NightjarStackframe::symbolicateIfNeeded()
{
    if (!m_needsSymbolication)
        return;
    // Cleared before the lookup, so a failed lookup is not tried again.
    m_needsSymbolication = false;
    if (!frameAddress)
        return;
    nightjar::SymbolInfo symbol;
    // A return address points behind the call and may already belong to the next function. If a
    // function's last instruction is a call ending at 0x103f, the return address is 0x1040, and
    // looking up 0x103f still finds the caller. The PC is the instruction itself and is used
    // unchanged.
    if (!nightjar::lookupSymbol(uintptr_t(isPc ? *frameAddress : *frameAddress - 1), &symbol))
        return;
    // Only what the lookup found is replaced; otherwise the earlier address and method stay.
    if (symbol.symbolAddress != 0)
        symbolAddress = symbol.symbolAddress;
    if (symbol.symbolName)
        method = QString::fromUtf8(symbol.symbolName);
}

// Does not symbolicate, and does not record that a lookup is pending: call symbolicateIfNeeded
// first if the names are wanted, because a frame read back is not looked up again.
QVariantMap NightjarStackframe::toDictionary() const
{
    QVariantMap json;
    if (machoFile)
        json.insert(QStringLiteral("machoFile"), *machoFile);
    if (method)
        json.insert(QStringLiteral("method"), *method);
    if (machoUuid)
        json.insert(QStringLiteral("machoUUID"), *machoUuid);
    if (frameAddress)
        json.insert(QStringLiteral("frameAddress"), formatAddress(*frameAddress));
    if (symbolAddress)
        json.insert(QStringLiteral("symbolAddress"), formatAddress(*symbolAddress));
    if (machoLoadAddress)
        json.insert(QStringLiteral("machoLoadAddress"), formatAddress(*machoLoadAddress));
    if (machoVmAddress)
        json.insert(QStringLiteral("machoVMAddress"), formatAddress(*machoVmAddress));
    // Written only when true; frameFromJson reads a missing flag as false.
    if (isPc)
        json.insert(QStringLiteral("isPC"), true);
    if (isLr)
        json.insert(QStringLiteral("isLR"), true);
    if (type)
        json.insert(QStringLiteral("type"), *type);
    if (codeIdentifier)
        json.insert(QStringLiteral("codeIdentifier"), *codeIdentifier);
    if (columnNumber)
        json.insert(QStringLiteral("columnNumber"), *columnNumber);
    if (file)
        json.insert(QStringLiteral("file"), *file);
    if (inProject)
        json.insert(QStringLiteral("inProject"), *inProject);
    if (lineNumber)
        json.insert(QStringLiteral("lineNumber"), *lineNumber);
    return json;
}
