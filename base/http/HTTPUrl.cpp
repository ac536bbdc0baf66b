/*
 * Splits URL text into decoded parts and builds it again with percent-encoding. parse cuts at the
 * delimiters first and decodes each part after, and toString encodes each part by its own rules,
 * so an escaped "?" stays inside the path on the round trip: "/a%3Fb" is held as "/a?b" and
 * written as "/a%3Fb" again. A URL from parseVerbatim also holds its received text, which toString
 * prefers until appendQuery drops it.
 */
#include "base/http/HTTPUrl.h"

#include "base/UnicodeConversions.h"

namespace cpprestlib {

namespace {

enum class Part { host, path, query };

bool isUnreserved(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

bool isSubDelimiter(unsigned char c)
{
    switch (c) {
    case '!':
    case '$':
    case '&':
    case '\'':
    case '(':
    case ')':
    case '*':
    case '+':
    case ',':
    case ';':
    case '=': return true;
    default: return false;
    }
}

// Decides which bytes stay bare in a part. "%" never does, so a literal one is written "%25"; "?"
// is bare in a query but becomes "%3F" in a path, where it would start the query.
bool isKept(unsigned char c, Part part)
{
    if (isUnreserved(c) || isSubDelimiter(c) || c == ':' || c == '@')
        return true;
    switch (part) {
    case Part::host: return c == '[' || c == ']';
    case Part::path: return c == '/';
    case Part::query: return c == '/' || c == '?';
    }
    return false;
}

// The fragment keeps what the query keeps.
std::wstring encodePart(const std::wstring& text, Part part)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string bytes = wideToUtf8String(text.c_str(), int(text.size()));
    std::string encoded;
    for (unsigned char c : bytes) {
        // A zero byte ends the text, and nothing after it is written.
        if (c == 0)
            break;
        if (isKept(c, part)) {
            encoded += static_cast<char>(c);
        } else {
            encoded += '%';
            // High four bits first: a space, 0x20, becomes "%20".
            encoded += hex[c >> 4];
            encoded += hex[c & 0x0F];
        }
    }
    return utf8ToWString(encoded.data(), int(encoded.size()));
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// False when an escape is bad or the result is not text; an empty part decodes to empty.
bool decodePart(const std::wstring& text, std::wstring& decoded)
{
    decoded.clear();
    // Handled first because an empty conversion result means failure below.
    if (text.empty())
        return true;
    std::string bytes = wideToUtf8String(text.c_str(), int(text.size()));
    if (bytes.empty())
        return false;
    std::string out;
    for (size_t i = 0; i < bytes.size(); ++i) {
        // For "%41" alone, i + 2 is 2 and the size 3, so it decodes to "A"; a lone "%4" is kept as
        // it stands.
        if (bytes[i] != '%' || i + 2 >= bytes.size()) { // fewer than two characters after "%"
            out += bytes[i];
            continue;
        }
        int high = hexValue(bytes[i + 1]);
        int low = hexValue(bytes[i + 2]);
        if (high < 0 || low < 0)
            return false;
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    decoded = utf8ToWString(out.data(), int(out.size()));
    return !decoded.empty();
}

// Folds only a, so b must be given in lower case.
bool equalsNoCase(const std::wstring& a, const wchar_t* b)
{
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i) {
        wchar_t x = a[i], y = b[i];
        if (x >= L'A' && x <= L'Z')
            x += L'a' - L'A';
        if (x != y)
            return false;
    }
    return i == a.size() && !b[i];
}

} // namespace

HTTPUrl::HTTPUrl(bool https, const wchar_t* host, const wchar_t* path, const wchar_t* query, const wchar_t* fragment)
    : m_https(https), m_host(host ? host : L""), m_path(path ? path : L""), m_query(query ? query : L""),
      m_fragment(fragment ? fragment : L"")
{}

cpplib::TCRefPtr<HTTPUrl> HTTPUrl::parse(const wchar_t* text)
{
    if (!text)
        return nullptr;
    std::wstring url(text);
    size_t pos = url.find_first_not_of(L' ');
    if (pos == std::wstring::npos)
        pos = url.size();

    // A scheme ends at the first ":" that comes before any "/", "?" or "#".
    std::wstring scheme;
    // The first of these four characters decides: in "/a:b" it is the slash, so there is no
    // scheme. "localhost:8080/x" reads "localhost" as its scheme and is refused further down.
    size_t colon = url.find_first_of(L":/?#", pos);
    if (colon != std::wstring::npos && url[colon] == L':') {
        scheme = url.substr(pos, colon - pos);
        pos = colon + 1;
    }

    std::wstring host;
    // Without "//" the host stays empty and the rest is read as a path.
    if (url.compare(pos, 2, L"//") == 0) {
        pos += 2;
        size_t end = url.find_first_of(L"/?#", pos);
        if (end == std::wstring::npos)
            end = url.size();
        host = url.substr(pos, end - pos);
        pos = end;
    }
    size_t end = url.find_first_of(L"?#", pos);
    if (end == std::wstring::npos)
        end = url.size();
    std::wstring path = url.substr(pos, end - pos);
    pos = end;
    std::wstring query;
    if (pos < url.size() && url[pos] == L'?') {
        end = url.find(L'#', pos + 1);
        if (end == std::wstring::npos)
            end = url.size();
        query = url.substr(pos + 1, end - pos - 1);
        pos = end;
    }
    std::wstring fragment;
    if (pos < url.size() && url[pos] == L'#')
        fragment = url.substr(pos + 1);

    std::wstring parts[5] = {scheme, host, path, query, fragment};
    for (std::wstring& part : parts) {
        std::wstring decoded;
        if (!decodePart(part, decoded))
            return nullptr;
        part = decoded;
    }
    // No scheme at all counts as http.
    bool https = equalsNoCase(parts[0], L"https");
    if (!parts[0].empty() && !https && !equalsNoCase(parts[0], L"http"))
        return nullptr;
    return cpplib::TCRefPtr<HTTPUrl>(
        new HTTPUrl(https, parts[1].c_str(), parts[2].c_str(), parts[3].c_str(), parts[4].c_str()));
}

cpplib::TCRefPtr<HTTPUrl> HTTPUrl::parseVerbatim(const wchar_t* text)
{
    cpplib::TCRefPtr<HTTPUrl> url = parse(text);
    if (url)
        url->m_verbatim = text;
    return url;
}

std::wstring HTTPUrl::toString() const
{
    if (!m_verbatim.empty())
        return m_verbatim;
    std::wstring text = m_https ? L"https://" : L"http://";
    text += encodePart(m_host, Part::host);
    // A path "a/b" is written "/a/b", otherwise it would run into the host.
    if (m_path.empty() || m_path[0] != L'/')
        text += L'/';
    text += encodePart(m_path, Part::path);
    if (!m_query.empty())
        text += L'?' + encodePart(m_query, Part::query);
    if (!m_fragment.empty())
        text += L'#' + encodePart(m_fragment, Part::query);
    return text;
}

void HTTPUrl::appendQuery(const std::wstring& piece)
{
    // The received text lacks the new piece, so toString has to build from the parts from now on.
    m_verbatim.clear();
    if (!m_query.empty())
        m_query += L'&';
    m_query += piece;
}

std::map<std::wstring, std::wstring> HTTPUrl::getQueryMap() const
{
    std::map<std::wstring, std::wstring> map;
    // Without this an empty query would give one entry with an empty name, as a trailing "&" does.
    if (m_query.empty())
        return map;
    size_t start = 0;
    while (true) {
        size_t amp = m_query.find(L'&', start);
        std::wstring piece = m_query.substr(start, amp == std::wstring::npos ? std::wstring::npos : amp - start);
        // emplace ignores a name already present: "a=1&b&a=2" gives a "1" and b an empty value,
        // while "x=1=2" gives x "1=2".
        size_t eq = piece.find(L'=');
        if (eq == std::wstring::npos)
            map.emplace(piece, std::wstring());
        else
            map.emplace(piece.substr(0, eq), piece.substr(eq + 1));
        if (amp == std::wstring::npos)
            break;
        start = amp + 1;
    }
    return map;
}

// Leaves "&", "=" and "+" as they are, since the query keeps them.
std::wstring HTTPUrl::encodeQueryText(const wchar_t* text) { return encodePart(text ? text : L"", Part::query); }

} // namespace cpprestlib
