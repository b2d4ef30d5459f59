// xSelectFlag: the selected state of an item, a 16-bit value behind two
// virtual operations, so that items that must tell others of a change
// (selectable items, check models) replace the setter.
#pragma once

#include <cstdint>

class xSelectFlag {
public:
    xSelectFlag() = default;
    xSelectFlag(const xSelectFlag&) = default;
    xSelectFlag& operator=(const xSelectFlag&) = default;
    virtual ~xSelectFlag() = default;

    virtual void SetSelected(std::int16_t state) { selected_ = state; }
    virtual std::int16_t IsSelected() const { return selected_; }

protected:
    std::int16_t selected_ = 0;
};
