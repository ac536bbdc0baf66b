#include "synclocations/phone/FtpLogText.h"

#include <cstring>

std::string maskedFtpLine(const char* data, size_t size)
{
    if (!data)
        return std::string();
    if (size >= 4 && std::strncmp(data, "PASS", 4) == 0 && (size == 4 || data[4] == ' ' || data[4] == '\r'))
        return "PASS ****\r\n";
    return std::string(data, size);
}
