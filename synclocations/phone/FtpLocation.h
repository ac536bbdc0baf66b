#pragma once

// Makes the sync engine's folder locations with an "ftp:" address sync through FtpWalletView, and the
// run release the FTP connections at its start and end. Once at start-up.
void installFtpLocation();
