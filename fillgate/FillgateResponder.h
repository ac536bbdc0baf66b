#pragma once
#include "fillgate/FillgateAnswer.h"

#include <QString>

#include <optional>
#include <regex.h>
#include <string>
#include <string_view>

class FillgateLoginInfos;

// Decides the Fillgate server's answer from the request line alone: a record request hands out
// its record once, a request for a served file sends the file, anything else the unexpected-
// request page. Works without sockets; safe to call from several threads at once.
class FillgateResponder {
public:
    // Files are read from resourceRoot ("DIR/NAME.EXT"), a folder or a Qt resource path.
    FillgateResponder(FillgateLoginInfos& loginInfos, QString resourceRoot);
    FillgateResponder(const FillgateResponder&) = delete;
    FillgateResponder& operator=(const FillgateResponder&) = delete;
    ~FillgateResponder();

    // False when a pattern could not be compiled; such a responder answers nothing.
    bool isValid() const { return m_compiled == 2; }

    // The request line as read from the connection; it ends at its first NUL byte.
    FillgateAnswer answer(std::string_view requestLine) const;

private:
    FillgateAnswer recordAnswer(const std::string& digits) const;
    FillgateAnswer resourceAnswer(const std::string& requestText) const;
    std::optional<std::string> matchGroup(const regex_t& pattern, const std::string& text) const;

    FillgateLoginInfos& m_loginInfos;
    QString m_resourceRoot;
    regex_t m_regexGetRequestFile{};
    regex_t m_regexGetFillgateInfo{};
    int m_compiled = 0;
};
