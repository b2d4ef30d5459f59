/*
 * Checks the process registry, one static table for the whole program, for its order, its single
 * entry per id and its null answer to an unknown id. The table is cleared before and after, so
 * entries do not leak between tests.
 */
#include "shell/project/xProcessRegistry.h"

#include "shell/project/xObject.h"
#include "shell/xPrsCont.h"

#include "testsupport.h"

TEST(ProcessRegistry, KeepsTheOrderOfRegistrationAndOneEntryPerId) {
    xProcessRegistry::Clear();
    auto params = []() -> std::unique_ptr<xPrsCont> { return std::make_unique<xPrsCont>(703); };
    xProcessRegistry::Register({703, "Deconvolution", "Deconvolution/", nullptr, params});
    xProcessRegistry::Register({701, "first", "A/", nullptr, nullptr});
    // The second entry for 701 replaces the first in its place, so three registrations leave the
    // ids 703 and 701.
    xProcessRegistry::Register({701, "ASCII->Binary Conversion", "ASCII->BIN/", nullptr, nullptr});

    std::vector<long> ids;
    for (const xProcessEntry& e : xProcessRegistry::Entries()) ids.push_back(e.id);
    EXPECT_EQ(ids, (std::vector<long>{703, 701}));
    ASSERT_NE(xProcessRegistry::Find(701), nullptr);
    EXPECT_EQ(xProcessRegistry::Find(701)->name, "ASCII->Binary Conversion");
    EXPECT_EQ(xProcessRegistry::Find(702), nullptr);
    // Each call of makeParameters here builds a new container, owned by the caller.
    std::unique_ptr<xPrsCont> c = xProcessRegistry::Find(703)->makeParameters();
    EXPECT_EQ(xPrsCont::GetProcessId(c->GetFlags()), 703);
    xProcessRegistry::Clear();
    EXPECT_TRUE(xProcessRegistry::Entries().empty());
}
