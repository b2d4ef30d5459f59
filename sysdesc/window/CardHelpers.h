// What the cards of the System Description window share: telling the
// window's document about a change, comparing a grid's matrix with the
// descriptor's, filling the toolkit's drop-down lists from the descriptor's
// word lists, and the two editors of a waveform descriptor's scaling and
// response weights that the waveform and frequency cards both open.
#pragma once

#include "rw/cstring.h"

#include <vector>

class CMenuBar;
class CPoint;
class CRect;
class CSubview;
class CView;
class FloatMatrix;
class NListButton;
class RWOrdered;
class xEMWaveDesc;

// Commands of the cards to the document.
inline constexpr long kChannelCountCmd = 9401;     // data: the new number of channels
inline constexpr long kDescriptorWrittenCmd = 9407; // data: the waveform descriptor
inline constexpr long kCommonOnCmd = 9405;
inline constexpr long kCommonOffCmd = 9406;
// A grid changed its number of rows in use.
inline constexpr long kGridRowsChangedCmd = 9400;
inline constexpr long kShowClipboardCmd = 32032;
inline constexpr long kEditMenuTag = 32025;

// Sets the save flag of the view's window's document.
void MarkDocumentChanged(const CView* v);
// Sends the command to the view's window's document (nothing without one).
void SendToDocument(const CView* v, long command, void* data);

// The centre of the view's window, where the cards' editors open.
CPoint WindowCentre(const CView* v);

// Same shape and the same values, whatever the index bases.
bool SameValues(const FloatMatrix& a, const FloatMatrix& b);

// The words of a list of collectable strings, in order.
std::vector<RWCString> Words(const RWOrdered& list);
// A drop-down list of the words with the current word selected (none when
// it is not among them); it sends the command (none for NULLcmd).
NListButton* MakeWordList(CSubview* parent, const CRect& frame, long id, const RWOrdered& words,
                          const RWCString& current, long command);

// Edit menu submenus of a card's clipboard table: the submenu's tag is
// followed by the tags of its "Cut", "Copy" and "Paste".
void AddClipboardSubmenu(CMenuBar* bar, const RWCString& title, long tag);
void RemoveClipboardSubmenu(CMenuBar* bar, long tag);
// Cut and Copy of each submenu enabled; Paste and the clipboard viewer
// enabled only while the clipboard holds text.
bool UpdateClipboardSubmenus(CMenuBar* bar, const std::vector<long>& tags);

// A modal editor of two labelled values centred on the view's window;
// true when the user confirmed and a value changed (then both are set).
bool EditValuePair(const CView* v, const RWCString& title, float width, const RWCString& firstLabel,
                   const RWCString& secondLabel, float& first, float& second);
// "Edit Response Weights": the descriptor's weights in a one-column grid
// editor; true when the user confirmed and a weight changed.
bool EditResponseWeights(const CView* v, xEMWaveDesc& desc);
