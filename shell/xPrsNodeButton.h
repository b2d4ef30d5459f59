// xPrsNodeButton: a process node of the processing-flow main window. Besides
// being an xButton it knows whether its process has parameters and whether
// it is marked for the next Execute of the chain, shows the mark with a
// thicker border and inverted caption colours, and reports every change to
// its window as a command with itself as data:
//   50   a double click began (no data)
//   1002 double click on an enabled node: open the parameter dialog
//   1003 the node became marked ("Ready to Execute")
//   1004 the node became unmarked
//   6    a click on a node whose parameters are not set yet
// The process document a node launched notifies it with event 1215 when it
// is destroyed; the node then drops its mark.
#pragma once

#include "ui/xButton.h"

#include <cstdint>

inline constexpr long kNodeDoubleClickCmd = 50;
inline constexpr long kNodeEditCmd = 1002;
inline constexpr long kNodeMarkedCmd = 1003;
inline constexpr long kNodeUnmarkedCmd = 1004;
inline constexpr long kNodeHintCmd = 6;
// The notice of a process document that goes away.
inline constexpr long kProcessGoneEvent = 1215;

class xPrsNodeButton : public xButton {
    PP_DECLARE_TYPE(xPrsNodeButton)
public:
    static constexpr std::int32_t kDoubleClicked = 0x1;
    static constexpr std::int32_t kParametersSet = 0x2;
    static constexpr std::int32_t kActive = 0x1000;

    xPrsNodeButton(CSubview* parent, const CRect& frame, unsigned long glue = NOSTICKY);
    xPrsNodeButton(CSubview* parent, const CPoint& origin, const RWCString& title, unsigned long glue = NOSTICKY);
    xPrsNodeButton(const xPrsNodeButton& o);
    xPrsNodeButton& operator=(const xPrsNodeButton& o);
    xPrsNodeButton& operator=(const xButton& o) override;

    std::int32_t GetFlags() const { return flags_; }
    // Parameters set (bit 1), the double-click bit cleared.
    void MarkParametersSet() { flags_ = (flags_ & ~0x3) | kParametersSet; }
    // Both low bits cleared.
    void MarkParametersUnset() { flags_ &= ~0x3; }
    bool HasParameters() const { return (flags_ & kParametersSet) != 0; }
    bool IsActive() const { return (flags_ & kActive) != 0; }
    // Sets or clears the mark, shows it and redraws the node.
    void SetActive(bool on);
    // The look of the mark: caption colours exchanged and "Ready to Execute",
    // or the normal colours and "NOT Ready".
    void ShowReady(bool on);

    void DoUpAction() override;
    void MouseDouble(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) override;
    BOOLEAN DoUpdateModel(long controllerId, long event, CTdiValue* value) override;
    void Draw(const CRect& clip) override;
    // The caption as xButton builds it, in the settings font made smaller by
    // whole points where a line of the title would not fit the room the
    // marked border leaves: a marked node neither wraps nor cuts its title,
    // and the title keeps its size when the node is marked or unmarked.
    void BuildTitleView(const RWCString& title) override;

    // The border widths (outer, inner) in pixels: 3 and 2, or 6 and 4 while
    // the node is marked.
    int OuterBorder() const { return IsActive() ? kMarkedOuter : 3; }
    int InnerBorder() const { return IsActive() ? kMarkedInner : 2; }

private:
    static constexpr int kMarkedOuter = 6;
    static constexpr int kMarkedInner = 4;
    void init();
    void send(long command);

    std::int32_t flags_ = 0;
    // Set while the button's own double-click handling releases the press,
    // so that the release does not count as a click of its own.
    bool inDouble_ = false;
    // The caption's colours as built (text, background).
    COLOR captionFore_ = COLOR_BLACK;
    COLOR captionBack_ = COLOR_LTGRAY;
    bool captionColoursKnown_ = false;
};
