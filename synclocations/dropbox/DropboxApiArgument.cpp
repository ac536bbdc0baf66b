/*
 * Builds the JSON arguments that go into a request header. Each public argument function fills a
 * record, and headerSafe writes it as compact JSON and escapes what is not ASCII, so the result
 * can be put into the header as it is.
 */
#include "synclocations/dropbox/DropboxApiArgument.h"

#include "base/QtStrings.h"
#include "rest/BooleanValue.h"
#include "rest/CompactJSONWriter.h"
#include "rest/RecordValue.h"
#include "rest/StringValue.h"

using cpplib::TCRefPtr;
using namespace cpprestlib;

namespace {

TCRefPtr<Value> newRecord() { return RecordValue::create(nullptr, nullptr, 0); }

TCRefPtr<Value> text(const QString& value) { return StringValue::create(wideCString(value)); }

void appendEscape(QByteArray& out, uint32_t unit)
{
    out += "\\u";
    // Padded to the four hex digits that a JSON escape must have: 0xE9 gives 00e9.
    out += QByteArray::number(unit, 16).rightJustified(4, '0');
}

QByteArray headerSafe(const Value& argument)
{
    const std::wstring json = writeCompactJSON(argument);
    QByteArray out;
    out.reserve(qsizetype(json.size()));
    for (wchar_t c : json) {
        const uint32_t code = uint32_t(c);
        if (code < 0x80) {
            // ASCII is copied as the JSON writer left it, with its quotes and escapes.
            out += char(code);
        } else if (code < 0x10000) {
            // Where wchar_t has 16 bits, the halves of a surrogate pair arrive separately and each
            // takes this branch, with the same outcome as the split below.
            appendEscape(out, code);
        } else {
            // The code point is split into a UTF-16 pair, the upper ten bits first. For U+1F600
            // the offset is 0xF600, so the pair is 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200 =
            // 0xDE00.
            appendEscape(out, 0xD800 + ((code - 0x10000) >> 10));
            appendEscape(out, 0xDC00 + ((code - 0x10000) & 0x3FF));
        }
    }
    return out;
}

} // namespace

QByteArray dropboxPathArgument(const QString& path)
{
    const TCRefPtr<Value> argument = newRecord();
    argument->setMember(L"path", text(path));
    return headerSafe(*argument);
}

QByteArray dropboxCursorArgument(const QString& cursor)
{
    const TCRefPtr<Value> argument = newRecord();
    argument->setMember(L"cursor", text(cursor));
    return headerSafe(*argument);
}

QByteArray dropboxUploadArgument(const QString& path, const QString& revision, const QDateTime& clientModified)
{
    const TCRefPtr<Value> mode = newRecord();
    // The mode is a tagged union. "add" needs the tag alone, while "update" carries the revision
    // in a member named after the tag: revision "abc" gives {".tag":"update","update":"abc"}.
    if (revision.isEmpty()) {
        mode->setMember(L".tag", text(QStringLiteral("add")));
    } else {
        mode->setMember(L".tag", text(QStringLiteral("update")));
        mode->setMember(L"update", text(revision));
    }
    const TCRefPtr<Value> argument = newRecord();
    argument->setMember(L"path", text(path));
    argument->setMember(L"mode", mode);
    argument->setMember(L"autorename", BooleanValue::create(false));
    argument->setMember(L"client_modified", text(dropboxTimestamp(clientModified)));
    argument->setMember(L"mute", BooleanValue::create(true));
    argument->setMember(L"strict_conflict", BooleanValue::create(false));
    return headerSafe(*argument);
}

QString dropboxTimestamp(const QDateTime& time)
{
    // The conversion to UTC has to come first, because the Z is appended as plain text: 14:30 at
    // UTC+2 becomes 12:30:00Z. Fractions of a second are dropped.
    return time.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + u'Z';
}
