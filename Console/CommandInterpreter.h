#pragma once
// The one entry for console lines, typed or issued by the demo itself: the line is split into
// words, the command picked by its first word, and the replies printed into the context's
// console.
#include "Console/sCommandContext.h"
#include "Generic/CKWString.h"
#include "Generic/ResultCodes.h"

// Runs one line. 0 for an empty line and for commands that ran; E_NOINTERFACE when the context
// lacks what the command needs (nothing is printed then).
KResult ExecuteCommand(const CKWString& line, sCommandContext* context);
