#include "base/WideText.h"
#include "walletmodel/xml/WltXmlConverter.h"

#include <cstdarg>

WltXmlConverter::Exception::Exception(const wchar_t* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    // A message that does not fit is cut.
    formatWideV(m_message, sizeof m_message / sizeof m_message[0], format, arguments);
    va_end(arguments);
}
