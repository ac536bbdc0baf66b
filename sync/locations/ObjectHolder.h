#pragma once
#include <memory>

namespace Sync {

// How core code keeps an object of the application side: shared ownership, and two holders are
// equal when their objects are (by the objects' own ==), or when both hold nothing.
template <class Object>
class ObjectHolder {
public:
    ObjectHolder() = default;
    explicit ObjectHolder(std::shared_ptr<Object> object) : m_object(std::move(object)) {}

    Object* get() const { return m_object.get(); }
    const std::shared_ptr<Object>& shared() const { return m_object; }
    explicit operator bool() const { return m_object != nullptr; }

    friend bool operator==(const ObjectHolder& a, const ObjectHolder& b)
    {
        if (!a.m_object || !b.m_object)
            return !a.m_object && !b.m_object;
        return a.m_object == b.m_object || *a.m_object == *b.m_object;
    }

private:
    std::shared_ptr<Object> m_object;
};

} // namespace Sync
