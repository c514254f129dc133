#pragma once
// The "timeline" and "spline" commands: which camera splines the timeline view shows, their
// enabled flags, the camera spline file, and listing and creating camera splines.
#include "Console/sCommandContext.h"
#include "Generic/CKArray.h"
#include "Generic/CKWString.h"
#include "Generic/ResultCodes.h"

// The usage lines of the two commands, as "help" and their missing-parameter replies give them.
inline constexpr const char16_t* kTimelineUsage =
    u"timeline <add/remove/clear/save/load/enable/disable/show> [slice id/set/filename] [set id]";
inline constexpr const char16_t* kSplineUsage = u"spline <list/create/delete> <set/x/y/z/rx/ry/rz>";

// words[0] is the command word.
KResult RunTimelineCommand(const CKArray<CKWString>& words, sCommandContext* context);
KResult RunSplineCommand(const CKArray<CKWString>& words, sCommandContext* context);
