/*
 * Reads the error text out of a reply record, for readReply to use as the failure message through
 * the client's API table.
 */
#include "rest/GoogleDriveErrorText.h"

namespace cpprestlib {

std::wstring driveErrorText(const Value& record)
{
    const cpplib::TCRefPtr<Value> error = record.getMember(L"error");
    if (error->isNull())
        return {};
    const cpplib::TCRefPtr<Value> errors = error->getMember(L"errors");
    if (errors->isNull())
        return error->getString();
    std::wstring text;
    // The list ends at the first missing or null entry. An empty list gives an empty text, which
    // withDefaultText can then replace.
    for (int i = 0;; ++i) {
        const cpplib::TCRefPtr<Value> entry = errors->getAt(i);
        if (!entry || entry->isNull())
            break;
        if (i > 0)
            text += L'\n';
        text += entry->getMember(L"message")->getString() + L"(" + entry->getMember(L"reason")->getString() + L")";
    }
    return text;
}

} // namespace cpprestlib
