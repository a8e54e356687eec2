/*
 * Stops updates of each box's content on construction and restores the recorded state on
 * destruction, so an inner freeze leaves an outer one in force.
 */
#include "EditorKit.h"

namespace tools {

RedrawFreeze::RedrawFreeze(std::initializer_list<QScrollArea*> boxes) {
    for (QScrollArea* box : boxes) {
        QWidget* content = box->widget();
        held_.push_back({content, content->updatesEnabled()});
        content->setUpdatesEnabled(false);
    }
}

RedrawFreeze::~RedrawFreeze() {
    for (const auto& [content, wasEnabled] : held_)
        content->setUpdatesEnabled(wasEnabled);
}

} // namespace tools
