#pragma once

#include <cstddef>
#include <cstring>
#include <new>
#include <utility>

namespace tolvane::test {

/// One object in a block of memory of its own, so that a test can end its life and then overwrite the block as
/// the allocator does when it hands freed memory out again. Every pointer-sized slot of the dead object then
/// holds the address of `trap`: code that still reads a reference member of the dead object reaches the trap
/// (which records the call) instead of failing at random. Touching the dead object is what such a test checks
/// for; the fixed code never does.
template<typename T> class Scribbled {
public:
    template<typename... Args> explicit Scribbled(Args &&...args)
    {
        m_object = new (m_block) T(std::forward<Args>(args)...);
    }
    ~Scribbled()
    {
        if (m_object)
            m_object->~T();
    }
    Scribbled(const Scribbled &) = delete;
    Scribbled &operator=(const Scribbled &) = delete;

    T &operator*() { return *m_object; }
    T *operator->() { return m_object; }
    bool isAlive() const { return m_object != nullptr; }

    /// Destroys the object and fills its memory with the address of `trap`.
    void destroyAndFill(const void *trap)
    {
        m_object->~T();
        m_object = nullptr;
        for (std::size_t offset = 0; offset + sizeof(trap) <= sizeof(m_block); offset += sizeof(trap))
            std::memcpy(m_block + offset, static_cast<const void *>(&trap), sizeof(trap));
    }

private:
    static constexpr std::size_t Slots = (sizeof(T) + sizeof(void *) - 1) / sizeof(void *);
    alignas(T) alignas(void *) std::byte m_block[Slots * sizeof(void *)];
    T *m_object = nullptr;
};

} // namespace tolvane::test
