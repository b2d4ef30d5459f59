// xSurveyInfoRecord: what the survey information database keeps for the
// survey or one of its lines: a description text, the path of the data
// file, a selection flag and the record type (1 survey, 2 line).
#pragma once

#include "rw/collect.h"
#include "rw/cstring.h"

#include <cstdint>

class xSurveyInfoRecord : public RWCollectable {
public:
    enum { Survey = 1, Line = 2 };

    xSurveyInfoRecord() = default;
    xSurveyInfoRecord(const RWCString& text, const RWCString& dataPath, std::int32_t type, std::int16_t flag)
        : text_(text), path_(dataPath), flag_(flag), type_(type) {}

    const RWCString& GetText() const { return text_; }
    const RWCString& GetDataPath() const { return path_; }
    std::int32_t GetType() const { return type_; }
    std::int16_t GetCheckFlag() const { return flag_; }
    void SetText(const RWCString& t) { text_ = t; }
    void SetDataPath(const RWCString& p) { path_ = p; }
    void SetType(std::int32_t t) { type_ = t; }
    void SetCheckFlag(std::int16_t f) { flag_ = f; }

    // Stored form: text, data path (each a 32-bit length and the bytes),
    // int16 flag, two int32 zeros, int32 type.
    using RWCollectable::restoreGuts;
    using RWCollectable::saveGuts;
    RWspace binaryStoreSize() const override { return text_.binaryStoreSize() + path_.binaryStoreSize() + 14; }
    void saveGuts(RWFile& f) const override;
    void restoreGuts(RWFile& f) override;

private:
    RWCString text_;
    RWCString path_;
    std::int16_t flag_ = 0;
    std::int32_t reserved1_ = 0;
    std::int32_t reserved2_ = 0;
    std::int32_t type_ = 0;
};
