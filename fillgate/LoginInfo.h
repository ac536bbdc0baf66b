#pragma once
#include <chrono>
#include <string>
#include <string_view>

// One one-time log-in record: the site to open and the log-in to fill there, as UTF-8.
// Every value is wiped when the record is freed; records are never copied, so no copy is left.
class LoginInfo {
public:
    LoginInfo(std::string_view url, std::string_view userName, std::string_view password,
              std::chrono::steady_clock::time_point timeCreated);
    LoginInfo(const LoginInfo&) = delete;
    LoginInfo& operator=(const LoginInfo&) = delete;
    ~LoginInfo();

    const std::string& url() const { return m_url; }
    const std::string& userName() const { return m_userName; }
    const std::string& password() const { return m_password; }
    std::chrono::steady_clock::time_point timeCreated() const { return m_timeCreated; }

private:
    std::string m_url;
    std::string m_userName;
    std::string m_password;
    std::chrono::steady_clock::time_point m_timeCreated;
};

// Overwrites a string's whole buffer, including bytes a shorter later value left behind.
void wipeString(std::string& text);
