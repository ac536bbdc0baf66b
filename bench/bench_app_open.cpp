// The application opening a large wallet: from the open request, with the password typed into a
// scripted prompt, to the first paint of the wallet window with its tree and its initial
// selection. The wallet holds 10,000 cards in 200 categories, each card with 12 filled fields and
// notes.
//
// Beside it, when Debian's keepassxc is installed (it is not in tools/deps: the benchmark's
// yardstick only), KeePassXC 2.7 opening and listing a database of the same shape with
// `keepassxc-cli ls -R` (password on standard input), its key derivation set to take as long as
// our unlock (unlockOnly), within the 100 to 5,000 ms that keepassxc-cli accepts.
//
// The wallet goes into $KESTRIN_BENCH_DIR, else a new folder under the current one.
#include "app/AppController.h"
#include "app/WalletDocument.h"
#include "app/WalletDocumentController.h"
#include "app/WalletWindow.h"
#include "appkit/AppSeams.h"
#include "appkit/UserPreferences.h"
#include "base/QtStrings.h"
#include "base/posix/PosixPlatform.h"
#include "walletdb/Category.h"
#include "walletdb/DDCardRec.h"
#include "walletdb/UniqueId.h"
#include "walletdb/Wallet.h"
#include "walletdb/blockfile/DBAccess.h"
#include "walletmodel/WalletDatabaseFile.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kCategories = 200;
constexpr int kCardsPerCategory = 50;
constexpr int kFilledFields = 12;
const wchar_t* const kPassword = L"bench password";

class BenchWallet {
public:
    BenchWallet()
    {
        platformlibposix::initPosixPlatform();
        const char* chosen = std::getenv("KESTRIN_BENCH_DIR");
        const QString folder = chosen && *chosen ? QString::fromLocal8Bit(chosen) : m_scratch.path();
        path = QDir(folder).filePath("open.wlt");
        QFile::remove(path);
        DBWallet::Wallet wallet;
        bool created = false;
        uint32_t code = wallet.openFile(wideCString(path).c_str(), created, DBWallet::DBAccess::MODE_SHARE_READ, 0);
        if (!code)
            code = wallet.setPassword(kPassword);
        if (!code)
            code = wallet.commit();
        if (!code)
            code = wallet.loadCategories();
        for (int c = 0; !code && c < kCategories; ++c) {
            auto* category = new DBWallet::Category;
            category->setName(QString("Category %1").arg(c, 3, 10, QChar('0')).toStdWString().c_str());
            category->setId(DBWallet::newUniqueId());
            const uint64_t categoryId = category->getId();
            code = wallet.appendCategory(category);
            for (int n = 0; !code && n < kCardsPerCategory; ++n) {
                DBWallet::DDCardRec card;
                const std::wstring name = QString("Card %1").arg(n, 2, 10, QChar('0')).toStdWString();
                // General purpose cards: fields 0x8016 onward are free text.
                code = card.CreateCard(name.c_str(), categoryId, 17, ~uint64_t(0));
                for (int f = 0; !code && f < kFilledFields; ++f) {
                    const std::wstring value =
                        QString("Value %1 of card %2 in category %3").arg(f).arg(n).arg(c).toStdWString();
                    code = card.SetCharField(uint16_t(0x8016 + f), value.c_str());
                }
                if (!code)
                    code = card.SetCharField(DBWallet::DDCardRec::NOTES, L"Notes of the card, a line or two.");
                if (!code)
                    code = wallet.addCard(card, true);
            }
        }
        if (!code)
            code = wallet.commit();
        wallet.close();
        if (code)
            std::fprintf(stderr, "cannot build the benchmark wallet: %u\n", code);
    }
    ~BenchWallet() { QFile::remove(path); }

    QString path;

private:
    QTemporaryDir m_scratch{QDir::current().filePath("bench-app-open-XXXXXX")};
};

// Types the password into the prompt and presses OK.
class ScriptedPrompt : public ModalRunner {
public:
    bool runModal(QDialog& dialog) override
    {
        dialog.findChild<QLineEdit*>("passwordField")->setText(QString::fromWCharArray(kPassword));
        dialog.findChild<QPushButton*>("okButton")->click();
        return dialog.result() == QDialog::Accepted;
    }
};

// Notes the first paint of the tree.
class PaintWatch : public QObject {
public:
    bool painted = false;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

QApplication& application()
{
    static int argc = 1;
    static char name[] = "bench_app_open";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

const BenchWallet& benchWallet();

void openToFirstPaint(benchmark::State& state)
{
    const BenchWallet& wallet = benchWallet();
    application();
    ScriptedPrompt prompt;
    AppSeams::setModalRunner(&prompt);
    UserPreferences::setValue("EnableLaunchWindow", false);
    AppController controller;
    for (auto _ : state) {
        PaintWatch watch;
        bool done = false;
        // The window is shown inside the open call; it paints on a later turn of the loop.
        const QMetaObject::Connection shown =
            QObject::connect(&controller.documentController(), &WalletDocumentController::documentsChanged, [&] {
                const auto& documents = controller.documentController().documents();
                if (!documents.isEmpty() && documents.first()->window())
                    documents.first()->window()->treeView()->viewport()->installEventFilter(&watch);
            });
        controller.documentController().openDocumentWithContentsOfURL(
            QUrl::fromLocalFile(wallet.path), true, [&](WalletDocument*, bool, const auto&) { done = true; });
        QObject::disconnect(shown);
        while (!done || !watch.painted) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (done && controller.documentController().documents().isEmpty()) {
                state.SkipWithError("the wallet did not open");
                return;
            }
        }
        state.PauseTiming();
        WalletDocument* document = controller.documentController().documents().first();
        if (!document->getSelectedWalletObject())
            state.SkipWithError("nothing is selected");
        document->close();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    AppSeams::setModalRunner(nullptr);
}
BENCHMARK(openToFirstPaint)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

const BenchWallet& benchWallet()
{
    static const BenchWallet wallet;
    return wallet;
}

double ourUnlockMilliseconds = 0;

// Opening the file and deriving the key: what the KeePassXC database is set to match.
void unlockOnly(benchmark::State& state)
{
    const BenchWallet& wallet = benchWallet();
    for (auto _ : state) {
        QElapsedTimer one;
        one.start();
        WalletDatabaseFile file;
        if (!file.open(wallet.path, QString()) || !file.providePassword(QString::fromWCharArray(kPassword))) {
            state.SkipWithError("cannot unlock the wallet");
            return;
        }
        ourUnlockMilliseconds = std::max<double>(ourUnlockMilliseconds, double(one.nsecsElapsed()) / 1e6);
        file.close();
    }
}
BENCHMARK(unlockOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

QString uuid(uint32_t n)
{
    QByteArray bytes(16, 0);
    for (int i = 0; i < 4; ++i)
        bytes[12 + i] = char(n >> (24 - 8 * i));
    return QString::fromLatin1(bytes.toBase64());
}

// A KeePass XML export of the same shape: 200 groups of 50 entries, 12 filled fields and notes.
QByteArray keepassXml()
{
    QString xml = "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>\n<KeePassFile><Meta>"
                  "<Generator>bench</Generator></Meta><Root><Group><UUID>" +
                  uuid(1) + "</UUID><Name>Root</Name>";
    uint32_t next = 2;
    for (int c = 0; c < kCategories; ++c) {
        xml += "<Group><UUID>" + uuid(next++) + "</UUID><Name>" + QString("Category %1").arg(c, 3, 10, QChar('0')) +
               "</Name>";
        for (int n = 0; n < kCardsPerCategory; ++n) {
            xml += "<Entry><UUID>" + uuid(next++) + "</UUID><String><Key>Title</Key><Value>" +
                   QString("Card %1").arg(n, 2, 10, QChar('0')) + "</Value></String>";
            for (int f = 0; f < kFilledFields; ++f)
                xml += QString("<String><Key>Field %1</Key><Value>Value %1 of card %2 in category %3</Value></String>")
                           .arg(f)
                           .arg(n)
                           .arg(c);
            xml += "<String><Key>Notes</Key><Value>Notes of the card, a line or two.</Value></String></Entry>";
        }
        xml += "</Group>";
    }
    xml += "</Group></Root></KeePassFile>\n";
    return xml.toUtf8();
}

void keepassxcOpenAndList(benchmark::State& state)
{
    const QString cli = QStandardPaths::findExecutable("keepassxc-cli");
    if (cli.isEmpty()) {
        state.SkipWithError("keepassxc-cli is not installed (apt-get install keepassxc)");
        return;
    }
    const QDir folder = QFileInfo(benchWallet().path).dir();
    const QString xmlPath = folder.filePath("keepass.xml");
    const QString database = folder.filePath("keepass.kdbx");
    QFile xml(xmlPath);
    if (!xml.open(QIODevice::WriteOnly) || xml.write(keepassXml()) < 0) {
        state.SkipWithError("cannot write the KeePass XML");
        return;
    }
    xml.close();
    QFile::remove(database);
    const QByteArray password = QString::fromWCharArray(kPassword).toUtf8();
    QProcess import;
    import.start(cli, {"import", "-q", "-p", "-t", QString::number(std::clamp(int(ourUnlockMilliseconds), 100, 5000)),
                       xmlPath, database});
    import.write(password + "\n" + password + "\n");
    import.closeWriteChannel();
    if (!import.waitForFinished(300000) || import.exitCode() != 0) {
        state.SkipWithError(("keepassxc-cli import failed: " + import.readAllStandardError()).constData());
        return;
    }
    for (auto _ : state) {
        QProcess list;
        list.start(cli, {"ls", "-R", "-q", database});
        list.write(password + "\n");
        list.closeWriteChannel();
        if (!list.waitForFinished(120000) || list.exitCode() != 0 ||
            list.readAllStandardOutput().count('\n') < kCategories * (kCardsPerCategory + 1)) {
            state.SkipWithError("keepassxc-cli ls failed");
            return;
        }
    }
    QFile::remove(xmlPath);
    QFile::remove(database);
}
BENCHMARK(keepassxcOpenAndList)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace
