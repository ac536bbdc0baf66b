#pragma once
#include "sync/delegate/SyncDelegate.h"

#include <QWidget>

#include <string>

// Asks whether another wallet of the same name met at a location, or put at the linked wallet's
// path on this computer, is to be merged with the linked wallet. No merge is the first answer: it
// changes nothing. Runs on the main thread.
bool userChoosesToMergeDifferentWallet(QWidget* parent, const std::wstring& walletName, const std::wstring& location,
                                       Sync::DifferentWalletAt where);

// The same, asked from the sync thread: the question waits for the main thread's answer.
bool userChoosesToMergeDifferentWalletFromSyncThread(QWidget* parent, const std::wstring& walletName,
                                                     const std::wstring& location, Sync::DifferentWalletAt where);
