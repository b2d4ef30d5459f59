// Command and notice numbers of the window-free floor: the File menu's
// items that file documents enable, and the notices a process factory
// sends to its process.
#pragma once

// The File menu.
inline constexpr long kFileNewTag = 32001;
inline constexpr long kFileOpenTag = 32002;
inline constexpr long kFileCloseTag = 32003;
inline constexpr long kFileSaveTag = 32004;
inline constexpr long kFileSaveAsTag = 32005;
inline constexpr long kFilePrintSetupTag = 32007;
inline constexpr long kFilePrintTag = 32008;
inline constexpr long kFileExitTag = 32009;

// A process factory's notices to its process (see xPrsFactory.h).
inline constexpr long kFactoryStepNotice = 1205;
inline constexpr long kFactoryItemNotice = 1206;
inline constexpr long kFactoryRangeNotice = 1207;
inline constexpr long kFactoryMessageNotice = 1216;
