// The wallet model over a real wallet of 5,000 cards in 200 categories: opening, unlocking and
// loading the category tree with every card's object; and one edited field of the first card,
// written and committed with its flush to disk.
//
// The wallet goes into $KESTRIN_BENCH_DIR, else a new folder under the current one: a RAM-backed
// folder such as a tmpfs /tmp would make every flush free.
#include "base/QtStrings.h"
#include "base/posix/PosixPlatform.h"
#include "walletdb/Category.h"
#include "walletdb/blockfile/DBAccess.h"
#include "walletdb/DDCardRec.h"
#include "walletdb/UniqueId.h"
#include "walletdb/Wallet.h"
#include "walletmodel/CardField.h"
#include "walletmodel/CardObject.h"
#include "walletmodel/CategoryObject.h"
#include "walletmodel/WalletDatabaseFile.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QString>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kCategories = 200;
constexpr int kCardsPerCategory = 25;
const wchar_t* const kPassword = L"bench password";

// The benchmark's wallet, built once through the engine in one transaction and removed at exit.
class BenchWallet {
public:
    BenchWallet()
    {
        platformlibposix::initPosixPlatform();
        const char* chosen = std::getenv("KESTRIN_BENCH_DIR");
        const QString folder = chosen && *chosen ? QString::fromLocal8Bit(chosen) : m_scratch.path();
        path = QDir(folder).filePath("model.wlt");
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
                code = card.CreateCard(name.c_str(), categoryId, n % 32, ~uint64_t(0));
                if (!code) code = card.SetCharField(0x8016, L"Some text of the first field");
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
    QTemporaryDir m_scratch{QDir::current().filePath("bench-wallet-model-XXXXXX")};
};

const QString& benchWallet()
{
    static const BenchWallet wallet;
    return wallet.path;
}

bool openAndLoad(WalletDatabaseFile& file)
{
    return file.open(benchWallet(), QString()) && file.providePassword(QString::fromWCharArray(kPassword)) &&
           file.loadCategories();
}

void openUnlockAndLoadTree(benchmark::State& state)
{
    benchWallet();
    for (auto _ : state) {
        WalletDatabaseFile file;
        if (!openAndLoad(file) || file.cardCount() != kCategories * kCardsPerCategory) {
            state.SkipWithError("cannot load the wallet");
            return;
        }
        file.close();
    }
}
BENCHMARK(openUnlockAndLoadTree)->Unit(benchmark::kMillisecond)->UseRealTime();

void editOneField(benchmark::State& state)
{
    WalletDatabaseFile file;
    if (!openAndLoad(file)) {
        state.SkipWithError("cannot load the wallet");
        return;
    }
    const auto first = std::static_pointer_cast<CardObject>(file.categories().first()->children()->first());
    const auto field = first->fieldById(0x8016);
    int round = 0;
    for (auto _ : state) {
        field->setObjectValue(QString("Edited %1").arg(++round));
        if (field->rawDBValue() != QString("Edited %1").arg(round)) {
            state.SkipWithError("the edit was not written");
            return;
        }
    }
    file.close();
}
BENCHMARK(editOneField)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
