#pragma once
// What the soak puts in the chat: random messages (commands of every kind,
// with keys from a small pool so that they are often set again, replaced and
// removed) from one seeded engine, and chat lines as the client shows them.
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>

struct Random {
    std::mt19937_64 engine;
    std::uint64_t below(std::uint64_t n) { return engine() % n; }
    bool chance(unsigned percent) { return below(100) < percent; }
    template <typename T, std::size_t N>
    const T& pick(const T (&items)[N]) {
        return items[below(N)];
    }
};

std::u16string randomMessage(Random& r);

// A chat line as the client shows it: well-formed UTF-8 back to UTF-16.
std::u16string utf16(const std::string& text);
