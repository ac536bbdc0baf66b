#pragma once
// KeePassXC as a yardstick, run as a black box through keepassxc-cli (Debian's keepassxc,
// installed by tools/bench): its databases are made by importing KeePass XML and read back the
// way a user would.
#include "ChildProcess.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

// Whether keepassxc-cli is on the PATH.
inline bool haveKeePassXcCli() { return std::system("command -v keepassxc-cli >/dev/null 2>&1") == 0; }

// Goes right after the root group's <Name>. keepassxc-cli writes the oldest format that holds a
// database (KDBX 3.1 for AES-KDF and plain entries); custom data needs KDBX 4, so a group that
// carries one makes the database a KDBX 4 file.
inline const char* const kKeePassKdbx4Marker =
    "<CustomData><Item><Key>bench</Key><Value>KDBX 4</Value></Item></CustomData>";

// Imports the XML into a new database under the password, its key derivation (AES-KDF) tuned by
// KeePassXC to take the milliseconds (it takes 100 to 5,000).
inline bool importKeePassXml(const std::string& xml, const std::string& database, const std::string& password,
                             int milliseconds)
{
    std::remove(database.c_str());
    const std::string twice = password + "\n" + password + "\n";
    return runChild({"keepassxc-cli", "import", "-q", "-p", "-t", std::to_string(milliseconds), xml, database}, twice)
               .exitCode == 0;
}

// The format's major version from the file's header (signatures, then minor and major version,
// little-endian); 0 when unreadable.
inline int kdbxMajorVersion(const std::string& database)
{
    std::ifstream in(database, std::ios::binary);
    unsigned char header[12] = {};
    if (!in.read(reinterpret_cast<char*>(header), sizeof header))
        return 0;
    return header[10] | header[11] << 8;
}

// The key derivation's rounds as `keepassxc-cli db-info` tells them ("KDF: AES (N rounds)");
// 0 when it does not.
inline unsigned long long keePassKdfRounds(const std::string& database, const std::string& password)
{
    std::string info;
    if (runChild({"keepassxc-cli", "db-info", "-q", database}, password + "\n", &info).exitCode != 0)
        return 0;
    const size_t kdf = info.find("KDF: ");
    const size_t open = kdf == std::string::npos ? kdf : info.find('(', kdf);
    return open == std::string::npos ? 0 : std::strtoull(info.c_str() + open + 1, nullptr, 10);
}
