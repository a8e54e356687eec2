#pragma once

#include <stdexcept>
#include <string>

namespace codec {

// A text that does not convert into a number. It ends the handler that was reading it;
// the window reports it in one place, naming the text.
class ConversionError : public std::runtime_error {
public:
    explicit ConversionError(std::string text);
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

} // namespace codec
