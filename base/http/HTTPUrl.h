#pragma once
#include "base/CRefCount.h"
#include "base/TCRefPtr.h"

#include <map>
#include <string>

namespace cpprestlib {

// A URL split into its parts. The host carries the port ("host:8080"); the path may or may not
// begin with "/"; the query and fragment are kept without their "?" and "#". Parts are held
// decoded and percent-encoded again by toString, each with its own set of kept characters.
class HTTPUrl : public cpplib::CRefCount {
public:
    // A null text is stored as empty.
    HTTPUrl(bool https, const wchar_t* host, const wchar_t* path, const wchar_t* query, const wchar_t* fragment);

    // An empty reference when the text cannot be read: a bad escape, text that is not UTF-8
    // once decoded, or a scheme other than http or https (compared without regard to case).
    static cpplib::TCRefPtr<HTTPUrl> parse(const wchar_t* text);

    // A URL a server handed over, to be requested exactly as received: toString gives the text
    // back unchanged, escapes included, while the parts read as parse reads them. Empty when
    // parse would refuse the text. Appending to its query makes it an ordinary URL again.
    static cpplib::TCRefPtr<HTTPUrl> parseVerbatim(const wchar_t* text);

    std::wstring toString() const;

    bool isHttps() const { return m_https; }
    std::wstring getHost() const { return m_host; }
    std::wstring getPath() const { return m_path; }
    std::wstring getQuery() const { return m_query; }
    std::wstring getFragment() const { return m_fragment; }

    // Appends "&" (when the query is not empty) and the piece unchanged: the caller encodes
    // names and values that hold "&" or "=".
    void appendQuery(const std::wstring& piece);

    // Name to value, split at "&" and then at the first "="; the first piece of a name wins.
    // Names and values are not decoded.
    std::map<std::wstring, std::wstring> getQueryMap() const;

    // The text percent-encoded with the query's set of kept characters.
    static std::wstring encodeQueryText(const wchar_t* text);

private:
    bool m_https;
    std::wstring m_host;
    std::wstring m_path;
    std::wstring m_query;
    std::wstring m_fragment;
    std::wstring m_verbatim; // the text as received, for a URL from parseVerbatim
};

} // namespace cpprestlib
