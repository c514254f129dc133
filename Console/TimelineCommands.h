#pragma once
// The "timeline" and "spline" commands: which camera splines the timeline view shows, their
// enabled flags, the camera spline file, and listing and creating camera splines.
#include "Console/sCommandContext.h"
#include "Generic/CKArray.h"
#include "Generic/CKWString.h"
#include "Generic/ResultCodes.h"

// words[0] is the command word.
KResult RunTimelineCommand(const CKArray<CKWString>& words, sCommandContext* context);
KResult RunSplineCommand(const CKArray<CKWString>& words, sCommandContext* context);
