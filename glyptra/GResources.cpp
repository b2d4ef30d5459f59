// The library's dialog templates, registered as its module's resources.
#include "glyptra/GResources.h"

#include "mfc/wnd.h"

#include <memory>
#include <vector>

using namespace mfc;

namespace {

constexpr DWORD kRadioFirst = BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP;
constexpr DWORD kRadio = BS_AUTORADIOBUTTON;
constexpr DWORD kPicture = SS_BITMAP;

const DialogTemplate templates[] = {
    {IDD_DISTRIBUTOR_LIN, "", 140, 70, "MS Sans Serif", 8,
     {{IDC_STATIC, "STATIC", "#132", 4, 4, 96, 48, kPicture}}, WS_CHILD},
    {IDD_DISTRIBUTOR_QUAD, "", 140, 70, "MS Sans Serif", 8,
     {{IDC_STATIC, "STATIC", "#136", 4, 4, 96, 48, kPicture},
      {IDC_QUAD_INCREASE, "BUTTON", "", 108, 10, 12, 10, kRadioFirst},
      {IDC_QUAD_DECREASE, "BUTTON", "", 108, 30, 12, 10, kRadio}},
     WS_CHILD},
    {IDD_DISTRIBUTOR_LOG, "", 140, 70, "MS Sans Serif", 8,
     {{IDC_STATIC, "STATIC", "#135", 4, 4, 96, 48, kPicture},
      {IDC_LOG_INCREASE, "BUTTON", "", 108, 10, 12, 10, kRadioFirst},
      {IDC_LOG_DECREASE, "BUTTON", "", 108, 30, 12, 10, kRadio},
      {IDC_STATIC, "STATIC", "Exponent", 4, 56, 34, 8, SS_LEFT},
      {IDC_EXPONENT, "EDIT", "", 40, 54, 40, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
      {IDC_EXPONENT_SPIN, "msctls_updown32", "Spin1", 80, 54, 10, 12, UDS_ARROWKEYS}},
     WS_CHILD},
    {IDD_POINT_INTERPOLATOR, "Point Interpolator", 200, 150, "MS Sans Serif", 8,
     {{IDC_STATIC, "BUTTON", "Interpolation Type", 6, 4, 92, 34, BS_GROUPBOX},
      {IDC_INTERPOLATION_TYPE, "COMBOBOX", "", 12, 16, 80, 60, CBS_DROPDOWNLIST | WS_TABSTOP},
      {IDC_STATIC, "BUTTON", "Curvature Mode", 104, 4, 92, 34, BS_GROUPBOX},
      {IDC_CURVATURE_MODE, "COMBOBOX", "", 110, 16, 80, 60, CBS_DROPDOWNLIST | WS_TABSTOP},
      {IDC_PARAMETERS, "BUTTON", "Parameters", 6, 42, 190, 100, BS_GROUPBOX}},
     WS_CHILD},
};

struct Registrations {
    Registrations() {
        for (const DialogTemplate& t : templates) entries.emplace_back(std::make_unique<DialogTemplateRegistration>(&t));
    }
    std::vector<std::unique_ptr<DialogTemplateRegistration>> entries;
} registrations;

} // namespace
