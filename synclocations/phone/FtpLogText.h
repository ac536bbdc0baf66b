#pragma once
#include <cstddef>
#include <string>

// A line of an FTP exchange as it may be logged: a "PASS" command shows "PASS ****".
std::string maskedFtpLine(const char* data, size_t size);
