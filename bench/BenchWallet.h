#pragma once
// A wallet for the benchmarks, built once through the engine: `categories` categories named
// "Category NNN" of `perCategory` cards "Card NN" each, with four text fields (about 400 bytes
// a card as stored), under a password derived at the default cost of a new password key. With
// `textFields` given, every card is a general-purpose card (type 17) with that many free-text
// fields filled instead.
//
// Wallets go into $KESTRIN_BENCH_DIR, else a new folder under the current one: a RAM-backed
// folder such as a tmpfs /tmp would make every flush free.
#include "base/ByteBuffer.h"
#include "base/QtStrings.h"
#include "base/posix/PosixPlatform.h"
#include "walletdb/Category.h"
#include "walletdb/DDCardRec.h"
#include "walletdb/UniqueId.h"
#include "walletdb/Wallet.h"
#include "walletdb/blockfile/DBAccess.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <optional>

inline const wchar_t* const kBenchPassword = L"bench password";

class BenchWallet {
public:
    BenchWallet(const QString& name, int categories, int perCategory, int textFields = 0)
        : cards(categories * perCategory)
    {
        platformlibposix::initPosixPlatform();
        const char* chosen = std::getenv("KESTRIN_BENCH_DIR");
        if (!chosen || !*chosen)
            m_scratch.emplace(QDir::current().filePath("bench-wallet-XXXXXX"));
        const QString folder = m_scratch ? m_scratch->path() : QString::fromLocal8Bit(chosen);
        path = QDir(folder).filePath(name);
        QFile::remove(path);
        DBWallet::Wallet wallet;
        bool created = false;
        uint32_t code = wallet.openFile(wideCString(path).c_str(), created, DBWallet::DBAccess::MODE_SHARE_READ, 0);
        if (!code)
            code = wallet.setPassword(kBenchPassword);
        if (!code)
            code = wallet.commit();
        if (!code)
            code = wallet.loadCategories();
        for (int c = 0; !code && c < categories; ++c) {
            auto* category = new DBWallet::Category;
            category->setName(QString("Category %1").arg(c, 3, 10, QChar('0')).toStdWString().c_str());
            category->setId(DBWallet::newUniqueId());
            const uint64_t categoryId = category->getId();
            code = wallet.appendCategory(category);
            for (int n = 0; !code && n < perCategory; ++n) {
                DBWallet::DDCardRec card;
                const std::wstring name = QString("Card %1").arg(n, 2, 10, QChar('0')).toStdWString();
                code = card.CreateCard(name.c_str(), categoryId, textFields ? 17 : n % 32, ~uint64_t(0));
                if (!code && textFields) {
                    // General purpose cards: fields 0x8016 onward are free text.
                    for (int f = 0; !code && f < textFields; ++f)
                        code = card.SetCharField(
                            uint16_t(0x8016 + f),
                            QString("Text of field %1 of this card").arg(f + 1).toStdWString().c_str());
                } else {
                    if (!code)
                        code = card.SetCharField(0x8016, L"Some text of the first field");
                    if (!code)
                        code = card.SetCharField(0x8017, L"user.name@example.com");
                    if (!code)
                        code = card.SetCharField(0x8018, L"correct horse battery staple");
                    if (!code)
                        code = card.SetCharField(0x8019, L"https://www.example.com/sign-in");
                }
                if (!code)
                    code = wallet.addCard(card, true);
                // Blocks a transaction replaced are free again only once it is committed.
                if (!code && n == perCategory - 1 && c % 20 == 19)
                    code = wallet.commit();
            }
        }
        if (!code)
            code = wallet.commit();
        // The count the engine gave the new wallet's password key.
        uint32_t keyType = 0;
        ByteBuffer salt, iv, verifier;
        if (!code)
            code = wallet.exportKeyRecords(keyType, passwordKeyIterations, salt, iv, verifier);
        wallet.close();
        if (code) {
            std::fprintf(stderr, "cannot build the benchmark wallet: %u\n", code);
            path.clear();
        }
    }
    ~BenchWallet()
    {
        if (!path.isEmpty())
            QFile::remove(path);
    }

    QString path; // empty when the wallet could not be built
    const int cards;
    uint32_t passwordKeyIterations = 0; // PBKDF2-HMAC-SHA1 iterations of the password key

private:
    std::optional<QTemporaryDir> m_scratch; // only without $KESTRIN_BENCH_DIR
};
