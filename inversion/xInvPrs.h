// The Inverter process (706), an Anomaly Picker with its own container,
// whose record is the inversion's (the common part alone). The inversion is
// not built yet: running it opens a window that says so, and the project's
// anomaly list file is neither read nor written.
#pragma once

#include "anomaly/xAnmPicker.h"

class xInvCont : public xAPCont {
public:
    explicit xInvCont(std::int32_t id = 706);
    void WriteRecord() override { xPrsCont::WriteRecord(); }
    void ReadRecord() override { xPrsCont::ReadRecord(); }
    std::int32_t GetRecordSize() override { return xPrsCont::GetRecordSize(); }
};

class xInvPrs : public xAnmPicker {
public:
    explicit xInvPrs(CApplication* app, long id = 706);
    ~xInvPrs() override;
    bool Initialize() override { return true; }
    void Execute(int flag) override;

protected:
    RWCString StubTitle() const override { return "Inverter"; }
    RWCString StubWhere() const override { return "xInvPrs::Execute"; }

private:
    bool descriptorOpen_ = false;
};
