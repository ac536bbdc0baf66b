// The application opening a large wallet: from the open request, with the password typed into a
// scripted prompt, to the first paint of the wallet window with its tree and its initial
// selection. The wallet holds 10,000 cards in 200 categories, each card with 12 filled fields and
// notes.
//
// The wallet goes into $KESTRIN_BENCH_DIR, else a new folder under the current one.
#include "app/AppController.h"
#include "app/AppSeams.h"
#include "app/UserPreferences.h"
#include "app/WalletDocument.h"
#include "app/WalletDocumentController.h"
#include "app/WalletWindow.h"
#include "base/QtStrings.h"
#include "base/posix/PosixPlatform.h"
#include "walletdb/Category.h"
#include "walletdb/DDCardRec.h"
#include "walletdb/UniqueId.h"
#include "walletdb/Wallet.h"
#include "walletdb/blockfile/DBAccess.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeView>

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
        if (!code) code = wallet.setPassword(kPassword);
        if (!code) code = wallet.commit();
        if (!code) code = wallet.loadCategories();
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
                    const std::wstring value = QString("Value %1 of card %2 in category %3").arg(f).arg(n).arg(c).toStdWString();
                    code = card.SetCharField(uint16_t(0x8016 + f), value.c_str());
                }
                if (!code) code = card.SetCharField(DBWallet::DDCardRec::NOTES, L"Notes of the card, a line or two.");
                if (!code) code = wallet.addCard(card, true);
            }
        }
        if (!code) code = wallet.commit();
        wallet.close();
        if (code) std::fprintf(stderr, "cannot build the benchmark wallet: %u\n", code);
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
        if (event->type() == QEvent::Paint) painted = true;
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

void openToFirstPaint(benchmark::State& state)
{
    static const BenchWallet wallet;
    application();
    ScriptedPrompt prompt;
    AppSeams::setModalRunner(&prompt);
    UserPreferences::setValue("EnableLaunchWindow", false);
    AppController controller;
    for (auto _ : state) {
        PaintWatch watch;
        bool done = false;
        // The window is shown inside the open call; it paints on a later turn of the loop.
        const QMetaObject::Connection shown = QObject::connect(
            &controller.documentController(), &WalletDocumentController::documentsChanged, [&] {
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
        if (!document->getSelectedWalletObject()) state.SkipWithError("nothing is selected");
        document->close();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    AppSeams::setModalRunner(nullptr);
}
BENCHMARK(openToFirstPaint)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace
