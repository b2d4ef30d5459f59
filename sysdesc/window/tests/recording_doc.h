// A document for the card tests: records the channel counts (9401) and
// counts the descriptors written (9407) that its cards send.
#pragma once

#include "powerpp/powerpp.h"
#include "sysdesc/window/CardHelpers.h"

#include <cstdint>
#include <vector>

class RecordingDoc : public CDocument {
public:
    using CDocument::CDocument;
    BOOLEAN DoCommand(long c, void* d) override {
        if (c == kChannelCountCmd) counts.push_back(static_cast<int>(reinterpret_cast<std::intptr_t>(d)));
        if (c == kDescriptorWrittenCmd) ++written;
        return CDocument::DoCommand(c, d);
    }
    std::vector<int> counts;
    int written = 0;
};
