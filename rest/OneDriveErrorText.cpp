/*
 * Turns a Graph error into one line for the user: message "Item not found" with code
 * "itemNotFound" reads "Item not found(itemNotFound)", and a code alone reads "(itemNotFound)".
 */
#include "rest/OneDriveErrorText.h"

namespace cpprestlib {

std::wstring graphErrorText(const Value& record)
{
    const cpplib::TCRefPtr<Value> error = record.getMember(L"error");
    if (error->isNull())
        return {};
    std::wstring text;
    const cpplib::TCRefPtr<Value> message = error->getMember(L"message");
    if (!message->isNull())
        text = message->getString();
    const cpplib::TCRefPtr<Value> code = error->getMember(L"code");
    if (!code->isNull())
        text += L"(" + code->getString() + L")";
    return text;
}

} // namespace cpprestlib
