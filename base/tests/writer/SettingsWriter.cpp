// The other process of the settings restart test: sets each "key=value" of its command line
// through the program's settings store and quits the way the program does (the event loop ends,
// then the application object goes), well before the store's pause would have written them.
#include "base/UserDefaults.h"

#include <QCoreApplication>
#include <QTimer>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    for (const QString& pair : application.arguments().mid(1)) {
        const qsizetype equals = pair.indexOf(u'=');
        if (equals > 0)
            cpplib::UserDefaults::shared().setValue(pair.left(equals), pair.mid(equals + 1));
    }
    QTimer::singleShot(0, &application, &QCoreApplication::quit);
    return application.exec();
}
