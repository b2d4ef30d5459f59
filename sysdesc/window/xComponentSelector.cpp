/*
 * Keeps one current component out of its own copy of a component table and shows it as two axis
 * labels between a pair of step buttons. A button press arrives in DoCommand, which calls Next or
 * Previous. These search the table cyclically and hand the id they find to SelectComponent, which
 * changes the state, renews the labels and only then reports upward. SetCurrent makes the same
 * change without the report, so an owner can set the panel without hearing its own change back.
 */
#include "sysdesc/window/xComponentSelector.h"

PP_DEFINE_TYPE(xComponentSelector, 23510, "xComponentSelector", CSubview::TypeInfo())

namespace {
constexpr float kButtonWidth = 22;
CEnvironment LabelEnvironment(COLOR color) {
    CEnvironment env;
    CFont font;
    font.SetSize(12);
    env.SetFont(font);
    env.SetForegroundColor(color);
    return env;
}

CEnvironment LineEnvironment(COLOR color) {
    CEnvironment env;
    env.SetPenColor(color);
    env.SetPenWidth(3);
    return env;
}
} // namespace

xComponentSelector::xComponentSelector(CSubview* card, const CPoint& topLeft, const xTRClasf& components)
    : CSubview(card, CRect(topLeft.x, topLeft.y, topLeft.x + kWidth, topLeft.y + kHeight)), components_(components) {
    SetId(kViewId);
    for (std::int32_t id = xTRClasf::kFirst; id <= xTRClasf::kLast; ++id) {
        if (components_.IsSet(id)) {
            current_ = id;
            break;
        }
    }
    // Narrow buttons, so that the two axis labels fit between them.
    previous_ = new CButton(this, CRect(5, 6, 5 + kButtonWidth, 32));
    previous_->SetTitle("<<");
    previous_->SetCommand(kPreviousCmd);
    next_ = new CButton(this, CRect(kWidth - 5 - kButtonWidth, 6, kWidth - 5, 32));
    next_->SetTitle(">>");
    next_->SetCommand(kNextCmd);

    // The labels get what the buttons leave free: 5 + 22 + 2 = 29 up to 49 for the transmitter,
    // and 51 up to 100 - 5 - 22 - 2 = 71 for the receiver, 20 units each.
    const float txLeft = previous_->GetFrame().right + 2;
    const float rxRight = next_->GetFrame().left - 2;
    txLabel_ = new CText(this, CRect(txLeft, 6, 49, 32), "");
    txLabel_->SetEnvironment(LabelEnvironment(COLOR_RED), FALSE);
    rxLabel_ = new CText(this, CRect(51, 6, rxRight, 32), "");
    rxLabel_->SetEnvironment(LabelEnvironment(COLOR_BLUE), FALSE);
    auto* top = new CLine(this, CPoint(0, 1), CPoint(kWidth, 1));
    top->SetEnvironment(LineEnvironment(COLOR_BLUE), FALSE);
    auto* bottom = new CLine(this, CPoint(0, 34), CPoint(kWidth, 34));
    bottom->SetEnvironment(LineEnvironment(COLOR_RED), FALSE);
    UpdateLabels();
}

void xComponentSelector::UpdateLabels() {
    txLabel_->SetText(RWCString("T") + xTRClasf::AxisName(GetTxAxis()));
    rxLabel_->SetText(RWCString("R") + xTRClasf::AxisName(GetRxAxis()));
    txLabel_->Invalidate();
    rxLabel_->Invalidate();
}

void xComponentSelector::SelectComponent(std::int32_t id) {
    if (id == current_) return;
    current_ = id;
    UpdateLabels();
    // The id travels in the pointer value itself, so a receiver converts it back and must not
    // dereference it. DoCommand below does not handle this command and passes it on to the base
    // class.
    DoCommand(kComponentChosenCmd, reinterpret_cast<void*>(static_cast<std::intptr_t>(id)));
}

void xComponentSelector::SetCurrent(std::int32_t id) {
    if (id == current_) return;
    current_ = id;
    UpdateLabels();
}

void xComponentSelector::MarkComponent(std::int32_t id) { components_.Entry(id) = 1; }

void xComponentSelector::UnmarkComponent(std::int32_t id, std::int32_t replacement) {
    components_.Entry(id) = 0;
    if (id == current_) SetCurrent(replacement);
}

void xComponentSelector::EnsureCurrentPresent() {
    // Unlike SetCurrent this reports the change, because Next goes through SelectComponent.
    if (!components_.IsSet(current_)) Next(true);
}

void xComponentSelector::ShowSelector(std::int16_t flag) {
    if (flag == visible_) return;
    // Set before Show, since DoShow tests this flag to decide whether the panel may appear.
    visible_ = flag;
    if (visible_) {
        Show();
    } else {
        Hide();
    }
    Invalidate();
}

void xComponentSelector::DoShow() {
    if (visible_) CSubview::DoShow();
}

void xComponentSelector::Next(bool fromStart) {
    std::int32_t id = current_ + 1;
    if (fromStart || id > xTRClasf::kLast) id = xTRClasf::kFirst;
    // One full turn is the limit, so the search ends even with an empty table. Without fromStart
    // the last id tried is the current one, and SelectComponent then does nothing.
    const int count = xTRClasf::kLast - xTRClasf::kFirst + 1;
    for (int step = 0; step < count; ++step) {
        if (components_.IsSet(id)) {
            SelectComponent(id);
            return;
        }
        id = id == xTRClasf::kLast ? xTRClasf::kFirst : id + 1;
    }
}

void xComponentSelector::Previous() {
    std::int32_t id = current_ - 1;
    if (id < xTRClasf::kFirst) id = xTRClasf::kLast;
    const int count = xTRClasf::kLast - xTRClasf::kFirst + 1;
    for (int step = 0; step < count; ++step) {
        if (components_.IsSet(id)) {
            SelectComponent(id);
            return;
        }
        id = id == xTRClasf::kFirst ? xTRClasf::kLast : id - 1;
    }
}

BOOLEAN xComponentSelector::DoCommand(long command, void* data) {
    if (command == kNextCmd) {
        Next();
        return TRUE;
    }
    if (command == kPreviousCmd) {
        Previous();
        return TRUE;
    }
    return CSubview::DoCommand(command, data);
}
