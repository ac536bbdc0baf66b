/*
 * Copies the three texts of a log-in into strings the record owns, and overwrites their buffers in
 * the destructor, before the members release that memory.
 */
#include "fillgate/LoginInfo.h"

#include "base/SecureWipe.h"

LoginInfo::LoginInfo(std::string_view url, std::string_view userName, std::string_view password,
                     std::chrono::steady_clock::time_point timeCreated)
    : m_url(url), m_userName(userName), m_password(password), m_timeCreated(timeCreated)
{}

LoginInfo::~LoginInfo()
{
    wipeString(m_url);
    wipeString(m_userName);
    wipeString(m_password);
}

void wipeString(std::string& text) { cpplib::secureWipe(text.data(), text.capacity()); }
