// Printing a wallet of 1,000 cards (20 categories of 50, each card with 12 filled fields) into a
// PDF file: choosing the cards, laying them out and painting every page. Goals: within 5 s, and
// a peak memory (maximum resident set, reported as peak_rss_mb) of at most 300 MB.
//
// The wallet and the PDF go into $KESTRIN_BENCH_DIR, else a new folder under the current one; the
// settings the printing keeps go to folders of the benchmark's own.
#include "BenchPrivateFolders.h"
#include "BenchWallet.h"

#include "app/AppController.h"
#include "app/WalletDocument.h"
#include "app/WalletDocumentController.h"
#include "appkit/AppSeams.h"
#include "appkit/ModalRunner.h"
#include "appkit/UserPreferences.h"
#include "program/ProgramServices.h"
#include "walletdb/DDCardRec.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>

#include <sys/resource.h>

namespace {

constexpr int kCategories = 20;
constexpr int kCardsPerCategory = 50;

QApplication& application()
{
    static int argc = 1;
    static char name[] = "bench_print";
    static char* argv[] = {name, nullptr};
    static const BenchPrivateFolders folders;
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

QString printWallet()
{
    static BenchWallet wallet("print.wlt", kCategories, kCardsPerCategory, 12);
    return wallet.path;
}

// Answers the print dialog with a PDF file.
class PdfRunner : public ModalRunner {
public:
    explicit PdfRunner(QString path) : m_path(std::move(path)) {}
    bool runModal(QDialog& dialog) override
    {
        if (auto* print = qobject_cast<QPrintDialog*>(&dialog)) {
            print->printer()->setOutputFormat(QPrinter::PdfFormat);
            print->printer()->setOutputFileName(m_path);
            return true;
        }
        return false;
    }

private:
    QString m_path;
};

void printWalletToPdf(benchmark::State& state)
{
    application();
    const QString path = printWallet();
    if (path.isEmpty()) {
        state.SkipWithError("cannot build the wallet");
        return;
    }
    UserPreferences::setValue("LatestBuild", 40000);
    ProgramServices services;
    AppController app(services.shell(), 40000);
    WalletDocument document(services.shell());
    if (!document.walletFile().open(path, QString()) ||
        !document.walletFile().providePassword(QString::fromWCharArray(kBenchPassword)) ||
        !document.walletFile().loadCategories()) {
        state.SkipWithError("cannot open the wallet");
        return;
    }
    document.setFileURL(QUrl::fromLocalFile(path));
    const QString pdf = QFileInfo(path).dir().filePath("print.pdf");
    PdfRunner runner(pdf);
    AppSeams::setModalRunner(&runner);
    for (auto _ : state)
        document.printWallet();
    AppSeams::setModalRunner(nullptr);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_mb"] = double(usage.ru_maxrss) / 1024.0;
    state.counters["pdf_kb"] = double(QFileInfo(pdf).size()) / 1024.0;
    document.walletFile().close();
    QFile::remove(pdf);
}

BENCHMARK(printWalletToPdf)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
