#include "TestSealing.h"

#include "synclocations/phone/PhoneTarget.h"

#include <algorithm>

namespace phonetest {

namespace {

const QString kSealed = QStringLiteral("sealed:");

QString reversed(QString text)
{
    std::reverse(text.begin(), text.end());
    return text;
}

} // namespace

SecretSealing TestSealing::sealing()
{
    return {[this](const QString& secret, const QString& account, ErrorObject*) {
                accounts << account;
                return refuse ? QString() : kSealed + reversed(secret);
            },
            [](const QString& sealed, const QString&, ErrorObject*) {
                return sealed.startsWith(kSealed) ? reversed(sealed.mid(kSealed.size())) : QString();
            }};
}

Sync::TargetClassTable TestSealing::targetClasses()
{
    Sync::TargetClassTable classes;
    addPhoneTargetClasses(classes, sealing());
    return classes;
}

} // namespace phonetest
