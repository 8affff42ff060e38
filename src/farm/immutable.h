#pragma once

#include <memory>
#include <utility>

namespace tolvane::farm {

/// A container that nobody changes once built, shared by every state that holds it. Copying a state copies
/// a pointer, and a screen can tell an unchanged list by identity (`isSameAs`) without comparing items.
template<typename Container>
class Immutable {
public:
    /// The empty container (one shared instance per type).
    Immutable() : m_value(empty()) {}
    explicit Immutable(Container value) : m_value(std::make_shared<const Container>(std::move(value))) {}

    const Container &operator*() const { return *m_value; }
    const Container *operator->() const { return m_value.get(); }
    const Container &get() const { return *m_value; }

    /// The same built container, not merely equal contents.
    bool isSameAs(const Immutable &other) const { return m_value == other.m_value; }

    friend bool operator==(const Immutable &a, const Immutable &b)
    {
        return a.m_value == b.m_value || *a.m_value == *b.m_value;
    }

private:
    static const std::shared_ptr<const Container> &empty()
    {
        static const std::shared_ptr<const Container> instance = std::make_shared<const Container>();
        return instance;
    }

    std::shared_ptr<const Container> m_value;
};

} // namespace tolvane::farm
