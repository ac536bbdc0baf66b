#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

// Names the reporting library in every payload, as the crash-reporting service knows it.
class NightjarNotifier {
public:
    NightjarNotifier();
    NightjarNotifier(QString name, QString version, QString url, QList<NightjarNotifier> dependencies);

    // "name", "version", "url", and "dependencies" only when there is one.
    QVariantMap toDict() const;

    QString name;
    QString version;
    QString url;
    QList<NightjarNotifier> dependencies;
};
