#include "sync/locations/FtpPasswords.h"

#include "base/QtStrings.h"
#include "sync/locations/SyncUrl.h"

#include <algorithm>

namespace Sync {

namespace {

constexpr QStringView kFtpScheme = u"ftp://";

int leadingTabs(const QString& text)
{
    int count = 0;
    while (count < text.size() && text[count] == u'\t')
        ++count;
    return count;
}

} // namespace

bool isFtpFolderAddress(const QString& address)
{
    return QStringView(address).mid(leadingTabs(address), kFtpScheme.size()).compare(kFtpScheme, Qt::CaseInsensitive) ==
           0;
}

// Read as the address parser reads it: after "ftp://" and any further "/", the log-in runs to the
// last "@"; its password follows the first ":" and is neither empty nor the whole log-in.
FtpAddressPassword splitFtpPassword(const QString& address)
{
    if (!isFtpFolderAddress(address))
        return {address, QString()};
    qsizetype start = leadingTabs(address) + kFtpScheme.size();
    while (start < address.size() && address[start] == u'/')
        ++start;
    const qsizetype at = address.lastIndexOf(u'@');
    if (at < start)
        return {address, QString()};
    const qsizetype colon = address.indexOf(u':', start);
    if (colon < 0 || colon >= at || colon == start || colon + 1 == at)
        return {address, QString()};
    QString raw = address.mid(colon + 1, at - colon - 1);
    std::wstring rawWide = raw.toStdWString();
    std::wstring decoded = percentDecode(rawWide);
    FtpAddressPassword split{QString(address).remove(colon, at - colon), QString::fromStdWString(decoded)};
    wipeString(raw);
    std::fill(rawWide.begin(), rawWide.end(), L'\0');
    std::fill(decoded.begin(), decoded.end(), L'\0');
    return split;
}

QString ftpPasswordAccount(const QString& folderAddress)
{
    QString account = folderAddress.mid(leadingTabs(folderAddress));
    while (account.endsWith(u'/'))
        account.chop(1);
    return account;
}

QString ftpPasswordAccountOfWallet(const std::wstring& walletAddress)
{
    const size_t slash = walletAddress.rfind(L'/');
    return ftpPasswordAccount(
        QString::fromStdWString(walletAddress.substr(0, slash == std::wstring::npos ? 0 : slash)));
}

} // namespace Sync
