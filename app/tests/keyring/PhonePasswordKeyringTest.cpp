// The program seals a paired phone's sync password with the keyring's key of the family's account
// before the set-up stores it; the stored set-up never holds it in clear.
#include "KeyringTestSupport.h"

#include "appkit/LocalSecretEncryptor.h"
#include "program/SyncLocations.h"
#include "sync/setup/SyncSetup.h"
#include "synclocations/phone/PhoneTarget.h"

namespace {

TEST(PhonePasswordKeyring, TheStoredSetUpHoldsThePasswordSealedWithTheFamilysKey)
{
    SKIP_WITHOUT_KEYRING();
    const SyncLocations locations{Sync::CloudDriveCacheMakers{}};
    auto phone =
        std::make_shared<IPhoneTarget>(QStringLiteral("SVC-77"), QStringLiteral("Phone"), locations.phoneSealing());
    phone->setUserName(QStringLiteral("syncuser"));
    phone->setPassword(QStringLiteral("Pw-Keyring-Larch"));
    const std::vector<std::shared_ptr<TargetLinks>> list{std::make_shared<TargetLinks>(TargetLinks{phone, {}})};
    const QByteArray stored = SyncSetup::archive(list);
    QByteArray inClear;
    for (const QChar c : QStringLiteral("Pw-Keyring-Larch"))
        inClear.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xff));
    EXPECT_FALSE(stored.contains(inClear));
    EXPECT_FALSE(secretToolLookup(LocalSecretEncryptor::TandrelKeysService, QStringLiteral("IPhone")).isEmpty())
        << "the family's key is in the keyring";

    std::vector<std::shared_ptr<TargetLinks>> loaded;
    ASSERT_TRUE(SyncSetup::unarchive(stored, locations.kinds().targetClasses, loaded));
    const auto back = std::dynamic_pointer_cast<IPhoneTarget>(loaded.at(0)->target);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->password(), QStringLiteral("Pw-Keyring-Larch"));
}

} // namespace
