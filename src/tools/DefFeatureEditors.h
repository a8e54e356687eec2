#pragma once

#include <cstddef>

namespace config {
struct DefEditorTexts;
}

namespace tools {

// The DEF record's feature settings, which the feature panel shows next to its commands:
// the tick divisors, the PWM channels and the MAP operations with their counts. The
// configuration panel builds the rows, reads the record into them and the image from them.
class DefFeatureEditors {
public:
    // Makes the PWM and MAP rows match the counts; returns whether a row was made.
    virtual bool resizeRows(std::size_t pwmChannels, std::size_t mapOperations) = 0;
    // Puts each table's rows in the Tab chain where its scroll box stands, in the order in
    // which they are made.
    virtual void addRowsToTabChain() const = 0;
    // Shows, or reads, the feature fields of the texts; the others are left alone.
    virtual void showSettings(const config::DefEditorTexts& texts) = 0;
    virtual void readSettings(config::DefEditorTexts& texts) const = 0;

protected:
    ~DefFeatureEditors() = default;
};

} // namespace tools
