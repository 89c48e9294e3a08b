#pragma once

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace tessaro::detail {

// Growable byte buffer on malloc/realloc. Large blocks grow and shrink by remapping instead
// of copying, so a column can be squeezed to its exact size after a bulk load for free. New
// bytes are not initialised unless asked. The `try` functions report a failed allocation as
// false; the others throw std::bad_alloc like the standard containers.
class RawBuffer
{
public:
    RawBuffer() = default;
    ~RawBuffer() { std::free(m_data); }
    RawBuffer(const RawBuffer &other)
    {
        if (other.m_size) {
            m_data = static_cast<char *>(std::malloc(other.m_size));
            if (!m_data)
                throw std::bad_alloc();
            std::memcpy(m_data, other.m_data, other.m_size);
            m_size = m_capacity = other.m_size;
        }
    }
    RawBuffer(RawBuffer &&other) noexcept { swap(other); }
    RawBuffer &operator=(RawBuffer other) noexcept
    {
        swap(other);
        return *this;
    }
    void swap(RawBuffer &other) noexcept
    {
        std::swap(m_data, other.m_data);
        std::swap(m_size, other.m_size);
        std::swap(m_capacity, other.m_capacity);
    }

    char *data() { return m_data; }
    const char *data() const { return m_data; }
    std::size_t size() const { return m_size; }
    std::size_t capacity() const { return m_capacity; }
    // Size within the capacity; the bytes up to it must have been written.
    void setSize(std::size_t n) { m_size = n; }

    // Capacity of exactly `n` bytes when more is needed.
    bool tryReserve(std::size_t n)
    {
        if (n <= m_capacity)
            return true;
        return reallocTo(n);
    }
    // Room for `extra` more bytes, growing by half again at least.
    bool tryGrow(std::size_t extra)
    {
        const std::size_t need = m_size + extra;
        if (need <= m_capacity)
            return true;
        std::size_t next = m_capacity + m_capacity / 2;
        if (next < need)
            next = need;
        if (next < 64)
            next = 64;
        return reallocTo(next);
    }
    bool tryResize(std::size_t n)
    {
        if (n > m_capacity && !reallocTo(n))
            return false;
        m_size = n;
        return true;
    }
    void resize(std::size_t n)
    {
        if (n > m_capacity && !tryGrow(n - m_size))
            throw std::bad_alloc();
        m_size = n;
    }
    void resizeZeroed(std::size_t n)
    {
        const std::size_t old = m_size;
        resize(n);
        if (n > old)
            std::memset(m_data + old, 0, n - old);
    }
    void append(const void *bytes, std::size_t n)
    {
        if (!tryGrow(n))
            throw std::bad_alloc();
        if (n)
            std::memcpy(m_data + m_size, bytes, n);
        m_size += n;
    }
    // Removes `n` bytes at `pos`.
    void erase(std::size_t pos, std::size_t n)
    {
        std::memmove(m_data + pos, m_data + pos + n, m_size - pos - n);
        m_size -= n;
    }
    // Opens a gap of `n` uninitialised bytes at `pos`.
    char *insertGap(std::size_t pos, std::size_t n)
    {
        if (!tryGrow(n))
            throw std::bad_alloc();
        std::memmove(m_data + pos + n, m_data + pos, m_size - pos);
        m_size += n;
        return m_data + pos;
    }
    // Gives back unused capacity.
    void squeeze()
    {
        if (m_capacity == m_size)
            return;
        if (m_size == 0) {
            clear();
            return;
        }
        reallocTo(m_size);
    }
    void clear()
    {
        std::free(m_data);
        m_data = nullptr;
        m_size = m_capacity = 0;
    }

private:
    bool reallocTo(std::size_t n)
    {
        void *p = std::realloc(m_data, n);
        if (!p)
            return false;
        m_data = static_cast<char *>(p);
        m_capacity = n;
        return true;
    }

    char *m_data = nullptr;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
};

}
