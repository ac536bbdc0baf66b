/*
 * Keeps one random identifier in the user defaults. createSupportID returns the stored one if
 * getSupportID finds it, and otherwise draws four random numbers, formats them and saves the
 * result. Saving replaces an earlier identifier.
 */
#include "app/SupportID.h"

#include "base/UserDefaults.h"

#include <QRandomGenerator>

namespace {
const QString kKey = QStringLiteral("supportID");
}

QString SupportID::createSupportID()
{
    const QString stored = getSupportID();
    if (!stored.isNull())
        return stored;
    // The system's generator (getrandom), not the C library's predictable one.
    auto& random = *QRandomGenerator::system();
    const QString id = format(random.generate(), random.generate(), random.generate(), random.generate());
    saveSupportID(id);
    return id;
}

QString SupportID::getSupportID()
{
    const QVariant value = cpplib::openUserDefaults()->value(kKey);
    return value.isValid() ? value.toString() : QString();
}

void SupportID::saveSupportID(const QString& id) { cpplib::openUserDefaults()->setValue(kKey, id); }

QString SupportID::format(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    // Padding keeps the length fixed: 1234007 leaves 7 and is written "007".
    return QString::asprintf("%03u-%03u-%03u-%03u", a % 1000, b % 1000, c % 1000, d % 1000);
}
