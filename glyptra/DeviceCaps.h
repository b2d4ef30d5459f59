// The physical properties of an output device and of a view's window in
// one value: sizes in pixels, millimetres and inches, resolutions per
// metre, millimetre and inch, and the window's client rectangle in device
// and logical units, with the scale factors of printing and of the screen.
#pragma once

#include "mfc/geometry.h"

namespace mfc {
class CDC;
class CClientDC;
class CWnd;
} // namespace mfc

class CUtil_DeviceCaps {
public:
    CUtil_DeviceCaps() = default;
    CUtil_DeviceCaps(mfc::CDC* device, mfc::CClientDC* clientDC, mfc::CWnd* view);
    CUtil_DeviceCaps(const CUtil_DeviceCaps&) = default;
    CUtil_DeviceCaps& operator=(const CUtil_DeviceCaps&) = default;

    // From the device's size in pixels and millimetres; null changes nothing.
    void SetDeviceCaps(mfc::CDC* device);
    void SetDeviceCaps(double hPixels, double vPixels, double hMillimetres, double vMillimetres);
    // The view's client rectangle, in device units and converted to the
    // client device context's logical units.
    void SetWindowCaps(mfc::CClientDC* clientDC, mfc::CWnd* view);
    // Scales the sizes in pixels and the six resolutions.
    void ApplyStretchFactor(double f);

    double GetHSize_px() const { return hPx_; }
    double GetVSize_px() const { return vPx_; }
    double GetHSize_mm() const { return hMm_; }
    double GetVSize_mm() const { return vMm_; }
    double GetHSize_in() const { return hIn_; }
    double GetVSize_in() const { return vIn_; }
    double GetHPP_m() const { return hPpm_; }
    double GetVPP_m() const { return vPpm_; }
    double GetHPP_mm() const { return hPpmm_; }
    double GetVPP_mm() const { return vPpmm_; }
    double GetHPP_in() const { return hPpi_; }
    double GetVPP_in() const { return vPpi_; }
    int GetDWHSize() const { return device_.right - device_.left; }
    int GetDWVSize() const { return device_.bottom - device_.top; }
    int GetDWHOrigin() const { return device_.left; }
    int GetDWVOrigin() const { return device_.top; }
    int GetLWHSize() const { return logical_.right - logical_.left; }
    int GetLWVSize() const { return logical_.bottom - logical_.top; }
    int GetLWHOrigin() const { return logical_.left; }
    int GetLWVOrigin() const { return logical_.top; }
    double GetHScaleFactor_Print(double w) const { return hPpm_ / w; }
    double GetVScaleFactor_Print(double h) const { return vPpm_ / h; }
    double GetHScaleFactor_Screen(double w) const { return GetLWHSize() / w; }
    double GetVScaleFactor_Screen(double h) const { return GetLWVSize() / h; }

private:
    double hPx_ = 0, vPx_ = 0, hMm_ = 0, vMm_ = 0, hIn_ = 0, vIn_ = 0;
    double hPpm_ = 0, vPpm_ = 0, hPpmm_ = 0, vPpmm_ = 0, hPpi_ = 0, vPpi_ = 0;
    mfc::RECT device_;
    mfc::RECT logical_;
};
