/*
 * Derives a device's resolutions from its pixel and millimetre sizes, and a window's logical
 * rectangle from its client rectangle. The two halves are independent, and the constructor fills
 * whichever it gets pointers for.
 */
#include "glyptra/DeviceCaps.h"

#include "mfc/dc.h"

using namespace mfc;

CUtil_DeviceCaps::CUtil_DeviceCaps(CDC* device, CClientDC* clientDC, CWnd* view) {
    if (device) SetDeviceCaps(device);
    if (clientDC && view) SetWindowCaps(clientDC, view);
}

void CUtil_DeviceCaps::SetDeviceCaps(CDC* device) {
    if (!device)
        return;
    SetDeviceCaps(device->GetDeviceCaps(HORZRES), device->GetDeviceCaps(VERTRES), device->GetDeviceCaps(HORZSIZE),
                  device->GetDeviceCaps(VERTSIZE));
}

void CUtil_DeviceCaps::SetDeviceCaps(double hPixels, double vPixels, double hMillimetres, double vMillimetres) {
    hPx_ = hPixels;
    vPx_ = vPixels;
    hMm_ = hMillimetres;
    vMm_ = vMillimetres;
    // The factor is 1 / 25.4, inches per millimetre. For 1920 pixels over 480 mm the horizontal
    // results are 4 per millimetre, 101.6 per inch and 4000 per metre.
    hIn_ = hMm_ * 0.03937007874015748;
    vIn_ = vMm_ * 0.03937007874015748;
    hPpmm_ = hPx_ / hMm_;
    vPpmm_ = vPx_ / vMm_;
    hPpi_ = hPpmm_ * 25.4;
    vPpi_ = vPpmm_ * 25.4;
    hPpm_ = hPpmm_ * 1000;
    vPpm_ = vPpmm_ * 1000;
}

void CUtil_DeviceCaps::SetWindowCaps(CClientDC* clientDC, CWnd* view) {
    if (!clientDC || !view) return;
    view->GetClientRect(&device_);
    POINT corners[2] = {{device_.left, device_.top}, {device_.right, device_.bottom}};
    clientDC->DPtoLP(corners, 2);
    logical_ = RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
}

// Factors accumulate over repeated calls until SetDeviceCaps recomputes everything. Millimetre and
// inch sizes stay.
void CUtil_DeviceCaps::ApplyStretchFactor(double f) {
    hPx_ *= f;
    vPx_ *= f;
    hPpm_ *= f;
    vPpm_ *= f;
    hPpmm_ *= f;
    vPpmm_ *= f;
    hPpi_ *= f;
    vPpi_ *= f;
}
