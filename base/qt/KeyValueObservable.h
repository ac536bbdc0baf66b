#pragma once
#include "base/qt/ObservationToken.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

// What happened to an observed key: a new value; entries inserted into, removed from or
// replaced in a child list at the given indexes (ascending); or one entry moved from a row of one
// list to a row of another list or of the same one.
enum class KeyValueChangeKind { Setting, Insertion, Removal, Replacement, Move };

// A move: the lists are named by their owners' identifiers; toRow is the entry's row once moved.
struct KeyValueMove {
    uint64_t fromParent = 0;
    std::size_t fromRow = 0;
    uint64_t toParent = 0;
    std::size_t toRow = 0;
};

struct KeyValueChange {
    KeyValueChangeKind kind = KeyValueChangeKind::Setting;
    std::vector<std::size_t> indexes;
    bool isPrior = false; // told before the change, to observers that asked for it
    KeyValueMove move;    // for a Move only
};

// Key-value observation for the model objects: the object announces each change of a key with a
// will-change before and a did-change after it, and its observers are told. A key whose value is
// derived from others (keyPathsForValuesAffectingValueForKey) is announced, as a new value,
// whenever one of them changes. Main thread only; observers may add or end observations while
// they are being told.
class KeyValueObservable {
public:
    using Observer =
        std::function<void(KeyValueObservable& object, const std::string& key, const KeyValueChange& change)>;

    KeyValueObservable();
    // Observers belong to an object, never to its copies.
    KeyValueObservable(const KeyValueObservable&);
    KeyValueObservable& operator=(const KeyValueObservable&) { return *this; }
    virtual ~KeyValueObservable();

    // Observes the key until the token ends. With wantsPrior the observer is also told before
    // each change (isPrior set). The key must be one the object announces.
    [[nodiscard]] ObservationToken addObserver(const std::string& key, Observer observer, bool wantsPrior = false);

    void willChangeValueForKey(const std::string& key);
    void didChangeValueForKey(const std::string& key);
    void willChange(KeyValueChangeKind kind, std::vector<std::size_t> indexes, const std::string& key);
    void didChange(KeyValueChangeKind kind, std::vector<std::size_t> indexes, const std::string& key);
    void willMove(const KeyValueMove& move, const std::string& key);
    void didMove(const KeyValueMove& move, const std::string& key);

protected:
    // The keys whose changes also change the given key; none by default.
    virtual std::set<std::string> keyPathsForValuesAffectingValueForKey(const std::string& key) const;
    // Whether the object ever announces the key; any key by default.
    virtual bool announcesKey(const std::string& key) const;

private:
    struct Registration;
    struct Registry;

    std::set<std::string> keysAffecting(const std::string& key) const;
    void tell(const std::string& key, const KeyValueChange& change);

    std::shared_ptr<Registry> m_registry;
};
