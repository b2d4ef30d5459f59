/*
 * Checks the state flags of xPrsFactory and the commands it sends to its owner. A new factory
 * starts with Run set; SetState adds flags and drops the partners they exclude, while the Notify
 * calls reach the owner through DoCommand with a command number and a data pointer.
 */
#include "core/xPrsFactory.h"

#include "testsupport.h"

#include <vector>

namespace {

constexpr std::int32_t Stop = xPrsFactory::Stop, Pause = xPrsFactory::Pause, StepForward = xPrsFactory::StepForward,
                       StepBack = xPrsFactory::StepBack, RunFlag = xPrsFactory::Run, Repeat = xPrsFactory::Repeat;

// Records each command in order instead of acting on it; the pointers are kept as given, so what
// they point to must outlive the checks.
struct Owner : CBoss {
    std::vector<std::pair<long, void*>> got;
    BOOLEAN DoCommand(long command, void* data) override {
        got.emplace_back(command, data);
        return TRUE;
    }
};

} // namespace

TEST(xPrsFactory, StateFlagsFollowTheExclusionRules) {
    struct Case {
        std::vector<std::int32_t> masks;
        std::int32_t state;
    } cases[] = {
        {{}, RunFlag},
        {{Pause}, Pause},
        {{Pause, RunFlag}, RunFlag},
        {{StepBack, StepForward}, RunFlag | StepForward},
        {{StepForward, StepBack}, RunFlag | StepBack},
        {{0x40}, RunFlag},
        {{0x40 | Stop}, RunFlag | Stop},
        {{Pause | Repeat, Stop}, Pause | Repeat | Stop},
        {{Pause | RunFlag}, Pause | RunFlag},   // one mask with both partners keeps both
    };
    for (const auto& c : cases) {
        xPrsFactory f;
        // Masks are applied one after another: Pause then Run ends as Run, but both in one mask
        // stay.
        for (std::int32_t m : c.masks) f.SetState(m);
        EXPECT_EQ(f.GetState(), c.state);
    }
}

TEST(xPrsFactory, NoticesGoToTheOwnerOnly) {
    xPrsFactory lonely;
    std::int32_t n = 5;
    lonely.NotifyRange(&n);   // nobody to tell
    Owner owner;
    xPrsFactory f(&owner);
    RWCString line = "Line 101";
    f.NotifyRange(&n);
    f.NotifyStep();
    f.NotifyItem(line);
    f.NotifyMessage(line);
    ASSERT_EQ(owner.got.size(), 4u);
    EXPECT_EQ(owner.got[0], std::make_pair(1207L, static_cast<void*>(&n)));
    EXPECT_EQ(owner.got[1], std::make_pair(1205L, static_cast<void*>(nullptr)));
    EXPECT_EQ(owner.got[2].first, 1206);
    EXPECT_EQ(*static_cast<RWCString*>(owner.got[2].second), "Line 101");
    EXPECT_EQ(owner.got[3].first, 1216);

    xPrsFactory copy;
    copy = f;
    // The copy shares the owner but has its own flags, so f must still be running.
    copy.SetState(Pause);
    EXPECT_EQ(copy.GetProcess(), &owner);
    EXPECT_EQ(f.GetState(), RunFlag);
}
