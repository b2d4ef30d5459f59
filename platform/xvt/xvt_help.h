// Help files. A help file is text: a line "#topic <number> <title>" starts a
// topic, whose text runs to the next such line; lines starting with "#" that
// are not topics are comments. A displayed topic shows in a read-only text
// window titled by the topic's title.
#pragma once

#include "xvt/xvt_type.h"

struct XvtHelpFile;
using XVT_HELP_INFO = XvtHelpFile*;
inline constexpr XVT_HELP_INFO NULL_HELP_INFO = nullptr;

// Opens and reads the file; null when it cannot be read or holds no topic.
XVT_HELP_INFO xvt_help_open_helpfile(const FILE_SPEC* fs, unsigned long flags);
XVT_HELP_INFO xvt_help_open_path(const char* path);
BOOLEAN xvt_help_display_topic(XVT_HELP_INFO h, long topic);
void xvt_help_close_helpfile(XVT_HELP_INFO h);
// The text of a topic ("" when the file has no such topic).
const char* xvt_help_get_topic_text(XVT_HELP_INFO h, long topic);
