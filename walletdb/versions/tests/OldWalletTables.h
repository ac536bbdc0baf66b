#pragma once
#include "base/testing/WalletFileBuilder.h"
#include "base/testing/WalletFixture.h"
#include "base/testing/WalletImage.h"
#include "walletcrypto/CryptorEx.h"
#include "walletdb/Category.h"
#include "walletdb/CategoryList.h"
#include "walletdb/SettingsRecord.h"
#include "walletdb/WalletDbNull.h"
#include "walletdb/blockfile/DBAccess.h"
#include "walletdb/blockfile/ResultCodes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// What the old tables ask of their database: its format version, cryptor and lock state, and
// categories from a tree the test builds (so card lookups are tested apart from category
// loading).
class OldTablesDatabase : public DBWallet::WalletDbNull {
public:
    using WalletDbNull::addCategory;

    explicit OldTablesDatabase(uint32_t version)
        : WalletDbNull(DBWallet::DBW_FUNCTION_NOT_SUPPORTED), m_version(version)
    {}

    uint32_t getCategory(uint64_t id, DBWallet::Category*& category) override
    {
        category = find(categories, id);
        return category ? DBWallet::RESULT_OK : DBWallet::DBW_CATEGORY_NOT_PRESENT;
    }
    DBWallet::Cryptor* getCryptor() override { return &cryptor; }
    bool isUnlocked() override { return cryptor.isKeySet(); }
    uint32_t getDatabaseVersion() override { return m_version; }

    // A category of the test's tree (under `parent`, or at the top level).
    DBWallet::Category* addCategory(uint64_t id, bool flag, DBWallet::Category* parent = nullptr)
    {
        auto* category = new DBWallet::Category;
        category->setId(id);
        category->setFlag(flag);
        if (parent)
            parent->addChild(category);
        else
            categories.append(category);
        return category;
    }

    DBWallet::CategoryList categories;
    DBWallet::CryptorEx cryptor;

private:
    static DBWallet::Category* find(DBWallet::CategoryList& list, uint64_t id)
    {
        for (DBWallet::Category* category : list) {
            if (category->getId() == id)
                return category;
            if (DBWallet::Category* below = find(category->getChildList(), id))
                return below;
        }
        return nullptr;
    }

    uint32_t m_version;
};

// A fixture file written from its description and opened as a block file, with its settings.
struct OpenedOldWallet {
    explicit OpenedOldWallet(const walletfixture::WalletDescription& wallet)
        : path(wallets.write("old.wlt", wallet)), database(wallet.version)
    {
        bool created = false;
        EXPECT_EQ(file.open(path.c_str(), created, 0, 0), 0u);
        EXPECT_EQ(settings.read(file), 0u);
    }

    // The file as it is on disk.
    std::vector<uint8_t> bytes() const { return bytesOf(path); }

    WalletFixture wallets;
    std::wstring path;
    DBWallet::DBAccess file;
    DBWallet::SettingsRecord settings;
    OldTablesDatabase database;
};
