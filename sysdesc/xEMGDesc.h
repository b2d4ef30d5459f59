// Transmitter and receiver geometry of one component: what kind of source
// and sensor each is (magnetic dipole, large wire loop or electric bipole),
// whether it moves with the survey, its component on each axis, its
// position in metres in the survey frame (x along the flight direction),
// and the transmitter's primary field at a point.
#pragma once

#include "numeric/FloatArray.h"
#include "numeric/FloatMatrix.h"
#include "numeric/xWorldPoint.h"
#include "rw/collect.h"
#include "rw/cstring.h"
#include "rw/ordcltn.h"

#include <cstdint>
#include <iosfwd>
#include <memory>

class xEMSensorType : public RWCollectable {
public:
    xEMSensorType();
    // Copies the motion, the kind and the position, and the components of
    // the axes x, y and z.
    xEMSensorType(const xEMSensorType& o);
    xEMSensorType& operator=(const xEMSensorType& o);
    ~xEMSensorType() override;

    bool IsFixed() const { return motion_ == "fixed"; }
    bool IsMoving() const { return motion_ == "moving"; }
    bool IsDipole() const { return kind_ == "dipole"; }
    bool IsElBipole() const { return kind_ == "el. bipole"; }
    bool IsLargeLoop() const { return kind_ == "large loop"; }
    void SetMoving() { motion_ = "moving"; }
    void SetFixed() { motion_ = "fixed"; }
    void SetMotion(const RWCString& word) { motion_ = word; }
    // Stores the word; a known kind also removes every component.
    void SetKind(const RWCString& word);
    void SetKindDipole();
    void SetKindElBipole();
    void SetKindLargeLoop();
    RWCString& GetMotion() { return motion_; }
    const RWCString& GetMotion() const { return motion_; }
    RWCString& GetKind() { return kind_; }
    const RWCString& GetKind() const { return kind_; }

    // Axis 1..4 (x, y, z, and t for the undefined component).
    void AddComponent(std::int32_t axis);
    void AddDipoleComponent(std::int32_t axis);
    // A square of the given side centred on the sensor, normal to the axis.
    void AddLoopComponent(std::int32_t axis, float side);
    bool HasComponent(std::int32_t axis) const { return components_[axis - 1] != nullptr; }
    void RemoveComponent(std::int32_t axis) { components_[axis - 1].reset(); }
    void RemoveAllComponents();
    // Removes the components of the axes 1..3 other than the given one.
    void KeepOnlyComponent(std::int32_t axis);
    void SetDipoleComponent(std::int32_t axis, float x, float y, float z);
    void SetBipoleComponent(std::int32_t axis, const FloatMatrix& m);
    void SetLoopComponent(std::int32_t axis, const FloatMatrix& m);
    bool GetDipoleComponent(std::int32_t axis, float& x, float& y, float& z) const;
    bool GetBipoleComponent(std::int32_t axis, FloatMatrix& out) const;
    bool GetLoopComponent(std::int32_t axis, FloatMatrix& out) const;
    // The axis's matrix itself (not a copy), null when none.
    FloatMatrix* GetLoop(std::int32_t axis) { return components_[axis - 1].get(); }
    const FloatMatrix* GetLoop(std::int32_t axis) const { return components_[axis - 1].get(); }
    void SetPosition(float x, float y, float z) { position_ = xWorldPoint(x, y, z); }
    void SetPosition(const xWorldPoint& p) { position_ = p; }
    void SetX(float v) { position_ = xWorldPoint(v, position_.GetY(), position_.GetZ()); }
    void SetY(float v) { position_ = xWorldPoint(position_.GetX(), v, position_.GetZ()); }
    void SetZ(float v) { position_ = xWorldPoint(position_.GetX(), position_.GetY(), v); }
    const xWorldPoint& GetStoredPosition() const { return position_; }
    // The stored position; for a fixed large loop with a z loop the mean of
    // the loop's corners.
    xWorldPoint GetPosition() const;
    // Area of the z loop of a large loop (the shoelace area of the corners'
    // x and y); 0 for any other axis or kind. Computed from the corners on
    // every call, so it follows every change of the loop.
    float GetLoopArea(std::int32_t axis) const;

    // The sensor block of the .DSC geometry section.
    friend std::ostream& operator<<(std::ostream& os, const xEMSensorType& s);
    friend std::istream& operator>>(std::istream& is, xEMSensorType& s);

private:
    friend class xEMGDesc;
    bool ValidAxis(std::int32_t axis) const { return axis >= 1 && axis <= 4; }

    std::unique_ptr<FloatMatrix> components_[4];
    RWCString motion_{"fixed"};
    RWCString kind_{"dipole"};
    xWorldPoint position_;
};

class xEMGDesc : public RWCollectable {
public:
    xEMGDesc();
    xEMGDesc(const xEMGDesc& o);
    xEMGDesc& operator=(const xEMGDesc& o);
    ~xEMGDesc() override;

    xEMSensorType& GetTransmitter() { return tx_; }
    const xEMSensorType& GetTransmitter() const { return tx_; }
    xEMSensorType& GetReceiver() { return rx_; }
    const xEMSensorType& GetReceiver() const { return rx_; }
    const RWOrdered& GetMotionChoices() const { return motionChoices_; }
    const RWOrdered& GetKindChoices() const { return kindChoices_; }

    void SetVersion(std::int32_t v) { version_ = v; }
    std::int32_t GetVersion() const { return version_; }

    float HorizontalSeparation() const;
    float VerticalSeparation() const;
    const xWorldPoint& GetTxPosition() const { return tx_.GetStoredPosition(); }
    const xWorldPoint& GetRxPosition() const { return rx_.GetStoredPosition(); }
    // Receiver offset by the version's rule: below 8 the receiver's stored
    // coordinate, 8 transmitter minus receiver, above 8 receiver minus
    // transmitter.
    float RxOffsetX() const;
    float RxOffsetY() const;
    float RxOffsetZ() const;
    // Aligns both sensors with the axes of a component.
    void SetComponentAxes(std::int32_t componentId);
    // The transmitter's axis (the last of x, y, z that holds a component, 3
    // when none); a note when not exactly one axis holds one.
    std::int32_t GetTxComponent() const;

    // The transmitter's primary field for unit current at (x, y, z)
    // relative to the transmitter, into out from its first index.
    bool PrimaryField(std::int32_t txAxis, float x, float y, float z, FloatArray& out) const;
    bool LoopField(std::int32_t txAxis, float x, float y, float z, FloatArray& out) const;
    bool DipoleField(std::int32_t txAxis, float x, float y, float z, FloatArray& out) const;

    // The geometry section of the .DSC file. Reading a section of version 8
    // or lower converts the receiver position and sets the version to 9.
    friend std::ostream& operator<<(std::ostream& os, const xEMGDesc& g);
    friend std::istream& operator>>(std::istream& is, xEMGDesc& g);

private:
    float offset(float tx, float rx) const;

    xEMSensorType tx_;
    xEMSensorType rx_;
    RWOrdered motionChoices_;
    RWOrdered kindChoices_;
    std::int32_t version_ = 9;
};
