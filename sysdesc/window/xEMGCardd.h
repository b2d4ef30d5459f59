// The "System Geometry" card of the System Description window: the
// transmitter and the receiver of one component's geometry drawn as two
// icons in a vertical section (x, z) or a horizontal plan (x, y), one metre
// to the pixel with the transmitter always at the card's centre. The card
// chooses each sensor's motion and kind, edits the transmitter position,
// the receiver offset, loop corners and bipole end points, and shows the
// receiver offset and the position under the mouse. It edits the geometry
// in place and marks the document changed; the component selector chooses
// the component whose geometry the document hands it.
#pragma once

#include "ui/xCard.h"

#include <cstdint>

class CDrawingContext;
class CText;
class NButton;
class xComponentSelector;
class xEMGDesc;
class xEMSensorType;
class xTRClasf;

// A sensor drawn as a 50 x 50 square centred on its drawing point: a light
// grey frame on white and an inner drawing in the sensor's colour that
// shows its kind. A double click edits the sensor's points where its kind
// has them (the card does it), then sends the icon's id as a command.
class xEMSensorIcon : public CView {
    PP_DECLARE_TYPE(xEMSensorIcon)
public:
    static constexpr float kSize = 50;
    xEMSensorIcon(CSubview* card, const CPoint& centre, xEMSensorType* sensor, std::int32_t axis, COLOR color,
                  bool plan);
    ~xEMSensorIcon() override;

    xEMSensorType* GetSensor() const { return sensor_; }
    std::int32_t GetAxis() const { return axis_; }
    COLOR GetColor() const { return color_; }
    bool IsPlan() const { return plan_; }

    void Draw(const CRect& clip) override;
    void MouseDouble(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) override;
    // Deletes the views that belong with the icon (before the icon goes;
    // when the card goes they go with it).
    virtual void RemoveCompanions() {}

protected:
    virtual void DrawInside(CDrawingContext& dc, const CRect& square) = 0;

private:
    xEMSensorType* sensor_;
    std::int32_t axis_;
    COLOR color_;
    bool plan_;
};

// An inner circle and the dipole's dominant direction: an arrow in the
// view plane or a small square when it is normal to it.
class xEMDipoleIcon : public xEMSensorIcon {
public:
    using xEMSensorIcon::xEMSensorIcon;
    // The axis (1 x, 2 y, 3 z) of the largest whole-number part of the
    // cosines' magnitudes, the first on a tie; 0 without a component.
    std::int32_t DominantAxis(float* cosine = nullptr) const;

protected:
    void DrawInside(CDrawingContext& dc, const CRect& square) override;
};

// A square (plan) or a loop seen from the side (section), with two lines of
// help text under the icon that go with it.
class xEMLoopIcon : public xEMSensorIcon {
public:
    xEMLoopIcon(CSubview* card, const CPoint& centre, xEMSensorType* sensor, std::int32_t axis, COLOR color, bool plan);
    void RemoveCompanions() override;

protected:
    void DrawInside(CDrawingContext& dc, const CRect& square) override;

private:
    CText* lines_[2] = {nullptr, nullptr};
};

// A line with arrowheads at both ends along the top edge.
class xEMBipoleIcon : public xEMSensorIcon {
public:
    using xEMSensorIcon::xEMSensorIcon;

protected:
    void DrawInside(CDrawingContext& dc, const CRect& square) override;
};

// The 80 x 80 key of the drawing's axes: "x" to the right, "y" (plan) or
// "z" (section) upward.
class xEMAxisKey : public CView {
public:
    xEMAxisKey(CSubview* card, const CRect& frame) : CView(card, frame) {}
    void SetPlan(bool plan) { plan_ = plan; }
    bool IsPlan() const { return plan_; }
    void Draw(const CRect& clip) override;

private:
    bool plan_ = false;
};

class xEMGCardd : public xCard {
    PP_DECLARE_TYPE(xEMGCardd)
public:
    enum : long {
        kRxMotionId = 3400,
        kTxMotionId = 3401,
        kViewButtonId = 3404,
        kMoveReceiverCmd = 3405,
        kRxOffsetButtonId = 3406,
        kTxPositionButtonId = 3407,
        kRxKindId = 3411,
        kTxKindId = 3412,
        kReceiverIconId = 20000,
        kTransmitterIconId = 20001,
        kCursorXId = 20002,
        kCursorVId = 20003,
        kOffsetXId = 20004,
        kOffsetYId = 20005,
        kOffsetZId = 20006,
        kAxisKeyId = 20011,
    };

    xEMGCardd(xEMGDesc* geometry, CWindow* window, const CRect& frame, const xTRClasf& components);
    ~xEMGCardd() override;

    // Shows that geometry for the component (the selector is not told to
    // notify anyone).
    void SetGeometry(xEMGDesc* geometry, std::int32_t component);
    void AddComponent(std::int32_t id);
    void RemoveComponent(std::int32_t id, std::int32_t replacement);
    void ShowComponentSelector(std::int16_t flag);

    BOOLEAN DoCommand(long command, void* data = nullptr) override;
    BOOLEAN ActivateMenus() override;
    void MouseMove(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) override;

    // The readout of a point relative to the centre (pixels, y downward).
    void ShowCursorPosition(const CPoint& p);
    void ShowOffsets();
    // Replaces the icon of that id by a new one of the sensor's kind.
    void RebuildIcon(xEMSensorType* sensor, long id);
    // The loop corner or bipole end point editor of the icon's sensor.
    void EditSensorPoints(xEMSensorIcon* icon);

    xEMGDesc* GetGeometry() const { return geometry_; }
    bool IsPlanView() const { return plan_ != 0; }
    float GetScale() const { return scale_; }
    const CPoint& GetCentre() const { return centre_; }
    // Where the receiver is drawn (card co-ordinates).
    CPoint ReceiverPoint() const;
    xComponentSelector* GetSelector() const { return selector_; }
    xEMSensorIcon* GetIcon(long id) const;
    CText* GetText(long id) const;
    xEMAxisKey* GetAxisKey() const { return axisKey_; }

private:
    void MarkChanged();
    void ChangeMotion(xEMSensorType& sensor, long listId);
    void ChangeKind(xEMSensorType& sensor, long listId, long iconId);
    void SwitchView();
    void MoveReceiver(const CPoint& windowPoint);
    bool EditSensorPosition(xEMSensorType& sensor, long iconId);
    void EditTransmitterPosition();
    void EditReceiverOffset();
    void SelectWords();
    RWCString SelectedText(long listId) const;

    xEMGDesc* geometry_;
    std::int16_t plan_ = 0;
    float scale_ = 1.0f;
    CPoint centre_;
    NButton* viewButton_ = nullptr;
    xEMAxisKey* axisKey_ = nullptr;
    xComponentSelector* selector_ = nullptr;
};
