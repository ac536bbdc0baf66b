#pragma once
#include "base/TCRefPtr.h"
#include "base/http/HTTPClient.h"
#include "rest/Value.h"

#include <cstdint>
#include <string>

namespace cpprestlib {

// The reply body as JSON; a null value when there is no body, it is not UTF-8 or not JSON.
cpplib::TCRefPtr<Value> replyToJSON(const HTTPClient::Args& args);

// The reply's status, 0 when there is no reply.
uint32_t replyStatus(const HTTPClient::Args& args);

// The reply's status text, or "Error receiving response" when there is no reply or no text.
std::wstring transportErrorText(const HTTPClient::Args& args);

// Of a token reply: empty when "error" is null; else "error_description(error)", or the error
// alone without a description.
std::wstring oauthErrorText(const Value& record);

} // namespace cpprestlib
