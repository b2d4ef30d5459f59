// The Inverter process (706), an Anomaly Picker with its own container.
// The inversion is not built yet: running it opens a window that says so.
#pragma once

#include "anomaly/xAnmPicker.h"

class xInvCont : public xAPCont {
public:
    explicit xInvCont(std::int32_t id = 706);
};

class xInvPrs : public xAnmPicker {
public:
    explicit xInvPrs(CApplication* app, long id = 706);
    ~xInvPrs() override;

protected:
    RWCString StubTitle() const override { return "Inverter"; }
    RWCString StubWhere() const override { return "xInvPrs::Execute"; }

private:
    bool descriptorOpen_ = false;
};
