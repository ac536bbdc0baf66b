#include "TestSealing.h"

#include "synclocations/phone/PhonePasswordSealing.h"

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

TestSealing::TestSealing()
{
    setPhonePasswordSealing({[this](const QString& secret, const QString& account, ErrorObject*) {
                                 accounts << account;
                                 return refuse ? QString() : kSealed + reversed(secret);
                             },
                             [](const QString& sealed, const QString&, ErrorObject*) {
                                 return sealed.startsWith(kSealed) ? reversed(sealed.mid(kSealed.size())) : QString();
                             }});
}

TestSealing::~TestSealing() { setPhonePasswordSealing({}); }

} // namespace phonetest
