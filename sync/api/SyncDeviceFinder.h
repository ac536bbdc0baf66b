#pragma once

// The process's one finder of the phones and tablets that offer their wallets for sync: the shell
// makes it at launch and hands it to the sync windows, which hand it to every run; the phone
// locations find their device through it.
class SyncDeviceFinder {
public:
    virtual ~SyncDeviceFinder() = default;
};
