// The panel of a component-dependent card of the System Description window:
// shows the current transmitter/receiver component as its transmitter axis
// and receiver axis ("Tz" beside "Rx") and steps through the components
// present in its table with "<<" and ">>", sending command 3410 with the new
// component id up through its card when the user steps.
#pragma once

#include "powerpp/powerpp.h"
#include "sysdesc/xTRClasf.h"

#include <cstdint>

// The command sent when the user picks another component (data: the id).
inline constexpr long kComponentChosenCmd = 3410;

class xComponentSelector : public CSubview {
    PP_DECLARE_TYPE(xComponentSelector)
public:
    static constexpr long kViewId = 20012;
    static constexpr long kNextCmd = 4543;
    static constexpr long kPreviousCmd = 4544;
    static constexpr int kWidth = 100;
    static constexpr int kHeight = 38;

    // A panel at the top-left point over a copy of the table, which holds
    // at least one present component; the lowest present id is current.
    xComponentSelector(CSubview* card, const CPoint& topLeft, const xTRClasf& components);

    std::int32_t GetCurrent() const { return current_; }
    std::int32_t GetTxAxis() const { return xTRClasf::TxOrientation(current_); }
    std::int32_t GetRxAxis() const { return xTRClasf::RxOrientation(current_); }
    const xTRClasf& GetComponents() const { return components_; }
    CText* GetTxLabel() const { return txLabel_; }
    CText* GetRxLabel() const { return rxLabel_; }
    CButton* GetPreviousButton() const { return previous_; }
    CButton* GetNextButton() const { return next_; }
    bool IsSelectorVisible() const { return visible_ != 0; }

    // Makes the id current and sends 3410 with it; nothing when it is current.
    void SelectComponent(std::int32_t id);
    // Makes the id current without sending anything.
    void SetCurrent(std::int32_t id);
    void MarkComponent(std::int32_t id);
    // Marks the id absent; the replacement becomes current when it was current.
    void UnmarkComponent(std::int32_t id, std::int32_t replacement);
    // Steps forward from the start when the current id is absent.
    void EnsureCurrentPresent();
    // While hidden the panel stays hidden even when its card is shown.
    void ShowSelector(std::int16_t flag);
    void Next(bool fromStart = false);
    void Previous();

    BOOLEAN DoCommand(long command, void* data = nullptr) override;
    void DoShow() override;

private:
    void UpdateLabels();

    std::int16_t visible_ = 1;
    xTRClasf components_;
    std::int32_t current_ = xTRClasf::kFirst;
    CButton* previous_ = nullptr;
    CButton* next_ = nullptr;
    CText* txLabel_ = nullptr;
    CText* rxLabel_ = nullptr;
};
