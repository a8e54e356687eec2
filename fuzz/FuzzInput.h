#pragma once

// Takes a fuzz input apart into the fields a target needs: numbers of a fixed width, then
// texts that end at a NUL byte, then the bytes that are left. Past the input's end every
// number is 0 and every text empty, so that any input is a whole case.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

namespace fuzz {

class FuzzInput {
public:
    FuzzInput(const std::uint8_t* data, std::size_t size) : rest_(data, size) {}

    // Little-endian, `bytes` wide (at most 8).
    std::uint64_t number(std::size_t bytes) {
        std::uint64_t value = 0;
        for (std::size_t n = 0; n < bytes && !rest_.empty(); ++n) {
            value |= static_cast<std::uint64_t>(rest_[0]) << (8 * n);
            rest_ = rest_.subspan(1);
        }
        return value;
    }
    std::uint8_t byte() { return static_cast<std::uint8_t>(number(1)); }
    bool flag() { return (byte() & 1) != 0; }

    // Up to the next NUL byte, which is dropped.
    std::string_view text() {
        const auto* begin = reinterpret_cast<const char*>(rest_.data());
        std::size_t length = 0;
        while (length < rest_.size() && rest_[length] != 0)
            ++length;
        const std::string_view text(begin, length);
        rest_ = rest_.subspan(std::min(length + 1, rest_.size()));
        return text;
    }

    // At most count bytes.
    std::span<const std::uint8_t> bytes(std::size_t count) {
        const auto taken = rest_.first(std::min(count, rest_.size()));
        rest_ = rest_.subspan(taken.size());
        return taken;
    }
    std::span<const std::uint8_t> rest() { return bytes(rest_.size()); }
    bool empty() const { return rest_.empty(); }

private:
    std::span<const std::uint8_t> rest_;
};

inline void Require(bool condition) {
    if (!condition)
        std::abort();
}

} // namespace fuzz
