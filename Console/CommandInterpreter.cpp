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
    if (std::isnan(beats))
        return 0;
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
    ctx->console->PrintLine(line.Mid(start, line.GetLength() - start));
    return S_OK;
}

KResult runStat(const CKArray<CKWString>& words, sCommandContext* ctx) {
    if (ctx->demo == nullptr || ctx->console == nullptr || ctx->demoLink == nullptr ||
        ctx->demoLink->getStats == nullptr)
        return E_NOINTERFACE;
    if (words.GetCount() < 2) {
        ctx->console->PrintLine(CKWString(u"-- Missing parameter."));
        return S_OK;
    }
    CKWString text;
    if (Failed(ctx->demoLink->getStats(ctx->demo, &text, words[1])))
        ctx->console->PrintLine(u"-- Unknown constant: " + words[1]);
    else
        ctx->console->PrintLine(text);
    return S_OK;
}

KResult runBeat(const CKArray<CKWString>& words, sCommandContext* ctx) {
    if (ctx->console == nullptr || ctx->music == nullptr || ctx->timer == nullptr)
        return E_NOINTERFACE;
    const std::int32_t bpm = ctx->timer->GetBeatsPerMinute();
    if (words.GetCount() == 1) {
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
    ctx->music->Seek(static_cast<float>(beat) * 60.0f / static_cast<float>(bpm));
    return S_OK;
}

KResult runTime(sCommandContext* ctx) {
    if (ctx->console == nullptr || ctx->timer == nullptr)
        return E_NOINTERFACE;
    ctx->console->PrintLine(FormatTrimmed(ctx->timer->GetCurrentTime()));
    return S_OK;
}

KResult runReload(sCommandContext* ctx) {
    if (ctx->demo == nullptr || ctx->demoLink == nullptr || ctx->demoLink->reloadMedia == nullptr)
        return E_NOINTERFACE;
    return ctx->demoLink->reloadMedia(ctx->demo);
}

KResult runWatch(const CKArray<CKWString>& words, sCommandContext* ctx) {
    if (ctx->demo == nullptr || ctx->console == nullptr || ctx->demoLink == nullptr ||
        ctx->demoLink->watchMedia == nullptr)
        return E_NOINTERFACE;
    if (words.GetCount() < 2 || (words[1] != u"on" && words[1] != u"off")) {
        ctx->console->PrintLine(CKWString(u"-- Missing parameter. Usage: watch on|off"));
        return S_OK;
    }
    return ctx->demoLink->watchMedia(ctx->demo, words[1] == u"on");
}

} // namespace

KResult ExecuteCommand(const CKWString& line, sCommandContext* context) {
    if (context == nullptr)
        return E_NOINTERFACE;
    CKArray<CKWString> words;
    if (SplitWords(line, &words, u' ', u'\'') == 0)
        return S_OK;

    // Most commands are named by the text before the first space; "beat" and "time" by the
    // first word of the split line.
    std::int32_t space = 0;
    while (space < line.GetLength() && line[space] != u' ')
        ++space;
    const CKWString head = line.Mid(0, space);

    if (head == u"echo")
        return runEcho(line, words, context);
    if (head == u"stat")
        return runStat(words, context);
    if (head == u"timeline")
        return RunTimelineCommand(words, context);
    if (head == u"spline")
        return RunSplineCommand(words, context);
    if (words[0] == u"beat")
        return runBeat(words, context);
    if (words[0] == u"time")
        return runTime(context);
    if (words[0] == u"reload")
        return runReload(context);
    if (words[0] == u"watch")
        return runWatch(words, context);

    if (context->console == nullptr)
        return E_NOINTERFACE;
    context->console->PrintLine(u"-- Unkown command: " + words[0]);
    return S_OK;
}
