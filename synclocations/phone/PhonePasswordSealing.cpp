#include "synclocations/phone/PhonePasswordSealing.h"

#include <utility>

namespace {

SecretSealing& current()
{
    static SecretSealing sealing;
    return sealing;
}

} // namespace

const SecretSealing& phonePasswordSealing() { return current(); }

void setPhonePasswordSealing(SecretSealing sealing) { current() = std::move(sealing); }
