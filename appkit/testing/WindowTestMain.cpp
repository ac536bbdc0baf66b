#include "base/testing/PrivateHome.h"

#include <gtest/gtest.h>

#include <QApplication>

// One application object for the tests of a window library below the shell, made before they run
// and named as the program's (alerts take their titles from it). Each test process gets a home and
// data folders of its own: CTest runs the tests in parallel, and they must not share settings.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    const PrivateHome home;
    int result = 0;
    {
        QApplication application(argc, argv);
        QApplication::setOrganizationName(QStringLiteral("Velmo Software"));
        QApplication::setApplicationName(QStringLiteral("Kestrin"));
        QApplication::setApplicationDisplayName(QStringLiteral("Kestrin"));
        application.setQuitOnLastWindowClosed(false);
        result = RUN_ALL_TESTS();
    }
    return result;
}
