/*
 * Tests the encryption of per-account secrets against the keyring itself and against OpenSSL. Each
 * test takes fresh account names from the fixture, either letting LocalSecretEncryptor make the
 * key or planting key text through Keychain, and then checks the outcome with secretToolLookup or
 * the openssl helper. The fixture records the names it hands out and TearDown removes their items,
 * so a test that writes a key must get its name from account() or accountWithKeyText(). Without a
 * keyring, SetUp skips the test.
 */
#include "KeyringTestSupport.h"

#include "appkit/KestrinError.h"
#include "appkit/Keychain.h"
#include "appkit/LocalSecretEncryptor.h"

#include <openssl/evp.h>

#include <QUuid>

namespace {

const QString kService = LocalSecretEncryptor::TandrelKeysService;

// A fresh account per test, so the tests share the keyring without meeting.
QString newAccount() { return "account-" + QUuid::createUuid().toString(QUuid::WithoutBraces); }

// Base64 with a closing newline, the form in which the first test finds a stored key: 32 bytes
// give 44 characters and the newline, 45 in all.
QByteArray base64Line(const QByteArray& bytes) { return bytes.toBase64() + '\n'; }

// AES-256-CBC with a zero IV through OpenSSL, the independent oracle.
QByteArray openssl(bool encrypt, const QByteArray& key, const QByteArray& input, bool padding = true)
{
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    // The IV can stay zero because the first plaintext block is random, and CBC carries that
    // difference into the blocks after it.
    const unsigned char iv[16] = {};
    EVP_CipherInit_ex(context, EVP_aes_256_cbc(), nullptr, reinterpret_cast<const unsigned char*>(key.constData()), iv,
                      encrypt ? 1 : 0);
    // With padding off, the input must be a multiple of 16 bytes, or the final step fails.
    EVP_CIPHER_CTX_set_padding(context, padding ? 1 : 0);
    // Padding adds up to one block of 16 bytes, so 32 spare bytes leave room for both steps.
    QByteArray output(input.size() + 32, '\0');
    int length = 0;
    int last = 0;
    EVP_CipherUpdate(context, reinterpret_cast<unsigned char*>(output.data()), &length,
                     reinterpret_cast<const unsigned char*>(input.constData()), int(input.size()));
    // The final step writes behind the bytes of the update. When decrypting, it also checks the
    // padding and fails on a wrong one.
    const bool finished = EVP_CipherFinal_ex(context, reinterpret_cast<unsigned char*>(output.data()) + length, &last);
    EVP_CIPHER_CTX_free(context);
    return finished ? output.left(length + last) : QByteArray();
}

class SyncKeyStoreTest : public ::testing::Test {
protected:
    void SetUp() override { SKIP_WITHOUT_KEYRING(); }
    void TearDown() override
    {
        // Runs after a skipped SetUp too, with the list still empty. Tests that never stored a key
        // pass through here as well, so the result is ignored.
        for (const QString& account : accounts)
            Keychain::remove({kService, account, QString()});
    }
    QString account()
    {
        // Recorded before use, so the item is removed even when the test stops halfway.
        accounts << newAccount();
        return accounts.last();
    }
    // An account whose key item already holds this text.
    QString accountWithKeyText(const QByteArray& keyText)
    {
        const QString name = account();
        // EXPECT and not ASSERT, because a googletest ASSERT can only return from a void function.
        EXPECT_TRUE(Keychain::add({kService, name, QString()}, keyText, "test key").ok());
        return name;
    }
    QStringList accounts;
};

TEST_F(SyncKeyStoreTest, TheFirstEncryptionMakesTheAccountsKeyAndLaterOnesReuseIt)
{
    const QString name = account();
    EXPECT_TRUE(secretToolLookup(kService, name).isEmpty());
    ErrorObject error;
    const QString first = LocalSecretEncryptor::EncryptTandrelSecret("tok", name, &error);
    ASSERT_FALSE(first.isNull()) << error.localizedDescription().toStdString();
    const QByteArray key = secretToolLookup(kService, name);
    EXPECT_EQ(key.size(), 45);
    EXPECT_TRUE(key.endsWith('\n'));
    EXPECT_EQ(QByteArray::fromBase64(key.trimmed()).size(), 32);

    const QString second = LocalSecretEncryptor::EncryptTandrelSecret("tok", name, &error);
    EXPECT_EQ(secretToolLookup(kService, name), key);
    // The same secret under the same key still differs, through the random first block.
    EXPECT_NE(first, second);
    EXPECT_EQ(LocalSecretEncryptor::DecryptEncryptedTandrelSecret(first, name, &error), "tok");
    EXPECT_EQ(LocalSecretEncryptor::DecryptEncryptedTandrelSecret(second, name, &error), "tok");

    // OpenSSL reads our ciphertext as a random block followed by the secret.
    const QByteArray plain =
        openssl(false, QByteArray::fromBase64(key.trimmed()), QByteArray::fromBase64(first.toLatin1()));
    // 16 random bytes and the 3 of "tok"; padding had filled them up to 32.
    ASSERT_EQ(plain.size(), 19);
    EXPECT_EQ(plain.mid(16), "tok");
}

TEST_F(SyncKeyStoreTest, AnEmptySecretTakesTwoBlocksAndComesBackEmpty)
{
    const QString name = account();
    ErrorObject error;
    const QString encrypted = LocalSecretEncryptor::EncryptTandrelSecret("", name, &error);
    // 16 random bytes and a full block of padding make 32 bytes, hence 44 characters and a
    // newline.
    EXPECT_EQ(encrypted.size(), 45);
    EXPECT_TRUE(encrypted.endsWith('\n'));
    EXPECT_EQ(QByteArray::fromBase64(encrypted.toLatin1()).size(), 32);
    const QString decrypted = LocalSecretEncryptor::DecryptEncryptedTandrelSecret(encrypted, name, &error);
    // Null means failure, so an empty secret must come back empty but not null.
    EXPECT_FALSE(decrypted.isNull());
    EXPECT_EQ(decrypted, "");
}

TEST_F(SyncKeyStoreTest, AnotherAccountsKeyFailsOnThePadding)
{
    // Fixed keys make the outcome repeatable: with random ones, a wrong key would now and then
    // produce valid padding by chance.
    const QByteArray keyA(32, '\x01');
    const QByteArray keyB(32, '\x02');
    const QString accountA = accountWithKeyText(base64Line(keyA));
    const QString accountB = accountWithKeyText(base64Line(keyB));
    // Sixteen zero bytes stand where the random block goes; decryption drops them whatever they
    // hold.
    const QByteArray cipher = openssl(true, keyA, QByteArray(16, '\0') + "tok");
    const QString encrypted = QString::fromLatin1(base64Line(cipher));

    ErrorObject error;
    EXPECT_EQ(LocalSecretEncryptor::DecryptEncryptedTandrelSecret(encrypted, accountA, &error), "tok");
    EXPECT_TRUE(LocalSecretEncryptor::DecryptEncryptedTandrelSecret(encrypted, accountB, &error).isNull());
    EXPECT_EQ(error.domain(), KestrinError::errorDomain);
    EXPECT_EQ(error.code(), 7);
}

TEST_F(SyncKeyStoreTest, BrokenKeysAndCiphertextsAreRefused)
{
    const QString goodAccount = accountWithKeyText(base64Line(QByteArray(32, '\x05')));
    struct Case {
        const char* what;
        QByteArray keyText; // empty: the good account's
        QString encrypted;
        int code;
    };
    // Keys that do not decode to 32 bytes give 4, ciphertexts that are not whole blocks give 7,
    // and an empty one gives 6. The ciphertext beside the bad keys is two whole blocks, so its
    // length cannot be the cause.
    const Case cases[] = {
        {"a key of 16 bytes", base64Line(QByteArray(16, '\x07')), QString::fromLatin1(base64Line(QByteArray(32, 'x'))),
         4},
        {"a key of 40 bytes", base64Line(QByteArray(40, '\x07')), QString::fromLatin1(base64Line(QByteArray(32, 'x'))),
         4},
        {"a ciphertext of 20 bytes", {}, QString::fromLatin1(base64Line(QByteArray(20, 'x'))), 7},
        {"a ciphertext of 15 bytes", {}, QString::fromLatin1(base64Line(QByteArray(15, 'x'))), 7},
        {"no ciphertext", {}, QString(""), 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString name = c.keyText.isEmpty() ? goodAccount : accountWithKeyText(c.keyText);
        ErrorObject error;
        EXPECT_TRUE(LocalSecretEncryptor::DecryptEncryptedTandrelSecret(c.encrypted, name, &error).isNull());
        EXPECT_EQ(error.domain(), KestrinError::errorDomain);
        EXPECT_EQ(error.code(), c.code);
    }
    ErrorObject error;
    // Encryption also refuses a stored key of the wrong size and does not make a new one in its
    // place.
    const QString shortKey = accountWithKeyText(base64Line(QByteArray(16, '\x07')));
    EXPECT_TRUE(LocalSecretEncryptor::EncryptTandrelSecret("tok", shortKey, &error).isNull());
    EXPECT_EQ(error.code(), 4);
}

TEST_F(SyncKeyStoreTest, AOneBlockCiphertextGivesAnEmptySecret)
{
    const QByteArray key(32, '\x09');
    const QString name = accountWithKeyText(base64Line(key));
    // Ten bytes and their padding: shorter than the random block.
    const QString encrypted = QString::fromLatin1(base64Line(openssl(true, key, QByteArray(10, 'r'))));
    ErrorObject error;
    EXPECT_EQ(LocalSecretEncryptor::DecryptEncryptedTandrelSecret(encrypted, name, &error), "");
    // In Qt a null string equals "" too, so the untouched error code is what tells this result
    // from a failure.
    EXPECT_EQ(error.code(), 0);
}

} // namespace
