/*
 * Turns one console line into a call of a command handler. ExecuteCommand splits the line and
 * walks kCommands; the first entry whose name matches receives the raw line, the words and the
 * context, and its result goes back to the caller unchanged. Handlers test the context for the
 * parts they need and return E_NOINTERFACE when one is absent, whereas a missing or unknown
 * parameter is answered with text and S_OK. Help reads the same table, so a new entry there is
 * both runnable and listed.
 */
#include "Console/CommandInterpreter.h"

#include "Application/CKMusic.h"
#include "Console/CKConsole.h"
#include "Console/CommandText.h"
#include "Console/TimelineCommands.h"
#include "Console/sDemoLink.h"
#include "Generic/CKArray.h"
#include "Generic/CKTimer.h"

#include <cmath>
#include <limits>

namespace {

// Beats are shown as whole numbers; times too large for one saturate instead of overflowing.
std::int32_t truncateBeat(float beats) {
    // NaN compares false with both bounds below, so without this test it would reach the cast,
    // whose result is undefined for it.
    if (std::isnan(beats))
        return 0;
    // 2147483648 is 2^31 and exact as a float, while the largest int, 2147483647, is not;
    // comparing with >= keeps every value that is too large away from the cast.
    if (beats >= 2147483648.0f)
        return std::numeric_limits<std::int32_t>::max();
    if (beats <= -2147483648.0f)
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(beats);
}

KResult runEcho(const CKWString& line, const CKArray<CKWString>& words, sCommandContext* ctx) {
    if (ctx->console == nullptr)
        return E_NOINTERFACE;
    if (words.GetCount() < 2) {
        ctx->console->PrintLine(CKWString(u"-- Missing parameter."));
        return S_OK;
    }
    // Everything after the command word and the one character that ends it, as typed.
    const std::int32_t start = words[0].GetLength() + 1;
    // For "echo  a" with two spaces, start is 4 + 1 = 5, so the second space survives and " a" is
    // printed. Quotes survive too, because the text is cut from the line and not joined from the
    // words.
    ctx->console->PrintLine(line.Mid(start, line.GetLength() - start));
    return S_OK;
}

KResult runStat(const CKWString&, const CKArray<CKWString>& words, sCommandContext* ctx) {
    if (ctx->demo == nullptr || ctx->console == nullptr || ctx->demoLink == nullptr ||
        ctx->demoLink->getStats == nullptr)
        return E_NOINTERFACE;
    if (words.GetCount() < 2) {
        ctx->console->PrintLine(CKWString(u"-- Missing parameter."));
        return S_OK;
    }
    CKWString text;
    // A failure of getStats becomes a reply naming the word; the command itself still counts as
    // run.
    if (Failed(ctx->demoLink->getStats(ctx->demo, &text, words[1])))
        ctx->console->PrintLine(u"-- Unknown constant: " + words[1]);
    else
        ctx->console->PrintLine(text);
    return S_OK;
}

// Converts between beats and seconds with the timer's tempo: the bare command reads the timer,
// while a number moves the music and prints nothing.
KResult runBeat(const CKWString&, const CKArray<CKWString>& words, sCommandContext* ctx) {
    if (ctx->console == nullptr || ctx->music == nullptr || ctx->timer == nullptr)
        return E_NOINTERFACE;
    const std::int32_t bpm = ctx->timer->GetBeatsPerMinute();
    if (words.GetCount() == 1) {
        // At 183 beats per minute and 10 seconds this gives about 30.5, shown as 30.
        const float beats = static_cast<float>(bpm) * (ctx->timer->GetCurrentTime() / 60.0f);
        CKWString text;
        text.Format(u"%d", truncateBeat(beats));
        ctx->console->PrintLine(text);
        return S_OK;
    }
    // Without a tempo no beat has a time.
    if (bpm == 0)
        return S_OK;
    const std::int32_t beat = ParseCommandInt(words[1]);
    // Beat 61 at 183 beats per minute seeks to 61 * 60 / 183 = 20 seconds. The beat becomes a
    // float before the multiplication, so a large number typed by the user cannot overflow an int.
    ctx->music->Seek(static_cast<float>(beat) * 60.0f / static_cast<float>(bpm));
    return S_OK;
}

KResult runTime(const CKWString&, const CKArray<CKWString>&, sCommandContext* ctx) {
    if (ctx->console == nullptr || ctx->timer == nullptr)
        return E_NOINTERFACE;
    ctx->console->PrintLine(FormatTrimmed(ctx->timer->GetCurrentTime()));
    return S_OK;
}

KResult runReload(const CKWString&, const CKArray<CKWString>&, sCommandContext* ctx) {
    if (ctx->demo == nullptr || ctx->demoLink == nullptr || ctx->demoLink->reloadMedia == nullptr)
        return E_NOINTERFACE;
    return ctx->demoLink->reloadMedia(ctx->demo);
}

KResult runWatch(const CKWString&, const CKArray<CKWString>& words, sCommandContext* ctx) {
    if (ctx->demo == nullptr || ctx->console == nullptr || ctx->demoLink == nullptr ||
        ctx->demoLink->watchMedia == nullptr)
        return E_NOINTERFACE;
    // The comparison is exact, so "On" gets the usage reply as well. The count is tested first
    // because words[1] exists only from two words up.
    if (words.GetCount() < 2 || (words[1] != u"on" && words[1] != u"off")) {
        ctx->console->PrintLine(CKWString(u"-- Missing parameter. Usage: watch <on/off>"));
        return S_OK;
    }
    return ctx->demoLink->watchMedia(ctx->demo, words[1] == u"on");
}

KResult runTimeline(const CKWString&, const CKArray<CKWString>& words, sCommandContext* ctx) {
    return RunTimelineCommand(words, ctx);
}

KResult runSpline(const CKWString&, const CKArray<CKWString>& words, sCommandContext* ctx) {
    return RunSplineCommand(words, ctx);
}

// Declared ahead because the table points at runHelp, and runHelp in turn walks the table.
KResult runHelp(const CKWString& line, const CKArray<CKWString>& words, sCommandContext* ctx);

// Matching stops at the first entry that fits, and help lists the entries in this order. The
// second column chooses what the name is compared with: the first split word when true, the raw
// text before the first space when false.
constexpr sConsoleCommand kCommands[] = {
    {u"echo", false, u"echo <text>", u"Prints the text as typed.", &runEcho},
    {u"stat", false, u"stat <timeline/volume>",
     u"Prints the counts of the timeline's slices, or the music's peak and average volume.",
     &runStat},
    {u"timeline", false, kTimelineUsage,
     u"Chooses the camera splines the timeline view shows and enables; saves and loads the "
     u"camera spline file (a relative name is taken in the working folder); show toggles the "
     u"view.",
     &runTimeline},
    {u"spline", false, kSplineUsage,
     u"Lists the camera spline sets or the splines of one axis; creates a set or one spline.",
     &runSpline},
    {u"beat", true, u"beat [beat number]",
     u"Prints the current beat, or seeks the music to the beat given.", &runBeat},
    {u"time", true, u"time", u"Prints the music time in seconds.", &runTime},
    {u"reload", true, u"reload",
     u"Development mode: loads again now every effect file, picture, tag and the camera path "
     u"whose contents changed since they were loaded, naming each (unsaved camera edits are "
     u"kept).",
     &runReload},
    {u"watch", true, u"watch <on/off>",
     u"Development mode: starts or stops taking the media files as they are saved.", &runWatch},
    {u"help", true, u"help [command]",
     u"Lists every command with its usage, or shows one command's usage and what it does.",
     &runHelp},
};

const sConsoleCommand* findCommand(const CKWString& name) {
    for (const sConsoleCommand& command : kCommands) {
        if (name == command.name)
            return &command;
    }
    return nullptr;
}

KResult runHelp(const CKWString&, const CKArray<CKWString>& words, sCommandContext* ctx) {
    if (ctx->console == nullptr)
        return E_NOINTERFACE;
    CKConsole* console = ctx->console;
    // Two spaces after "help" make words[1] an empty word, which is treated like a bare "help"
    // instead of being looked up.
    if (words.GetCount() < 2 || words[1].IsEmpty()) {
        console->PrintLine(CKWString(u"Commands (help <command> for one):"));
        for (const sConsoleCommand& command : kCommands)
            console->PrintLine(u"  " + CKWString(command.usage));
        return S_OK;
    }
    const sConsoleCommand* command = findCommand(words[1]);
    if (command == nullptr) {
        console->PrintLine(u"-- No such command: " + words[1] + u". Type help for the list.");
        return S_OK;
    }
    console->PrintLine(u"Usage: " + CKWString(command->usage));
    console->PrintLine(CKWString(command->summary));
    return S_OK;
}

} // namespace

// The span refers to the constant table itself, so it stays valid for the whole run and nothing
// has to be freed.
std::span<const sConsoleCommand> ConsoleCommands() {
    return kCommands;
}

KResult ExecuteCommand(const CKWString& line, sCommandContext* context) {
    if (context == nullptr)
        return E_NOINTERFACE;
    CKArray<CKWString> words;
    // Returning here for a line without words is what makes words[0] valid in the rest of the
    // function.
    if (SplitWords(line, &words, u' ', u'\'') == 0)
        return S_OK;

    // Most commands are named by the text before the first space; "beat", "time" and "help" by
    // the first word of the split line.
    std::int32_t space = 0;
    // The two names differ when quotes are used: for "'time'" the first word is time and matches,
    // while "'echo' a" has the head "'echo'", quotes included, and matches no entry.
    while (space < line.GetLength() && line[space] != u' ')
        ++space;
    const CKWString head = line.Mid(0, space);
    for (const sConsoleCommand& command : kCommands) {
        if ((command.namedByFirstWord ? words[0] : head) == command.name)
            return command.run(line, words, context);
    }

    // The console is tested this late because some commands, such as reload, run without one; here
    // it is needed for the reply.
    if (context->console == nullptr)
        return E_NOINTERFACE;
    context->console->PrintLine(u"-- Unkown command: " + words[0] + u" (help lists the commands)");
    return S_OK;
}
