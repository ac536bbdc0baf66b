/*
 * Collects the wallets of the cloud drive accounts in a set-up and lists them by service. Starting
 * sends one question per account, and each answer files a finished account under its service name
 * before leaving the join. The text is built from those filed accounts, so it is complete only
 * after the last answer.
 */
#include "syncui/report/CloudDriveReportSection.h"

#include "sync/locations/CloudTarget.h"
#include "sync/setup/SyncSetup.h"
#include "synclocations/clouddrive/app/CloudServiceCache.h"
#include "synclocations/drivetable/CloudDrives.h"

bool CloudDriveReportSection::start(SyncSetup& setup, const std::shared_ptr<CloudReportJoin>& join, QString&)
{
    bool haveAccountToList = false;
    // The cloud drives are the cloud targets of a kind with a row of the drives.
    for (const std::shared_ptr<Target>& target : setup.targetQuickList().getCloudTargets()) {
        const auto cloudTarget = std::dynamic_pointer_cast<CloudTarget>(target);
        const CloudDrive* drive = cloudDriveOfKind(target->kind());
        // Cloud targets without a drive row are not handled here.
        if (!cloudTarget || !drive)
            continue;
        const std::shared_ptr<CloudServiceCache> cache = drive->makeCache(m_makers, cloudTarget);
        haveAccountToList = true;
        const QString service = target->serviceName();
        Account account{cloudTarget->email(), target->name(), target->location(), {}};
        // Entered before the question is sent, so that the matching leave cannot come first if the
        // answer arrives during the call.
        join->enter();
        cache->getCloudWalletList(cloudTarget,
                                  [this, join, service, account](uint32_t result, const CloudServiceCache::Error&,
                                                                 const QStringList& wallets) mutable {
                                      // With any other result the account is still filed, with an
                                      // empty wallet list.
                                      if (result == 0)
                                          account.wallets = wallets;
                                      m_accounts[service].append(account);
                                      join->leave();
                                  });
    }
    return haveAccountToList;
}

QString CloudDriveReportSection::text() const
{
    QString text;
    // Services come in the map's key order, the accounts of one service in the order their answers
    // arrived.
    for (auto service = m_accounts.cbegin(); service != m_accounts.cend(); ++service) {
        text += QStringLiteral("\n    ") + service.key() + QStringLiteral(":\n");
        for (const Account& account : *service) {
            text += QStringLiteral("      ") + account.name + QStringLiteral(" (Email: ") + account.email +
                    QStringLiteral(")\n");
            for (const QString& wallet : account.wallets)
                text += QStringLiteral("        ") + wallet + '\n';
        }
    }
    return text;
}
