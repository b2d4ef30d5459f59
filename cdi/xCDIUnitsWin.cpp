/*
 * Turns a three-bit set of output units into three check boxes and back. The constructor builds
 * the boxes, Bind loads them from the caller's integer and keeps its address, and DoCommand stores
 * the selection when the done command arrives. The integer must stay alive until then, or be
 * unbound by passing null to Bind.
 */
#include "cdi/xCDIUnitsWin.h"

#include "powerpp/font.h"

namespace {

// Index i ties kBits, kCaptions and boxes_ together, so the entries must keep the same order; the
// three kOnly commands rely on it as well.
constexpr std::int32_t kBits[3] = {1, 2, 4};
const char* const kCaptions[3] = {"Conductivity in milliSiemens.", "Conductivity in Siemens.",
                                  "Resistivity in OhmMetres."};
const char* const kHelp = " The options for output of CDI\n provide your selection of the\n following: \n(1) "
                          "Conductivity in milliSiemens\n(2) Conductivity in Siemens\n(3) Resistivity in Ohm "
                          "Metres.\nFor each selected option the data\nwritten to a Geosoft database in\nmultichannel "
                          "(arrayed) format. Note\nthat you can select any combination\nof these options and output "
                          "will create\nboth CDI conductivity results as well\nas Layered results.";

} // namespace

xCDIUnitsWin::xCDIUnitsWin(CDocument* doc, const CRect& frame, const RWCString& title)
    : xDoneHelpWin(doc, frame, title) {
    const float width = frame.Width();
    const CFont font("system", 0, 9);
    for (int i = 0; i < 3; ++i) {
        const float top = 25.0f * static_cast<float>(i + 1);
        boxes_[i] = new NCheckBox(this, CRect(5, top, width, top + 20), kCaptions[i]);
        boxes_[i]->SetFont(font);
    }
    SetText(kHelp);
    if (NScrollText* help = GetHelpText()) {
        CRect r = help->GetFrame();
        r.right += 65;
        help->Size(r);
    }
}

void xCDIUnitsWin::Bind(std::int32_t* units) {
    units_ = units;
    for (int i = 0; i < 3; ++i)
        boxes_[i]->Select(units && (*units & kBits[i]) ? TRUE : FALSE);
}

BOOLEAN xCDIUnitsWin::DoCommand(long command, void* data) {
    // The ids are consecutive, so the offset from the first names the box to keep: 30045 gives 1
    // and clears boxes 0 and 2. The kept box is not selected here.
    if (command >= kOnlyMilliSiemens && command <= kOnlyOhmMetres) {
        const int keep = static_cast<int>(command - kOnlyMilliSiemens);
        for (int i = 0; i < 3; ++i)
            if (i != keep)
                boxes_[i]->Deselect();
        return TRUE;
    }
    if (command == kDoneCmd && units_) {
        // Built up from zero, so bits other than 1, 2 and 4 in the bound value are dropped; boxes
        // 0 and 2 give 1 | 4 = 5.
        std::int32_t bits = 0;
        for (int i = 0; i < 3; ++i)
            if (boxes_[i]->IsSelected())
                bits |= kBits[i];
        *units_ = bits;
    }
    return xDoneHelpWin::DoCommand(command, data);
}
