/*
 * Keeps one sealing for the whole program, built on first use; both functions below work on that
 * same object, so a test's replacement reaches later callers at once.
 */
#include "synclocations/clouddrive/app/TokenSealing.h"

#include "appkit/LocalSecretEncryptor.h"

namespace {

TokenSealing& current()
{
    static TokenSealing sealing{&LocalSecretEncryptor::EncryptTandrelSecret,
                                &LocalSecretEncryptor::DecryptEncryptedTandrelSecret};
    return sealing;
}

} // namespace

const TokenSealing& tokenSealing() { return current(); }

void setTokenSealingForTesting(TokenSealing sealing)
{
    // A sealing without encrypt puts the LocalSecretEncryptor pair back.
    current() = sealing.encrypt ? std::move(sealing)
                                : TokenSealing{&LocalSecretEncryptor::EncryptTandrelSecret,
                                               &LocalSecretEncryptor::DecryptEncryptedTandrelSecret};
}
