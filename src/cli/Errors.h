#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace cli {

// A command that cannot be carried out as given: exit status 2, nothing sent.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A board call failed: exit status 1, with the result line's text.
class BoardFailure : public std::runtime_error {
public:
    explicit BoardFailure(std::uint32_t code, std::string detail = {})
        : std::runtime_error(std::move(detail)), code(code) {}
    std::uint32_t code;
};

inline constexpr int ExitSuccess = 0;
inline constexpr int ExitBoardFailure = 1;
inline constexpr int ExitUsage = 2;

} // namespace cli
