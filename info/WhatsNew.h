#pragma once
#include <QString>

class InfoServices;

// Whether the What's New notice is due, by the build number and the digest of the notes stored the
// last time, and the record of a view.
class WhatsNew {
public:
    // Due: the build is not the stored one and the notes differ from the ones last viewed. Stores
    // the build number when the notes are the viewed ones.
    static bool showNotification(InfoServices& services);
    // The name of the notification viewedWhatsNewFile posts.
    static QString didShowWhatsNew();
    // Stores the notes' digest (when it changed) and posts didShowWhatsNew; nothing of either
    // when the notes cannot be read.
    static void viewedWhatsNewFile(InfoServices& services);
};
