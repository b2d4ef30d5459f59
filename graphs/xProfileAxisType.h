// The quantity on a profile's horizontal axis: a collectable name with the
// multi-file column code of that quantity (0 "FID", 1 "West-East",
// 2 "South-North", 5 "Distance"), stored as the name, then the code.
#pragma once

#include "powerpp/collect.h"

#include <cstdint>
#include <vector>

class xProfileAxisType : public CStringRWC {
public:
    xProfileAxisType();
    explicit xProfileAxisType(const RWCString& name);
    explicit xProfileAxisType(std::int32_t code);
    xProfileAxisType(const RWCString& name, std::int32_t code);
    xProfileAxisType(const xProfileAxisType& other);
    xProfileAxisType& operator=(const xProfileAxisType& other);

    // The name without surrounding blanks decides the code; an unknown name
    // leaves it as it is.
    void ParseName();
    std::int32_t GetCode() const { return code_; }
    bool HasSameCode(const xProfileAxisType& other) const { return code_ == other.code_; }

    // The four shared types in the order "FID", "South-North", "West-East",
    // "Distance" (made on first use), and the index of a name among them
    // (−1 while the list has not been made).
    static const std::vector<xProfileAxisType*>& GetNames();
    static int IndexOfName(const RWCString& name);

    // A record cut short or otherwise damaged fails the stream.
    void saveGuts(RWFile& f) const override;
    void saveGuts(RWvostream& s) const override;
    void restoreGuts(RWFile& f) override;
    void restoreGuts(RWvistream& s) override;
    RWspace binaryStoreSize() const override;

private:
    std::int32_t code_ = 0;
};
