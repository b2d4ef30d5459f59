/*
 * Shows a system header as text boxes, word lists and tick boxes, and carries the edits back into
 * it. The constructor fills the controls from header_ and keeps them in controls_, with those that
 * come and go with the waveform type also in timeDomain_. The navigation list records which
 * controls apply at present, and DoShow goes by it. DoCommand stores a new waveform type or
 * amplitude kind at once and passes the news to the document, while the other header fields wait
 * in their controls until CanClose stores those that differ.
 */
#include "sysdesc/window/xEMHCard.h"

#include "rw/collstr.h"
#include "rw/ordcltn.h"
#include "sysdesc/window/CardHelpers.h"
#include "sysdesc/xEMSysHeader.h"
#include "sysdesc/xTRClasf.h"
#include "ui/xDWin.h"
#include "ui/xEditBox.h"
#include "powerpp/document.h"
#include "powerpp/font.h"

#include <algorithm>
#include <span>

PP_DEFINE_TYPE(xEMHCard, 23511, "xEMHCard", xCard::TypeInfo())

namespace {
constexpr float kRowHeight = 30;
constexpr float kTop = 10;
constexpr float kLeft = 10;
constexpr float kColumnRight = 460;   // the left part ends before the classification column
constexpr float kClassificationLeft = 470;
constexpr const char* kNumberFormat = "%10.7e";
// Room between a label's text and the control right of it.
constexpr float kLabelGap = 6;
// The least label width of the two half-period rows, and their number
// fields' width.
constexpr float kNumberLabelWidth = 90;
constexpr float kNumberWidth = 130;

constexpr const char* kRealHalfPeriodLabel = "HALFPERIOD (real time)";
constexpr const char* kNominalHalfPeriodLabel = "HALFPERIOD (nominal time)";
// The constructor picks the text and list labels below by index, while WidestText measures the
// whole array. Their order must therefore match the order in which the rows are built, and a
// longer label widens the label column of its kind.
constexpr const char* kHalfPeriodLabels[] = {kRealHalfPeriodLabel, kNominalHalfPeriodLabel};
// The labels of the text fields and of the lists, top to bottom.
constexpr const char* kTextLabels[] = {"SYSTEM NAME", "VERSION", "DEFINED BY", "DATE DEFINED"};
constexpr const char* kListLabels[] = {"WAVEFORM TYPE", "WAVEFORM NORMALIZED BY", "TRANSMITTER CURRENT WAVEFORM",
                                       "RECEIVER PRIMARY FIELD"};

// The widest of the texts in the font, in pixels.
float WidestText(const CFont& font, std::span<const char* const> texts) {
    // Starting from 0 gives an empty list a width of 0, so the minimum widths in the constructor
    // then decide.
    int widest = 0;
    for (const char* t : texts) widest = std::max(widest, font.GetTextWidth(t));
    return static_cast<float>(widest);
}
} // namespace

// The card keeps the header pointer without owning it, so the header must outlive the card. Rows
// are laid out downwards by advancing y, and the order in which controls enter controls_ is the
// order in which they join the navigation.
xEMHCard::xEMHCard(xEMSysHeader* header, CWindow* window, const CRect& frame)
    : xCard(window, frame), header_(header) {
    const float width = frame.Width();
    const float fieldRight = std::min(kColumnRight, width - 10);
    // The labels take a third of the card, or more where the card's font
    // needs it for the longest of a kind (text fields, lists, half
    // periods): no label runs under its control, and the text fields keep
    // their room where their labels fit. A text field's label starts 4
    // pixels into its box.
    const CFont& font = GetEnvironment()->GetFont();
    // On a card 600 wide fieldRight is 460 and a third is 200. If the widest label measures 90, it
    // needs 4 + 6 + 90 = 100, so 200 wins and the text field gets 460 - 10 - 200 = 250 pixels.
    const float textLabelWidth = std::max(width / 3, 4 + kLabelGap + WidestText(font, kTextLabels));
    const float labelWidth = std::max(width / 3, kLabelGap + WidestText(font, kListLabels));
    const float numberLabelWidth =
        std::max(kNumberLabelWidth, 4 + kLabelGap + WidestText(font, kHalfPeriodLabels));
    float y = kTop;
    // Moves y down a row by itself, unlike the label and list helpers below, which share a row and
    // leave the step to the caller. After the four text boxes y is 10 + 4 * 30 = 130.
    auto textBox = [&](long id, const char* label, const RWCString& text) {
        auto* b = new xEditBox(this, CRect(kLeft, y, fieldRight, y + xEditBox::kEditHeight),
                               fieldRight - kLeft - textLabelWidth, text, label, "", 0);
        b->SetId(id);
        controls_.push_back(b);
        y += kRowHeight;
        return b;
    };
    // An id of 0 means that the label needs none. The label is not put into controls_ here: the
    // caller adds those that DoShow has to handle.
    auto label = [&](long id, const char* text) {
        auto* t = new CText(this, CRect(kLeft, y + 4, kLeft + labelWidth, y + xEditBox::kEditHeight), text);
        if (id) t->SetId(id);
        return t;
    };
    auto list = [&](long id, const RWOrdered& words, const RWCString& current, long command, float right) {
        auto* l = MakeWordList(this, CRect(kLeft + labelWidth, y, right, y + xEditBox::kEditHeight), id, words, current, command);
        controls_.push_back(l);
        return l;
    };

    textBox(kSystemNameId, kTextLabels[0], header_->GetSystemName());
    textBox(kVersionId, kTextLabels[1], header_->GetVersion());
    textBox(kDefinedById, kTextLabels[2], header_->GetDefinedBy());
    textBox(kDateId, kTextLabels[3], header_->GetDateDefined());

    label(0, kListLabels[0]);
    list(kWaveformTypeId, xEMSysHeader::WaveformTypeWords(), header_->GetWaveformType(), kWaveformTypeCmd, fieldRight);
    y += kRowHeight;
    controls_.push_back(label(kNormalizationLabelId, kListLabels[1]));
    list(kNormalizationId, xEMSysHeader::NormalizationWords(), header_->GetNormalization(), NULLcmd, fieldRight);
    y += kRowHeight;

    CText* txLabel = label(kTxKindLabelId, kListLabels[2]);
    controls_.push_back(txLabel);
    NListButton* txKind =
        list(kTxKindId, xEMSysHeader::AmplitudeKindWords(), header_->GetSecondAmplitudeKind(), kTxKindCmd, fieldRight);
    txKind->Disable();
    y += kRowHeight;
    CText* rxLabel = label(kRxKindLabelId, kListLabels[3]);
    controls_.push_back(rxLabel);
    NListButton* rxKind =
        list(kRxKindId, xEMSysHeader::AmplitudeKindWords(), header_->GetFirstAmplitudeKind(), kRxKindCmd, fieldRight);
    y += kRowHeight;

    // If the widest half-period label measures 170, the label width is 4 + 6 + 170 = 180 and the
    // boxes end at 10 + 180 + 130 = 320. The unit list then runs from 325 to fieldRight.
    const float numberRight = kLeft + numberLabelWidth + kNumberWidth;
    auto* real = new xEditBox(this, CRect(kLeft, y, numberRight, y + xEditBox::kEditHeight), kNumberWidth,
                              header_->GetHalfPeriodCopy(), kRealHalfPeriodLabel, kNumberFormat);
    real->SetValue(header_->GetHalfPeriodCopy());
    real->SetId(kRealHalfPeriodId);
    controls_.push_back(real);
    // The unit is found without regard to case ("msec" and "\xB5sec" as
    // the second editor stores them).
    const int unitIndex = xEMSysHeader::TimeUnitIndex(header_->GetTimeUnit());
    // A known unit is shown in the list's own spelling so that it matches an entry. An unknown
    // one, with a negative index, is passed on as the header has it, because there is no entry to
    // take the word from.
    const RWCString unitWord =
        unitIndex < 0 ? header_->GetTimeUnit()
                      : static_cast<const RWCollectableString&>(*xEMSysHeader::TimeUnitWords().at(unitIndex));
    auto* unit = MakeWordList(this, CRect(numberRight + 5, y, fieldRight, y + xEditBox::kEditHeight), kTimeUnitId,
                          xEMSysHeader::TimeUnitWords(), unitWord, NULLcmd);
    controls_.push_back(unit);
    y += kRowHeight;
    auto* nominal = new xEditBox(this, CRect(kLeft, y, numberRight, y + xEditBox::kEditHeight), kNumberWidth,
                                 header_->GetNominalHalfPeriod(), kNominalHalfPeriodLabel, kNumberFormat);
    nominal->SetValue(header_->GetNominalHalfPeriod());
    nominal->SetId(kNominalHalfPeriodId);
    controls_.push_back(nominal);

    // InvalidateTimeDomainArea starts from the first element, so this list must not be empty. The
    // two amplitude labels belong to it as well, or they would stay behind without their lists.
    timeDomain_ = {txLabel, txKind, rxLabel, rxKind, real, unit, nominal};

    // The classification column.
    float cy = kTop;
    new CText(this, CPoint(kClassificationLeft, cy), "Transmitter/Receiver");
    cy += 18;
    new CText(this, CPoint(kClassificationLeft, cy), "classification");
    cy += 24;
    // The boxes start at 10 + 18 + 24 = 52 and follow every 24 pixels. Their ids count up from
    // kFirstComponentBoxId, which GetComponentBox relies on to find them again.
    for (std::int32_t c = xTRClasf::kFirst; c <= xTRClasf::kLast; ++c) {
        auto* box = new NCheckBox(this, CRect(kClassificationLeft, cy, kClassificationLeft + 120, cy + 22),
                                  xTRClasf::ComponentName(c));
        box->SetId(kFirstComponentBoxId + (c - xTRClasf::kFirst));
        box->SetSelectCommand(kComponentAddedCmd);
        box->SetDeselectCommand(kComponentRemovedCmd);
        if (c == xTRClasf::kFirst) box->Disable();   // the undefined component cannot be chosen
        controls_.push_back(box);
        cy += 24;
    }

    // Everything starts out in the navigation, the time-domain controls included. A
    // frequency-domain system therefore needs a call of ToFrequencyDomain after construction.
    for (CView* v : controls_) AddNavigableView(v);
    FocusView(GetControl(kSystemNameId));
}

xEMHCard::~xEMHCard() = default;

// The component must lie between kFirst and kLast, as there are boxes for that range alone. For
// example, kFirst + 2 leads to id 5502. The cast is unchecked and relies on these ids being used
// for check boxes.
NCheckBox* xEMHCard::GetComponentBox(std::int32_t component) const {
    return static_cast<NCheckBox*>(GetControl(kFirstComponentBoxId + (component - xTRClasf::kFirst)));
}

void xEMHCard::SetComponentBoxes(const xTRClasf& table) {
    // Absent components are passed on too, so a second call with another table also resets the
    // boxes that the first one ticked.
    for (std::int32_t c = xTRClasf::kFirst; c <= xTRClasf::kLast; ++c) GetComponentBox(c)->Select(table.IsSet(c));
}

// Being in the navigation list is this card's mark for a control that applies in the current
// domain. Without a list the answer is false.
bool xEMHCard::InNavigation(CView* v) const {
    const auto* nav = GetNavigableViews();
    return nav && std::find(nav->begin(), nav->end(), v) != nav->end();
}

void xEMHCard::InvalidateTimeDomainArea() {
    CWindow* w = GetWindow();
    if (!w) return;
    // From the first time-domain control's frame to the last one's.
    CRect area = timeDomain_.front()->GetGlobalFrame();
    // Grows the rectangle to the union of the frames. For example, (10, 250, 200, 272) and (150,
    // 280, 460, 302) give (10, 250, 460, 302). Hidden controls count as well, so the place they
    // have left is repainted too.
    for (CView* v : timeDomain_) {
        const CRect f = v->GetGlobalFrame();
        area = CRect(std::min(area.left, f.left), std::min(area.top, f.top), std::max(area.right, f.right),
                     std::max(area.bottom, f.bottom));
    }
    w->InvalidateLocal(area);
}

void xEMHCard::ToFrequencyDomain() {
    // Leaving the navigation matters as much as hiding: DoShow shows again whatever is still
    // listed there.
    for (CView* v : timeDomain_) {
        RemoveNavigableView(v);
        v->Hide();
    }
    // DoShow is called for the window's current card alone, since a card behind another one must
    // not show its controls. The waveform type can change while another card is in front if the
    // document makes the switch.
    if (auto* w = dynamic_cast<xDWin*>(GetWindow()); w && w->IsCurrentCard(this)) DoShow();
    InvalidateTimeDomainArea();
}

void xEMHCard::ToTimeDomain() {
    // The test keeps a control from being listed twice when the card is already in the time
    // domain, as it is right after construction. Nothing is shown here directly: that is left to
    // DoShow, now or when the card next comes up.
    for (CView* v : timeDomain_) {
        if (!InNavigation(v)) AddNavigableView(v);
    }
    if (auto* w = dynamic_cast<xDWin*>(GetWindow()); w && w->IsCurrentCard(this)) DoShow();
    InvalidateTimeDomainArea();
}

void xEMHCard::DoShow() {
    xCard::DoShow();
    // Runs after the base class's part and skips the controls that ToFrequencyDomain took out of
    // the navigation.
    for (CView* v : controls_) {
        if (InNavigation(v)) v->Show();
    }
}

void xEMHCard::MarkChanged() { MarkDocumentChanged(this); }

// The leading colons are needed because this method hides the free function of the same name. The
// window goes along as the command's data.
void xEMHCard::SendToDocument(long command) { ::SendToDocument(this, command, GetWindow()); }

RWCString xEMHCard::SelectedText(long listId) const {
    RWCString text = static_cast<NListButton*>(GetControl(listId))->GetSelectedText();
    // Limits the word to its first 510 characters, so a text of 600 loses the last 90.
    if (text.length() > 510) text = RWCString(text.data(), 510);
    return text;
}

bool xEMHCard::StoreWord(long listId, const RWCString& current, void (xEMSysHeader::*set)(const RWCString&)) {
    const RWCString text = SelectedText(listId);
    // An unchanged word leaves both the header and the document's changed mark alone. The
    // comparison comes before the setter because current may refer to the very field that the
    // setter replaces.
    if (text == current) return false;
    (header_->*set)(text);
    MarkChanged();
    return true;
}

void xEMHCard::StoreText(long boxId, const RWCString& current, void (xEMSysHeader::*set)(const RWCString&)) {
    RWCString text;
    // Works like StoreWord for an edit box, but without the cut at 510 characters and without
    // reporting whether anything changed.
    static_cast<xEditBox*>(GetControl(boxId))->GetText(text);
    if (text == current) return;
    (header_->*set)(text);
    MarkChanged();
}

BOOLEAN xEMHCard::DoCommand(long command, void* data) {
    switch (command) {
    case kWaveformTypeCmd:
        // Choosing the same type again sends no command. After a change the new word decides:
        // exactly "frequency domain" switches to that domain, and any other word counts as time
        // domain.
        if (StoreWord(kWaveformTypeId, header_->GetWaveformType(), &xEMSysHeader::SetWaveformType))
            SendToDocument(header_->GetWaveformType() == "frequency domain" ? kToFrequencyDomainCmd : kToTimeDomainCmd);
        DoShow();
        return TRUE;
    case kTxKindCmd:
        // The word is stored first because the next line reads it back from the header. Unlike the
        // waveform type, the command goes out even when the word is unchanged. "undefined" selects
        // the off command and any other word the on command.
        StoreWord(kTxKindId, header_->GetSecondAmplitudeKind(), &xEMSysHeader::SetSecondAmplitudeKind);
        SendToDocument(header_->GetSecondAmplitudeKind() == "undefined" ? kTxWaveformOffCmd : kTxWaveformOnCmd);
        return TRUE;
    case kRxKindCmd:
        StoreWord(kRxKindId, header_->GetFirstAmplitudeKind(), &xEMSysHeader::SetFirstAmplitudeKind);
        SendToDocument(header_->GetFirstAmplitudeKind() == "undefined" ? kRxWaveformOffCmd : kRxWaveformOnCmd);
        return TRUE;
    default:
        return xCard::DoCommand(command, data);
    }
}

// Values are stored as the method goes along, so a refusal does not undo them. With a real half
// period of 0.016 and a nominal one of 0, the 0.016 is in the header when FALSE comes back.
BOOLEAN xEMHCard::CanClose(RWCString& message) {
    StoreText(kSystemNameId, header_->GetSystemName(), &xEMSysHeader::SetSystemName);
    StoreText(kVersionId, header_->GetVersion(), &xEMSysHeader::SetVersion);
    StoreText(kDefinedById, header_->GetDefinedBy(), &xEMSysHeader::SetDefinedBy);
    StoreText(kDateId, header_->GetDateDefined(), &xEMSysHeader::SetDateDefined);
    StoreWord(kWaveformTypeId, header_->GetWaveformType(), &xEMSysHeader::SetWaveformType);
    StoreWord(kNormalizationId, header_->GetNormalization(), &xEMSysHeader::SetNormalization);
    // The waveform type has been stored by now, so the test follows the user's latest choice. In
    // the frequency domain the hidden controls are not read and their header values stay as they
    // are.
    if (!header_->IsFrequencyDomain()) {
        float v = 0;
        static_cast<xEditBox*>(GetControl(kRealHalfPeriodId))->GetFloat(&v);
        if (v == 0) {
            message = "Undefined halfperiod in real time.";
            return FALSE;
        }
        if (v != header_->GetHalfPeriodCopy()) {
            header_->SetHalfPeriodCopy(v);
            // The header holds the real half period twice, and both places must receive the new
            // value. The comparison above looks at the copy, which is also what the box was filled
            // from.
            header_->SetRealHalfPeriod(v);
            MarkChanged();
        }
        // Cleared so that the real half period cannot pass for the nominal one if GetFloat stores
        // nothing.
        v = 0;
        static_cast<xEditBox*>(GetControl(kNominalHalfPeriodId))->GetFloat(&v);
        if (v == 0) {
            message = "Undefined halfperiod in nominal time.";
            return FALSE;
        }
        if (v != header_->GetNominalHalfPeriod()) {
            header_->SetNominalHalfPeriod(v);
            MarkChanged();
        }
        StoreWord(kTxKindId, header_->GetSecondAmplitudeKind(), &xEMSysHeader::SetSecondAmplitudeKind);
        StoreWord(kRxKindId, header_->GetFirstAmplitudeKind(), &xEMSysHeader::SetFirstAmplitudeKind);
        // The file keeps its spelling of the unit while the user chose the
        // same unit, or none (a word that is in no list).
        const int unitIndex = static_cast<NListButton*>(GetControl(kTimeUnitId))->GetSelectPosition();
        if (unitIndex >= 0 && unitIndex != xEMSysHeader::TimeUnitIndex(header_->GetTimeUnit()))
            StoreWord(kTimeUnitId, header_->GetTimeUnit(), &xEMSysHeader::SetTimeUnit);
    }
    return TRUE;
}
