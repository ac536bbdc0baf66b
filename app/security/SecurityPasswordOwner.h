#pragma once

// Whose password a password page asks for: the wallet's own or its matching cloud wallet's.
enum class SecurityPasswordOwner { Wallet, CloudWallet };
