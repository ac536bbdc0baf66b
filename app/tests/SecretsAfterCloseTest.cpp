// Once a wallet window is closed, nothing of the card it showed is left in the process's memory,
// freed blocks included, whatever windows showed it. Each set of windows is shown in a fresh
// process of its own (secrets_after_windows_close), which names each copy it finds.
#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>

namespace {

TEST(SecretsAfterClose, NothingOfACardIsLeftOnceItsWindowCloses)
{
    const QList<QStringList> shown = {
        {},
        {"preview"},
        {"preview", "properties", "search", "print", "copy"},
    };
    for (const QStringList& windows : shown) {
        SCOPED_TRACE("the Card tab and " + windows.join(", ").toStdString());
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QStringLiteral(KESTRIN_SECRETS_AFTER_WINDOWS_CLOSE), windows);
        ASSERT_TRUE(process.waitForFinished(-1)) << process.errorString().toStdString();
        const std::string output = process.readAll().toStdString();
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << output;
        EXPECT_EQ(process.exitCode(), 0) << output;
    }
}

} // namespace
