#pragma once
#include <string>
#include <string_view>

// One answer of the Fillgate server: status 200, a fixed header of five lines, and a body.
struct FillgateAnswer {
    FillgateAnswer() = default;
    FillgateAnswer(const FillgateAnswer&) = delete;
    FillgateAnswer& operator=(const FillgateAnswer&) = delete;
    FillgateAnswer(FillgateAnswer&& other) noexcept;
    FillgateAnswer& operator=(FillgateAnswer&&) = delete;
    // The body of a record answer holds a password: it is wiped when freed.
    ~FillgateAnswer();

    std::string header() const;

    std::string contentType = "text/html";
    std::string cacheControl = "max-age=3600";
    std::string body;
};

// The page for any request that is neither a record request nor a served file; the request
// line is shown escaped for HTML, each byte that is not UTF-8 as U+FFFD.
FillgateAnswer unexpectedRequestPage(std::string_view requestText);

// The text with every byte that does not begin a valid UTF-8 sequence replaced by U+FFFD.
std::string replaceInvalidUtf8(std::string_view text);
