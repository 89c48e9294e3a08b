#pragma once

#include <cstdint>

namespace tessaro::server::demo {

// A small deterministic generator (splitmix64) for the demo data: the same seed gives the same
// sequence on every platform and library, so the demo company is the same everywhere. Not for
// anything secret.
class DemoRandom
{
public:
    explicit DemoRandom(std::uint64_t seed) : m_state(seed) {}

    // A generator of its own for one item (a goods, an SKU ...): items can be generated again in
    // any order and come out the same.
    static DemoRandom forItem(std::uint64_t seed, std::uint64_t item, std::uint64_t stream = 0)
    {
        DemoRandom r(seed ^ (item * 0xD1B54A32D192ED03ull) ^ (stream * 0x8CB92BA72F3D8DD7ull));
        r.next();
        return r;
    }

    std::uint64_t next()
    {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // 0 .. n-1 (n > 0).
    int below(int n) { return int(next() % std::uint64_t(n)); }
    // low .. high, both included.
    int between(int low, int high) { return low + below(high - low + 1); }
    bool percent(int chance) { return below(100) < chance; }

private:
    std::uint64_t m_state;
};

}
