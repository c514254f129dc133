/*
 * Carries out the "timeline" and "spline" console commands on already split words, where words[0]
 * is the command, words[1] the verb and words[2] its object. Timeline verbs act on the timeline in
 * the context, and their replies pass through a Replier that tolerates a missing console. Spline
 * verbs read or extend the context's slice list, taking the targets of new splines from the camera
 * and their length from the music. Failed operations are reported as text with S_OK; E_NOINTERFACE
 * is kept for a context without the needed objects.
 */
#include "Console/TimelineCommands.h"

#include "Application/CKMusic.h"
#include "Console/CKConsole.h"
#include "Console/CommandText.h"
#include "Engine/CKCamera.h"
#include "Generic/FilePath.h"
#include "Timeline/CKFxTimeLine.h"
#include "Timeline/CameraSplines.h"

#include <cerrno>
#include <cstring>

namespace {

CKWString missingReply(const char16_t* usage) {
    return u"-- Missing parameter. Usage: " + CKWString(usage);
}

// Replies go to the console when there is one; the actions happen either way.
struct Replier {
    CKConsole* console;
    void operator()(const CKWString& text) const {
        if (console != nullptr)
            console->PrintLine(text);
    }
    // Wraps a literal and forwards it to the overload above, so the console test stands in one
    // place.
    void operator()(const char16_t* text) const { (*this)(CKWString(text)); }
};

// The forms "<verb> set n" (four words) and "<verb> i" (three words), with the replies for each.
struct sSetOrIndexForm {
    KResult (CKFxTimeLine::*setOperation)(std::int32_t);
    KResult (CKFxTimeLine::*indexOperation)(std::int32_t);
    const char16_t* setSuccess;
    const char16_t* setFailure;
    const char16_t* indexSuccess;
    const char16_t* indexFailure;
};

// The word "set" decides the form: "remove set 2" calls setOperation with 2, "remove 5" calls
// indexOperation with 5. Each form tests the word count before reading its number, so "remove set"
// gets the usage reply.
void runSetOrIndex(const sSetOrIndexForm& form, const CKArray<CKWString>& words,
                   CKFxTimeLine* timeline, const Replier& reply) {
    if (words.GetCount() < 3) {
        reply(missingReply(kTimelineUsage));
        return;
    }
    if (words[2] == u"set") {
        if (words.GetCount() < 4) {
            reply(missingReply(kTimelineUsage));
            return;
        }
        const KResult result = (timeline->*form.setOperation)(ParseCommandInt(words[3]));
        reply(Succeeded(result) ? form.setSuccess : form.setFailure);
        return;
    }
    const KResult result = (timeline->*form.indexOperation)(ParseCommandInt(words[2]));
    reply(Succeeded(result) ? form.indexSuccess : form.indexFailure);
}

// The file a line names: the author's names are taken in the working folder, the demo's own
// media names are left for the timeline to find beside the executable.
CKWString fileName(const CKWString& typed, const sCommandContext* ctx) {
    return ctx->mediaFileNames ? typed : CKWString::FromUtf8(ResolveWorkingPath(typed));
}

// Kept apart from runSetOrIndex because the set form checks its number first and gives the same
// reply whatever addSplineSet does.
void runAdd(const CKArray<CKWString>& words, CKFxTimeLine* timeline, const Replier& reply) {
    if (words.GetCount() < 3) {
        reply(missingReply(kTimelineUsage));
        return;
    }
    if (words[2] == u"set") {
        if (words.GetCount() < 4) {
            reply(missingReply(kTimelineUsage));
            return;
        }
        // ParseCommandInt yields 0 for a word without digits, so without this test a mistyped word
        // would be taken as set 0.
        if (!IsNumber(words[3].c_str())) {
            reply(u"-- Given spline set is is not a number. ");
            return;
        }
        // Reported as loaded even when there is no such set (nothing is shown then).
        timeline->addSplineSet(ParseCommandInt(words[3]));
        reply(u"-- Loaded spline set. ");
        return;
    }
    const KResult result = timeline->addSpline(ParseCommandInt(words[2]));
    reply(Succeeded(result) ? u"-- Spline loaded. " : u"-- Invalid argument. ");
}

} // namespace

// Only the timeline is required, so lines issued without a console still take effect, silently.
// The context itself must not be null; ExecuteCommand has tested that before a handler runs.
KResult RunTimelineCommand(const CKArray<CKWString>& words, sCommandContext* ctx) {
    CKFxTimeLine* timeline = ctx->timeline;
    if (timeline == nullptr)
        return E_NOINTERFACE;
    const Replier reply{ctx->console};
    if (words.GetCount() < 2) {
        reply(missingReply(kTimelineUsage));
        return S_OK;
    }
    const CKWString& verb = words[1];
    if (verb == u"add") {
        runAdd(words, timeline, reply);
    } else if (verb == u"remove") {
        runSetOrIndex({&CKFxTimeLine::removeSplineSet, &CKFxTimeLine::removeSpline,
                       u"-- Spline set removed from timeline.",
                       u"-- Requested spline set is not in timeline.",
                       u"-- Spline removed from timeline.",
                       u"-- Requested spline is not in timeline."},
                      words, timeline, reply);
    } else if (verb == u"clear") {
        timeline->clearSplines();
        reply(u"-- Timeline cleared. ");
    } else if (verb == u"save") {
        if (words.GetCount() < 3) {
            reply(missingReply(kTimelineUsage));
            return S_OK;
        }
        const CKWString file = fileName(words[2], ctx);
        // Cleared first because a successful library call need not reset errno; otherwise an older
        // error could be shown as the reason for this failure.
        errno = 0;
        if (Succeeded(timeline->saveCameraSplines(file))) {
            reply(u"-- Timeline saved. ");
        } else {
            // The writer leaves the system's reason in errno.
            const int error = errno;
            // A zero here means the save failed without a system error, so a fixed text stands in.
            // The pointer from strerror may be overwritten by a later call, hence its immediate
            // use in the reply.
            const char* reason = error != 0 ? std::strerror(error) : "it could not be written";
            reply(u"-- Error saving timeline to " + file + u": " + CKWString::FromUtf8(reason));
        }
    } else if (verb == u"load") {
        if (words.GetCount() < 3) {
            reply(missingReply(kTimelineUsage));
            return S_OK;
        }
        const CKWString file = fileName(words[2], ctx);
        CKWString reason;
        // The loader receives the address of reason to describe a failure, and the text is read in
        // the failure branch alone.
        if (Succeeded(timeline->loadCameraSplines(file, ctx->camera, &reason)))
            reply(u"-- Timeline loaded. ");
        else
            reply(u"-- Error loading timeline from " + file + u": " + reason);
    } else if (verb == u"show") {
        // Gives no reply, unlike the other verbs; the view appearing or disappearing is the
        // answer.
        timeline->ToggleVisible();
    } else if (verb == u"enable") {
        runSetOrIndex({&CKFxTimeLine::enableSplineSet, &CKFxTimeLine::enableSpline,
                       u"-- Spline set enabled.", u"-- Requested spline set is not in timeline.",
                       u"-- Spline enabled.", u"-- Requested spline is not in timeline."},
                      words, timeline, reply);
    } else if (verb == u"disable") {
        runSetOrIndex({&CKFxTimeLine::disableSplineSet, &CKFxTimeLine::disableSpline,
                       u"-- Spline set disabled.", u"-- Requested spline set is not in timeline.",
                       u"-- Spline disabled.", u"-- Requested spline is not in timeline."},
                      words, timeline, reply);
    } else {
        reply(u"-- Unknown parameter: " + verb);
    }
    return S_OK;
}

namespace {

struct sKindListing {
    const char16_t* word;
    std::int32_t axisBit;
    const char16_t* text;
};

// Pairs the word typed after "spline list" with the flag to look for and the end of the heading.
// Each text begins with a space because the heading's format puts it directly after the count.
constexpr sKindListing kListings[6] = {
    {u"x", kSplinePositionX, u" x-pos splines."},  {u"y", kSplinePositionY, u" y-pos splines."},
    {u"z", kSplinePositionZ, u" z-pos splines."},  {u"rx", kSplineRotationX, u" x-rot splines."},
    {u"ry", kSplineRotationY, u" y-rot splines."}, {u"rz", kSplineRotationZ, u" z-rot splines."},
};

// Prints one line per set: set 2 holding slices 4 and 7 appears as "2: 4, 7". It uses the console
// and the slice list without testing them, relying on the check at the top of RunSplineCommand.
void listSets(sCommandContext* ctx) {
    CKArray<sSplineSetGroup> groups;
    if (groupSplineSets(ctx->sliceList, &groups) == 0) {
        ctx->console->PrintLine(CKWString(u"-- No spline sets defined. "));
        return;
    }
    for (const sSplineSetGroup& group : groups) {
        CKWString text;
        text.Format(u"%d: ", group.splineSet);
        for (std::int32_t i = 0; i < group.sliceIndices.GetCount(); ++i) {
            CKWString number;
            // The comma goes in front of every number but the first, so the line never ends with
            // one.
            number.Format(i == 0 ? u"%d" : u", %d", group.sliceIndices[i]);
            text += number;
        }
        ctx->console->PrintLine(text);
    }
}

void listKind(const sKindListing& listing, sCommandContext* ctx) {
    const sSliceList* list = ctx->sliceList;
    CKWString indices;
    std::int32_t found = 0;
    for (std::int32_t i = 0; i < list->SliceCount(); ++i) {
        // A bit test instead of an equality test, so other flags on the slice do not hide it.
        if (list->SliceAt(i)->m_kindFlags & listing.axisBit) {
            CKWString number;
            number.Format(u"%d ", i);
            indices += number;
            ++found;
        }
    }
    if (found == 0) {
        ctx->console->PrintLine(CKWString(u"No matching splines found."));
        return;
    }
    // The count is known only after the whole list has been walked, so the indices are gathered
    // first and printed second. Slices 3 and 8 for "x" give "Listing 2 x-pos splines." and then "3
    // 8 ".
    CKWString heading;
    heading.Format(u"Listing %d%ls", found, listing.text);
    ctx->console->PrintLine(heading);
    ctx->console->PrintLine(indices);
}

// Without music the length is 0, so creating splines does not require a music object.
float musicLength(sCommandContext* ctx) {
    return ctx->music != nullptr ? ctx->music->GetLength() : 0.0f;
}

} // namespace

KResult RunSplineCommand(const CKArray<CKWString>& words, sCommandContext* ctx) {
    // All three are demanded before the verb is looked at, so even "spline list" fails without a
    // camera. The helpers above and the replies below depend on this check.
    if (ctx->console == nullptr || ctx->sliceList == nullptr || ctx->camera == nullptr)
        return E_NOINTERFACE;
    CKConsole* console = ctx->console;
    // The count is tested before the verb, so an unknown verb with nothing after it gets the usage
    // reply, and "Not implemented" appears only from three words on.
    if (words.GetCount() < 3) {
        console->PrintLine(missingReply(kSplineUsage));
        return S_OK;
    }
    const CKWString& verb = words[1];
    const CKWString& what = words[2];
    if (verb == u"list") {
        if (what == u"set") {
            listSets(ctx);
            return S_OK;
        }
        for (const sKindListing& listing : kListings) {
            if (what == listing.word) {
                listKind(listing, ctx);
                return S_OK;
            }
        }
        console->PrintLine(u"-- Unknown parameter. " + what);
    } else if (verb == u"create") {
        // Taken once, ahead of the choice, because a whole set and a single spline are created
        // from the same targets.
        const sCameraTargets targets = CKFxTimeLine::CameraTargets(ctx->camera);
        if (what == u"set") {
            createCameraSplineSet(ctx->sliceList, targets, musicLength(ctx));
            console->PrintLine(CKWString(u"-- Created new spline set. "));
            return S_OK;
        }
        // "set" has been handled by now; any other word is looked up as a kind, and a null result
        // falls through to the unknown parameter reply without creating anything.
        if (const sCameraSplineKind* kind = findCameraSplineKind(what)) {
            createCameraSpline(ctx->sliceList, *kind, targets, musicLength(ctx), -1);
            console->PrintLine(CKWString(u"-- Created new spline. "));
            return S_OK;
        }
        console->PrintLine(u"-- Unknown parameter. " + what);
    } else {
        console->PrintLine(CKWString(u"-- Not implemented. "));
    }
    return S_OK;
}
