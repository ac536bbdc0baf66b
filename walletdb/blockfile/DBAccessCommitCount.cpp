/*
 * Reads and sets the commit counter in the working header; a value set here reaches disk at the
 * next commit, plus one.
 */
#include "walletdb/blockfile/BlockFileLayout.h"
#include "walletdb/blockfile/DBAccess.h"
#include "walletdb/blockfile/LittleEndian.h"

namespace DBWallet {

using namespace BlockFileLayout;

uint32_t DBAccess::getCommitCount() const { return getLE32(m_working + HEADER_COMMIT_COUNTER); }

void DBAccess::setCommitCount(uint32_t count)
{
    putLE32(m_working + HEADER_COMMIT_COUNTER, count);
    m_headerDirty = true;
}

} // namespace DBWallet
