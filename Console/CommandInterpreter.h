#pragma once
// The one entry for console lines, typed or issued by the demo itself: the line is split into
// words, the command picked by its first word, and the replies printed into the context's
// console.
#include "Console/sCommandContext.h"
#include "Generic/CKArray.h"
#include "Generic/CKWString.h"
#include "Generic/ResultCodes.h"

#include <span>

// One console command as the interpreter knows it: how it is named, what it answers "help" with,
// and what runs it.
struct sConsoleCommand {
    const char16_t* name;
    // "beat", "time" and "help" are named by the first word of the split line; the others by the
    // text of the line before its first space.
    bool namedByFirstWord;
    // The usage line, without "Usage: ".
    const char16_t* usage;
    // What the command does, in one line.
    const char16_t* summary;
    KResult (*run)(const CKWString& line, const CKArray<CKWString>& words,
                   sCommandContext* context);
};

// Every command, in the order a line is matched against them.
std::span<const sConsoleCommand> ConsoleCommands();

// Runs one line. 0 for an empty line and for commands that ran; E_NOINTERFACE when the context
// lacks what the command needs (nothing is printed then).
KResult ExecuteCommand(const CKWString& line, sCommandContext* context);
