/*
 * Keeps an object's observers in a registry and calls them synchronously for each announced
 * change. addObserver works out once which keys the observed one depends on; tell then compares
 * the announced key with the observed key and with that set. The will and did methods only build
 * the change and pass it to tell, with isPrior set or not. Tokens hold weak pointers, so they do
 * not keep the registry alive.
 */
#include "base/qt/KeyValueObservable.h"

#include <QtGlobal>

#include <algorithm>

struct KeyValueObservable::Registration {
    std::string key;
    std::set<std::string> affectedBy; // the key's sources, all levels down
    Observer observer;
    bool wantsPrior = false;
    bool active = true;
};

struct KeyValueObservable::Registry {
    std::vector<std::shared_ptr<Registration>> registrations;
};

KeyValueObservable::KeyValueObservable() : m_registry(std::make_shared<Registry>()) {}

// The copy starts with an empty registry of its own; sharing the pointer would let its changes
// reach the original's observers.
KeyValueObservable::KeyValueObservable(const KeyValueObservable&) : m_registry(std::make_shared<Registry>()) {}

KeyValueObservable::~KeyValueObservable()
{
    // A tell that is still walking its snapshot keeps the registrations alive; the cleared flag
    // stops it from calling more of them.
    for (auto& registration : m_registry->registrations)
        registration->active = false;
}

std::set<std::string> KeyValueObservable::keyPathsForValuesAffectingValueForKey(const std::string&) const { return {}; }

std::set<std::string> KeyValueObservable::keysAffecting(const std::string& key) const
{
    std::set<std::string> found;
    std::vector<std::string> pending{key};
    // Walks the dependencies with a list of keys still to visit. A key is queued only when first
    // found, so cycles end: if a depends on b, and b on c and a, the result for a is b and c.
    while (!pending.empty()) {
        const std::string next = std::move(pending.back());
        pending.pop_back();
        for (const auto& source : keyPathsForValuesAffectingValueForKey(next)) {
            if (source != key && found.insert(source).second)
                pending.push_back(source);
        }
    }
    return found;
}

bool KeyValueObservable::announcesKey(const std::string&) const { return true; }

ObservationToken KeyValueObservable::addObserver(const std::string& key, Observer observer, bool wantsPrior)
{
    // An observer of a key nobody announces would wait forever without a sign.
    Q_ASSERT_X(announcesKey(key), "KeyValueObservable::addObserver", key.c_str());
    auto registration = std::make_shared<Registration>();
    registration->key = key;
    // Fixed at registration: dependencies that change later are not noticed by this observation.
    registration->affectedBy = keysAffecting(key);
    registration->observer = std::move(observer);
    registration->wantsPrior = wantsPrior;
    m_registry->registrations.push_back(registration);

    std::weak_ptr<Registry> registry = m_registry;
    std::weak_ptr<Registration> weakRegistration = registration;
    return ObservationToken([registry, weakRegistration] {
        auto registrationAlive = weakRegistration.lock();
        if (!registrationAlive)
            return;
        // Erasing alone would not be enough, since a running tell may hold this registration in
        // its snapshot.
        registrationAlive->active = false;
        if (auto registryAlive = registry.lock())
            std::erase(registryAlive->registrations, registrationAlive);
    });
}

void KeyValueObservable::tell(const std::string& key, const KeyValueChange& change)
{
    // A snapshot, so observers may add or end observations while being told.
    const auto snapshot = m_registry->registrations;
    for (const auto& registration : snapshot) {
        if (!registration->active || (change.isPrior && !registration->wantsPrior))
            continue;
        if (registration->key == key) {
            registration->observer(*this, registration->key, change);
        } else if (registration->affectedBy.contains(key)) {
            // Indexes or rows describe the source key's list and mean nothing for the derived key,
            // so its observer gets a plain Setting without them.
            KeyValueChange derived;
            derived.isPrior = change.isPrior;
            registration->observer(*this, registration->key, derived);
        }
    }
}

void KeyValueObservable::willChangeValueForKey(const std::string& key)
{
    tell(key, KeyValueChange{KeyValueChangeKind::Setting, {}, true, {}});
}

void KeyValueObservable::didChangeValueForKey(const std::string& key)
{
    tell(key, KeyValueChange{KeyValueChangeKind::Setting, {}, false, {}});
}

void KeyValueObservable::willChange(KeyValueChangeKind kind, std::vector<std::size_t> indexes, const std::string& key)
{
    // Callers may give indexes in any order: 5, 1, 3 reaches the observers as 1, 3, 5, and
    // didChange sorts the same way.
    std::sort(indexes.begin(), indexes.end());
    tell(key, KeyValueChange{kind, std::move(indexes), true, {}});
}

void KeyValueObservable::didChange(KeyValueChangeKind kind, std::vector<std::size_t> indexes, const std::string& key)
{
    std::sort(indexes.begin(), indexes.end());
    tell(key, KeyValueChange{kind, std::move(indexes), false, {}});
}

void KeyValueObservable::willMove(const KeyValueMove& move, const std::string& key)
{
    tell(key, KeyValueChange{KeyValueChangeKind::Move, {}, true, move});
}

void KeyValueObservable::didMove(const KeyValueMove& move, const std::string& key)
{
    tell(key, KeyValueChange{KeyValueChangeKind::Move, {}, false, move});
}
