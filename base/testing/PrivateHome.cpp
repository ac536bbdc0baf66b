/*
 * Creates one scratch subfolder per variable and points the variable at it, keeping the
 * ScopedEnvironment objects as long as this one.
 */
#include "base/testing/PrivateHome.h"

#include <cctype>

PrivateHome::PrivateHome()
{
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
        std::string lower(name);
        for (char& c : lower)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        // XDG_CACHE_HOME, for example, gets the folder xdg_cache_home.
        const std::filesystem::path folder = m_folder.path() / lower;
        std::filesystem::create_directories(folder);
        m_variables.push_back(std::make_unique<ScopedEnvironment>(name, folder.string()));
    }
}
