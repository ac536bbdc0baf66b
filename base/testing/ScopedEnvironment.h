/*
 * Overrides an environment variable for as long as an object lives: the constructor saves the old
 * value, the destructor restores it. Objects for the same name must therefore end in the reverse
 * order of their creation.
 */
#pragma once
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

// Sets an environment variable for one test and puts the old value back.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const std::string& value) : m_name(name)
    {
        // Copied into a string because setenv below may invalidate the pointer from getenv.
        if (const char* old = std::getenv(name))
            m_old = old;
        setenv(name, value.c_str(), 1);
        // The C library keeps the zone it read from TZ, so a changed TZ is applied here.
        tzset();
    }
    ~ScopedEnvironment()
    {
        if (m_old)
            setenv(m_name.c_str(), m_old->c_str(), 1);
        else
            unsetenv(m_name.c_str());
        tzset();
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_old;
};
