#pragma once
#include <memory>
#include <typeinfo>

namespace tern {

// One immutable attribute value of any type, compared by value so that equal neighbouring runs
// merge. Copies share the value, so copying runs allocates nothing.
class AttributeValue {
public:
    AttributeValue() = default;

    template <typename T>
    static AttributeValue of(T value)
    {
        AttributeValue made;
        made.m_holder = std::make_shared<const Typed<T>>(std::move(value));
        return made;
    }

    // The value when it is of type T, else null.
    template <typename T>
    const T* as() const
    {
        if (!m_holder || m_holder->type() != typeid(T))
            return nullptr;
        return &static_cast<const Typed<T>&>(*m_holder).value;
    }

    bool operator==(const AttributeValue& other) const
    {
        if (m_holder == other.m_holder)
            return true;
        return m_holder && other.m_holder && m_holder->type() == other.m_holder->type() &&
               m_holder->equals(*other.m_holder);
    }

private:
    struct Holder {
        virtual ~Holder() = default;
        virtual const std::type_info& type() const = 0;
        // Called only with a holder of the same type.
        virtual bool equals(const Holder& other) const = 0;
    };

    template <typename T>
    struct Typed final : Holder {
        explicit Typed(T v) : value(std::move(v)) {}
        const std::type_info& type() const override { return typeid(T); }
        bool equals(const Holder& other) const override
        {
            return equalValues(value, static_cast<const Typed&>(other).value);
        }
        T value;
    };

    template <typename T>
    static bool equalValues(const T& a, const T& b)
    {
        return a == b;
    }
    template <typename T>
    static bool equalValues(const std::shared_ptr<T>& a, const std::shared_ptr<T>& b)
    {
        return a == b || (a && b && *a == *b);
    }

    std::shared_ptr<const Holder> m_holder;
};

} // namespace tern
