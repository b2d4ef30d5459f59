// Command numbers of the window protocol between the application, its
// documents and their windows (see xDocument.h), and the menu tags the
// window bases share.
#pragma once

inline constexpr long kRedrawCmd = 352;               // a document: redraw its windows
inline constexpr long kRedrawWindowCmd = 353;         // a window: redraw itself
inline constexpr long kFullSizeCmd = 501;             // [CPoint*] full size and cascade
inline constexpr long kSmallSizeCmd = 502;            // [CPoint*] small size and cascade
inline constexpr long kRemoveWindowItemCmd = 503;     // [short* tag]
inline constexpr long kAddWindowItemCmd = 505;        // [short* tag] add or check it
inline constexpr long kInstallWindowsMenuCmd = 506;   // [CSubmenu*] to windows
inline constexpr long kAskWindowsMenuCmd = 507;       // [CBoss* asker] to the application
inline constexpr long kWindowsMenuCmd = 508;          // [CSubmenu*] the submenu to use
inline constexpr long kCascadeCmd = 510;              // [CPoint*]
inline constexpr long kRaiseWindowCmd = 511;          // [short* tag]
inline constexpr long kWindowOwnerCmd = 512;          // [CWindow*] the answer to 513
inline constexpr long kFindWindowOwnerCmd = 513;      // [short* tag]

inline constexpr long kSurveyInfoTag = 5013;          // View > SurveyInfo
inline constexpr long kHelpMenuTag = 32450;
