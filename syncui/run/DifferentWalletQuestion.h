#pragma once
#include <QWidget>

#include <string>

// Asks whether another wallet of the same name met at a location is to be merged with the local one.
// No merge is the first answer: it changes nothing. Runs on the main thread.
bool userChoosesToMergeDifferentWallet(QWidget* parent, const std::wstring& walletName, const std::wstring& location);

// The same, asked from the sync thread: the question waits for the main thread's answer.
bool userChoosesToMergeDifferentWalletFromSyncThread(QWidget* parent, const std::wstring& walletName,
                                                     const std::wstring& location);
