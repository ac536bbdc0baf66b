#pragma once
#include "base/testing/ScratchFolder.h"

#include <set>
#include <string>

// Another user of the machine (uid 65534) against a folder that everyone may write to and that is
// not sticky, in which the test's user keeps files. At the chosen steps of the file service's
// temporaries (made, named, put in place, removed) the other user moves every entry of the folder
// aside, but the test's own files, and leaves a link in its place: to a file in a folder of the
// test's user that it may not enter (0700), or to that folder for a folder. The attack has failed
// when that private file and folder are as they were and no file of the test became its link.
//
// Becoming another user takes root, as CI runs; a test that cannot be root says so and stops.
class SharedFolderAttack {
public:
    SharedFolderAttack();
    ~SharedFolderAttack();
    SharedFolderAttack(const SharedFolderAttack&) = delete;
    SharedFolderAttack& operator=(const SharedFolderAttack&) = delete;

    static bool possible();

    // A path in the shared folder.
    std::wstring shared(const char* name) const;
    std::string sharedPath() const;
    // The test's own entries of the shared folder, which the attacker leaves alone.
    void leaveAlone(std::set<std::string> names) { m_leftAlone = std::move(names); }

    // Plants, as the other user, a link under `name` to the private file. False when it could not.
    bool plantLink(const char* name);
    // Renames, as the other user, an entry of the shared folder. False when it could not.
    bool renameEntry(const char* from, const char* to);
    // Strikes at the `step`th step from now on (counted from 1), or at every step (0).
    void strikeAt(int step);
    void stop();
    // The steps seen since strikeAt, and the entries the attacker swapped for links.
    int steps() const { return m_steps; }
    int swaps() const { return m_swaps; }
    // Whether a strike could not become the other user.
    bool failedToStrike() const { return m_failedToStrike; }

    // The private file holds what it held and is the private folder's only entry.
    bool victimIntact() const;
    static bool isLink(const std::wstring& path);

private:
    void strike();
    bool leftAlone(const char* name) const;
    // Runs `act` as the other user in a child process, on the shared folder; its exit code, -1 when
    // the child could not become the other user.
    template <class Act>
    int asOtherUser(Act act);

    ScratchFolder m_scratch;
    std::string m_shared;
    std::string m_private;
    std::string m_secret;
    int m_sharedFd = -1;
    std::set<std::string> m_leftAlone;
    int m_strikeAt = -1;
    int m_steps = 0;
    int m_swaps = 0;
    bool m_failedToStrike = false;
};
