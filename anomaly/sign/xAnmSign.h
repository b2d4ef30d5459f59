// xAnmSign: the small symbol of one anomaly on a graph (the survey map, a
// profile plot) or of one anomaly type in a legend. Its figure and colour
// tell the anomaly's shape code; it turns red while selected (unless its
// highlight is off, as in legends); a click toggles the state and tells the
// objects bound to it (event 702 with the state as a boolean); a double
// click sends its double-click command to its enclosure with its anomaly.
//
// It is bound to its anomaly both ways (two connections). From the anomaly
// it takes 701 (the anomaly goes: the symbol hides, forgets it and leaves
// its graph, to be deleted on the next pass of the event loop), 703 (the
// selection, a number), 704 (hide) and 705 (show); 710 from a bound check
// model or selectable item is taken as the state too. The graph alone owns
// a symbol: one that dies with its graph first tells its anomaly 700 with
// 0 and leaves it.
//
// Commands: 633 places the symbol again from its world point (the graph's
// scales changed); 645 sets the state from the 16-bit data and redraws.
//
// On a graph the symbol is an 8 x 8 square centred on the graph's point of
// its world position, and it is drawn only while it lies wholly inside the
// graph's frame rectangle. The graph is reached through xAnmSignGraph, which
// the graphs implement, so that the symbol knows nothing of them.
//
// xAnmSignItem: the kind used as the check box of list and legend rows: a
// white box with a black check mark when its state is not 0; a click
// toggles it, tells its dependants and sends its command.
#pragma once

#include "anomaly/sign/xAnmSignGraph.h"
#include "powerpp/view.h"

#include <cstdint>

inline constexpr long kSignAttachEvent = 700;
inline constexpr long kSignGoneEvent = 701;
inline constexpr long kSignSelectEvent = 702;
inline constexpr long kSignStateEvent = 703;
inline constexpr long kSignHideEvent = 704;
inline constexpr long kSignShowEvent = 705;
inline constexpr long kSignItemStateEvent = 710;
inline constexpr long kSignRelayoutCmd = 633;
inline constexpr long kSignSetStateCmd = 645;

class xAnmSign : public CSubview {
    PP_DECLARE_TYPE(xAnmSign)
public:
    static constexpr float kHalf = 4;
    // Colours of the figures.
    static constexpr COLOR kBlack = 0x07000000;
    static constexpr COLOR kRed = 0x01FF0000;

    // On a graph (a view that is an xAnmSignGraph) at the world point, for
    // the anomaly (not owned; null for none).
    xAnmSign(CSubview* graph, float worldX, float worldY, CNotifier* anomaly);
    // At a view position (the square's centre), for the anomaly.
    xAnmSign(CSubview* enclosure, const CPoint& position, CNotifier* anomaly);
    // In the frame given (a check box).
    xAnmSign(CSubview* enclosure, const CRect& frame);
    ~xAnmSign() override;

    // The type and the colour of its figure (types without a colour of
    // their own keep the colour they have).
    void SetType(std::int32_t type);
    std::int32_t GetType() const { return type_; }
    COLOR GetColor() const { return colour_; }
    // The colour it draws in now: red when selected and highlighted.
    COLOR GetDrawColor() const;
    void SetAnomalyId(std::int32_t id) { anomalyId_ = id; }
    std::int32_t GetAnomalyId() const { return anomalyId_; }
    void SetHighlight(std::int16_t on) { highlight_ = on; }
    // A kept symbol (a body of a fitted model) ignores hide and show.
    void SetKept(bool on) { kept_ = on; }
    bool IsKept() const { return kept_; }
    std::int16_t GetHighlight() const { return highlight_; }
    void SetState(std::int16_t state);
    std::int16_t GetState() const { return state_; }
    CNotifier* GetAnomaly() const { return anomaly_; }
    bool IsOnGraph() const { return onGraph_ != 0; }
    float GetWorldX() const { return worldX_; }
    float GetWorldY() const { return worldY_; }
    // Binds the symbol to its anomaly both ways.
    void Connect();
    // Hidden, no longer bound to its anomaly and out of its graph, which
    // redraws where it stood; deleted on the next pass of events.
    void Leave();
    // Tells the bound objects the state (event 702).
    void SendSelectCommand();
    // Whether it lies wholly inside its graph's frame rectangle (always
    // for a symbol that is not on a graph).
    bool InsideGraph() const;
    // The square around the graph's point of the world point, in the
    // enclosure's co-ordinates, on whole pixels.
    CRect PlaceOnGraph() const;

    BOOLEAN DoUpdateModel(long controllerId, long event, CTdiValue* value) override;
    BOOLEAN DoCommand(long command, void* data = nullptr) override;
    void MouseDown(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) override;
    void MouseDouble(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) override;
    void Draw(const CRect& clip) override;
    // A new enclosure (or a moved one): its graph is looked for again.
    void GlobalFrameChanged() override;

private:
    // The anomaly is gone or leaves: no more connections to it.
    void DropAnomaly();
    void RedrawInEnclosure();
    // The enclosure as the graph it is (null: not a graph), found once.
    const xAnmSignGraph* Graph() const;

    std::int32_t type_ = 0x20000;
    COLOR colour_ = kBlack;
    std::int32_t anomalyId_ = 0;
    std::int16_t state_ = 0;
    float worldX_ = 0;
    float worldY_ = 0;
    CNotifier* anomaly_ = nullptr;
    std::int16_t onGraph_ = 0;
    std::int16_t highlight_ = 1;
    bool kept_ = false;
    mutable const CSubview* graphOf_ = nullptr;
    mutable const xAnmSignGraph* graph_ = nullptr;
};

class xAnmSignItem : public xAnmSign {
    PP_DECLARE_TYPE(xAnmSignItem)
public:
    static constexpr float kSize = 12;
    xAnmSignItem(CSubview* enclosure, const CPoint& position);
    void Draw(const CRect& clip) override;
    void MouseDown(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) override;
    void MouseUp(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) override;
};
