// kvt_camgen: the camera spline file from its readable source, written by the engine's own
// saving code, and back again for a file an author keyed in the timeline editor.
//
//   kvt_camgen SOURCE --out FILE                 source to camera spline file
//   kvt_camgen --from FILE --out SOURCE [--force] camera spline file to source
#include "Generic/CKWString.h"
#include "Timeline/BinaryFile.h"
#include "Timeline/CameraSplines.h"
#include "Timeline/KeyPointFile.h"
#include "tools/ToolCommandLine.h"
#include "tools/camgen/CameraScript.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

const char* const kUsage =
    "usage: kvt_camgen SOURCE --out FILE\n"
    "       kvt_camgen --from FILE --out SOURCE [--force]\n"
    "  Writes the camera spline file the demo reads from its readable source, or the source\n"
    "  back from a spline file (saved by the timeline editor, say).\n"
    "  --out FILE     the file to write\n"
    "  --from FILE    read a camera spline file instead of a source\n"
    "  --force        replace an existing source (its comments are lost)\n"
    "  --help         this text\n"
    "  --version      the tool's version\n";

// The engine resolves relative media paths against its own folder; the tool means the folder
// it was started from.
CKWString EnginePath(const std::string& path) {
    // absolute() joins a relative path to the current directory and does not need the file to
    // exist, so this also serves for a file about to be written.
    return CKWString::FromUtf8(std::filesystem::absolute(path).string());
}

int Compile(const std::string& sourcePath, const std::string& outPath) {
    std::ifstream in(sourcePath, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "kvt_camgen: cannot read %s\n", sourcePath.c_str());
        return 1;
    }
    std::ostringstream text;
    // An empty source inserts nothing and sets the fail bit of text, but str() still gives an
    // empty string, so Parse decides what an empty script means.
    text << in.rdbuf();
    CameraScript::Script script;
    std::string error;
    if (!CameraScript::Parse(text.str(), &script, &error)) {
        // Parse puts "line N: ..." in error, so the message reads as path, line and reason.
        std::fprintf(stderr, "%s: %s\n", sourcePath.c_str(), error.c_str());
        return 1;
    }
    sSliceList list;
    CameraScript::BuildSplines(script, &list);
    // Any result but S_OK counts as a failure, other success codes included.
    if (saveCameraSplines(&list, EnginePath(outPath)) != S_OK) {
        std::fprintf(stderr, "kvt_camgen: cannot write %s\n", outPath.c_str());
        return 1;
    }
    return 0;
}

int Decompile(const std::string& filePath, const std::string& outPath, bool force) {
    std::error_code ignored;
    // Tested before anything is loaded. The overload with an error_code returns false instead of
    // throwing when the path cannot be examined, and the run then goes on.
    if (!force && std::filesystem::exists(outPath, ignored)) {
        std::fprintf(stderr,
                     "kvt_camgen: %s exists; its comments would be lost (--force replaces it)\n",
                     outPath.c_str());
        return 1;
    }
    sSliceList list;
    if (loadCameraSplineFile(&list, EnginePath(filePath), sCameraTargets{}) != S_OK) {
        // The editor's F6 writes a file of the same name in another format.
        std::vector<std::uint8_t> bytes;
        // The file is read a second time only to choose the more helpful message; both cases end
        // with exit code 1.
        const bool keyPoints = ReadBinaryFile(filePath, &bytes) && isKeyPointFile(bytes);
        std::fprintf(stderr,
                     keyPoints ? "kvt_camgen: %s is a key point file (F6); save with `timeline "
                                 "save` for camera splines\n"
                               : "kvt_camgen: %s is not a readable camera spline file\n",
                     filePath.c_str());
        return 1;
    }
    std::string text, error;
    // Slices keep seconds while the source counts beats, so a tempo is needed to get back; 183 is
    // also the default of CameraScript::Script.
    if (!CameraScript::Write(&list, 183.0, &text, &error)) {
        std::fprintf(stderr, "kvt_camgen: %s: %s\n", filePath.c_str(), error.c_str());
        return 1;
    }
    // Opened only once the whole text exists, because trunc empties the old file at once: a failed
    // load or Write leaves an existing source as it was, even with --force.
    std::ofstream out(outPath, std::ios::binary | std::ios::trunc);
    out << "# Camera path read back from " << std::filesystem::path(filePath).filename().string()
        << ". Keys: beat, position x y z, angles rx ry rz in degrees.\n"
        << text;
    out.close();
    // Tested after close(), which flushes the buffer, so a full disk is noticed as well as a file
    // that could not be opened.
    if (!out) {
        std::fprintf(stderr, "kvt_camgen: cannot write %s\n", outPath.c_str());
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const char* const tool = "kvt_camgen";
    if (const int answered = ToolCommandLine::AnswerHelpOrVersion(tool, kUsage, argc, argv);
        answered >= 0) {
        return answered;
    }
    std::string source, from, out;
    bool force = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        // An --out or --from standing last has no value, passes these two tests and is reported
        // further down as lacking a file name. A second SOURCE ends as an unknown argument,
        // because source is already filled.
        if (arg == "--out" && hasValue)
            out = argv[++i];
        else if (arg == "--from" && hasValue)
            from = argv[++i];
        else if (arg == "--force")
            force = true;
        else if (arg == "--out" || arg == "--from")
            return ToolCommandLine::BadArguments(tool, arg + " needs a file name");
        else if (!arg.empty() && arg[0] != '-' && source.empty())
            source = arg;
        else
            return ToolCommandLine::BadArguments(tool, "unknown argument " + arg);
    }
    if (out.empty())
        return ToolCommandLine::BadArguments(tool, "give the file to write with --out");
    // The two are equal when both are missing or both are given, so exactly one input gets past
    // this.
    if (source.empty() == from.empty())
        return ToolCommandLine::BadArguments(tool, "give either a SOURCE or --from FILE");
    // force matters only on the way back to a source; Compile does not ask before replacing its
    // output.
    return from.empty() ? Compile(source, out) : Decompile(from, out, force);
}
