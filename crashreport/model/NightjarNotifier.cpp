/*
 * Describes the reporting library by name, version and address, along with the notifiers it
 * depends on, and turns that tree into a map for payloads.
 */
#include "crashreport/model/NightjarNotifier.h"

namespace {

// This program's own address, never another product's.
const QString kKestrinAddress = QStringLiteral("https://www.velmo.example/kestrin");

} // namespace

// Leaves dependencies empty, so toDict writes no such key for a default notifier.
NightjarNotifier::NightjarNotifier()
    : name(QStringLiteral("OSX Nightjar Notifier")), version(QStringLiteral("6.25.0")), url(kKestrinAddress)
{}

NightjarNotifier::NightjarNotifier(QString notifierName, QString notifierVersion, QString notifierUrl,
                                   QList<NightjarNotifier> notifierDependencies)
    : name(std::move(notifierName)), version(std::move(notifierVersion)), url(std::move(notifierUrl)),
      dependencies(std::move(notifierDependencies))
{}

QVariantMap NightjarNotifier::toDict() const
{
    QVariantMap json{
        {QStringLiteral("name"), name}, {QStringLiteral("version"), version}, {QStringLiteral("url"), url}};
    if (!dependencies.isEmpty()) {
        QVariantList list;
        // Calls itself for each dependency, so their own dependencies are nested as well; the
        // recursion ends at notifiers with an empty list.
        for (const NightjarNotifier& dependency : dependencies)
            list.append(dependency.toDict());
        json.insert(QStringLiteral("dependencies"), list);
    }
    return json;
}
