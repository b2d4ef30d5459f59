// xMParams: the stored snapshot of a fitted model that an anomaly keeps in
// its model list: name, limit type (0 resistive, 1 inductive), status, fit
// window, error of fit, the flat parameter vector, the type code of every
// body and every body's own error of fit. A collectable, class id 201.
//
// Stored form on an RWFile: the name (uint32 length, characters), int32
// limit type, status, first and last fit sample, reserved; float32 error
// of fit; the parameters as a stored FloatArray (tag 1765); the body types
// (int32 count, each a stored RWCollectableInt); the body errors (the same
// with RWCollectableFloat). Anomaly list files of version 3.3 hold no body
// errors: each body then gets -32767.
#pragma once

#include "numeric/FloatArray.h"
#include "rw/collect.h"
#include "rw/cstring.h"
#include "rw/ordcltn.h"

#include <cstdint>
#include <iosfwd>

class xMParams : public RWCollectable {
    RWDECLARE_COLLECTABLE(xMParams)
public:
    static constexpr RWClassID kClassId = 201;
    static constexpr float kNoError = -32767.0f;

    xMParams();
    xMParams(const xMParams& other);
    xMParams& operator=(const xMParams& other);
    ~xMParams() override;

    bool IsSameParameters(const xMParams& other) const;
    RWCString GetName() const { return name; }
    // Appends a body: its type code and its own error of fit.
    void AddBody(std::int32_t code, float error);
    std::size_t GetNumberOfBodies() const { return bodyTypes_.entries(); }
    std::int32_t GetBodyType(std::size_t i) const;
    float GetBodyError(std::size_t i) const;

    // Appends an xWorldPointRWC (X, Y, 0) per body that is not a background
    // (108, 114, 115); false when there is no body. A background holds the
    // values the vector has left over after the other bodies, shared among
    // the backgrounds (two per component of the anomaly).
    bool ListBodyPositions(RWOrdered& list) const;

    RWspace binaryStoreSize() const override;
    void saveGuts(RWFile& f) const override;
    // Restores as a file of the current version.
    void restoreGuts(RWFile& f) override { Restore(f, 4.0f); }
    // The stored form of a list file of the given version; false (the file
    // marked failed) on damage.
    bool Restore(RWFile& f, float fileVersion);
    using RWCollectable::restoreGuts;
    using RWCollectable::saveGuts;
    // Posts "xMParams::Write(ostream& theStream) not implemented.".
    void Write(std::ostream& os) const;

    RWCString name;
    std::int32_t limitType = 0;
    std::int32_t status = 0;
    std::int32_t fitFirst = 0;
    std::int32_t fitLast = 0;
    std::int32_t reserved = 0;
    float errorOfFit = 0.0f;
    FloatArray parameters{0, -1};

private:
    void CopyLists(const xMParams& other);
    void ClearLists();
    RWOrdered bodyTypes_;
    RWOrdered bodyErrors_;
};

// The number of parameters of a body type (101 9, 102 10, 103 9, 104 10,
// 105 10, 108 2, 109 9, 110..113 9, 116 12, 117 12, 118 10, 119 10); 0 for
// any other code. Silent: the model's own query reports unknown codes.
std::int32_t BodyParamCount(std::int32_t code);
// Whether the code is a background body (108, 114, 115).
bool IsBackgroundBody(std::int32_t code);
