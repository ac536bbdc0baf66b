/*
 * Builds the bytes of an answer: header() renders the header from the body's current size, and
 * unexpectedRequestPage makes the HTML fallback body. Request text passes through escapeForHtml
 * first and replaceInvalidUtf8 second, so the page is the UTF-8 that its header declares. Bodies
 * are wiped on destruction and after a move, because they can hold a password.
 */
#include "fillgate/FillgateAnswer.h"

#include "base/UnicodeConversions.h"
#include "fillgate/LoginInfo.h"

FillgateAnswer::FillgateAnswer(FillgateAnswer&& other) noexcept
    : contentType(std::move(other.contentType)), cacheControl(std::move(other.cacheControl)),
      body(std::move(other.body))
{
    // A short body is copied, not moved: its old bytes stay in the other's buffer.
    wipeString(other.body);
}

FillgateAnswer::~FillgateAnswer() { wipeString(body); }

std::string FillgateAnswer::header() const
{
    // The length is that of the body at this moment, in bytes, so the body must be complete before
    // the call; the NUL separators of a record answer count too.
    return "HTTP/1.1 200 OK\r\n"
           "Content-Length: " +
           std::to_string(body.size()) +
           "\r\n"
           "Connection: close\r\n"
           "Content-Type: " +
           contentType +
           "; charset=UTF-8\r\n"
           "Cache-Control: " +
           cacheControl +
           "\r\n"
           "\r\n";
}

namespace {

std::string escapeForHtml(std::string_view text)
{
    std::string escaped;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '&')
            escaped += "&amp;";
        else if (c == '<')
            escaped += "&lt;";
        else if (c == '>')
            escaped += "&gt;";
        else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            // A CR LF pair becomes one break; a lone CR or LF passes through unchanged.
            escaped += "<br>";
            ++i;
        } else
            escaped += c;
    }
    return escaped;
}

// Length of the sequence a lead byte announces; 0 for a byte that cannot lead one.
size_t sequenceLength(unsigned char lead)
{
    // 0xC0 and 0xC1 could only start overlong forms, and leads above 0xF4 would pass U+10FFFF, so
    // both fall through to 0.
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

} // namespace

std::string replaceInvalidUtf8(std::string_view text)
{
    std::string result;
    result.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const size_t length = sequenceLength(static_cast<unsigned char>(text[i]));
        int count = 0;
        // The bounds test comes before the decoder, which would otherwise read past the end of the
        // text.
        if (length && i + length <= text.size() &&
            utf8ToWide(text.data() + i, static_cast<int>(length), nullptr, 0, &count) && count == 1) {
            result.append(text.substr(i, length));
            i += length;
        } else {
            result += "\xEF\xBF\xBD";
            // Only one byte is skipped, so the scan resumes at the very next one: a text ending in
            // E2 82 gives two U+FFFD, one for the cut-off lead and one for the stray 82.
            ++i;
        }
    }
    return result;
}

FillgateAnswer unexpectedRequestPage(std::string_view requestText)
{
    FillgateAnswer answer;
    answer.body = "<html><body>Unexpected request to Kestrin Web Server:<br/>" +
                  replaceInvalidUtf8(escapeForHtml(requestText)) + "</body></html>";
    return answer;
}
