#pragma once
#include <exception>

namespace tern {

// The module's failures, in this order; each is thrown inside a TernError.
enum class TernErrors {
    markdownToASTError,
    astRenderingError,
    htmlDataConversionError,
    nonStandardBundleFormatError,
};

const char* describe(TernErrors error);

class TernError : public std::exception {
public:
    explicit TernError(TernErrors error) : m_error(error) {}
    TernErrors error() const { return m_error; }
    const char* what() const noexcept override { return describe(m_error); }

private:
    TernErrors m_error;
};

} // namespace tern
