#include <gtest/gtest.h>

#include <QApplication>

// The widgets need one application object, made before the tests and destroyed after them.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
