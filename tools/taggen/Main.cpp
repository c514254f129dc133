// kvt_taggen: writes graffiti tags as path data files.
//
//   kvt_taggen --font FONT.jhf --out DIR [--text TEXT --file NAME] [--names NAMES.txt]
//   kvt_taggen --list NAMES.txt
//
// --text/--file writes DIR/NAME.bin reading TEXT; --names writes one tag per name of the list,
// named by the tag file name rule; --list prints "file name<TAB>display name" for every name.
#include "tools/ToolCommandLine.h"
#include "tools/taggen/TagLayout.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Begins each error line, and is also handed to ToolCommandLine for its help, version and
// bad-argument answers.
const char* const kTool = "kvt_taggen";
const char* const kUsage =
    "usage: kvt_taggen --font FONT.jhf --out DIR [--text TEXT --file NAME] [--names NAMES.txt]\n"
    "       kvt_taggen --list NAMES.txt\n"
    "  Writes graffiti tags, written in a Hershey stroke font, as path files the demo paints.\n"
    "  --text TEXT --file NAME  one tag reading TEXT, as DIR/NAME.bin (NAME: a-z, 0-9 and _)\n"
    "  --names NAMES.txt        one tag for every name of the list, named by the tag file rule\n"
    "  --list NAMES.txt         print \"file<TAB>display name\" for every name of the list\n"
    "  --help                   this text\n"
    "  --version                the tool's version\n";

// Returns the exit code 1, so that main can end with "return Fail(error)". The message goes to
// stderr, which leaves stdout to the lines of --list.
int Fail(const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", kTool, message.c_str());
    return 1;
}

// Without '/', '\\' or '.' in the accepted set, a name can neither leave the output folder nor
// bring its own extension. Capitals are refused rather than lowered.
bool IsPlainFileName(const std::string& name) {
    if (name.empty()) {
        return false;
    }
    for (const char c : name) {
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) {
            return false;
        }
    }
    return true;
}

// The seed comes from the file name, not from the text: writing the same name again gives the same
// shake, while the same text under another name gets a different one. The folder must already
// exist, because the file is opened without creating it.
bool WriteTag(const HersheyFont& font, const std::string& text, const std::string& outDir,
              const std::string& file, std::string& error) {
    const std::vector<PathData::Point> points = LayoutTag(font, text, TagSeed(file), {}, error);
    if (points.empty()) {
        error = "\"" + text + "\": " + error;
        return false;
    }
    return PathData::WriteFile(outDir + "/" + file + ".bin", points, error);
}

} // namespace

int main(int argc, char** argv) {
    if (const int answered = ToolCommandLine::AnswerHelpOrVersion(kTool, kUsage, argc, argv);
        answered >= 0) {
        return answered;
    }
    // An empty string means "not given", so an option passed with an empty value counts as absent
    // in the checks below.
    std::string fontFile, outDir, text, file, namesFile, listFile;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Moves i onto the value, so that the loop does not read it as an option. The next
        // argument is taken as it is, even one starting with "--": "--text --file" sets the text
        // to "--file".
        auto value = [&](std::string& into) {
            if (i + 1 >= argc) {
                return false;
            }
            into = argv[++i];
            return true;
        };
        bool ok = true;
        if (arg == "--font") {
            ok = value(fontFile);
        } else if (arg == "--out") {
            ok = value(outDir);
        } else if (arg == "--text") {
            ok = value(text);
        } else if (arg == "--file") {
            ok = value(file);
        } else if (arg == "--names") {
            ok = value(namesFile);
        } else if (arg == "--list") {
            ok = value(listFile);
        } else {
            return ToolCommandLine::BadArguments(kTool, "unknown argument " + arg);
        }
        if (!ok) {
            return ToolCommandLine::BadArguments(kTool, arg + " needs a value");
        }
    }

    std::string error;
    // --list wins over the other options and needs neither font nor folder.
    if (!listFile.empty()) {
        std::vector<std::string> names;
        if (!ReadNamesFile(listFile, names, error)) {
            return Fail(error);
        }
        for (const std::string& name : names) {
            std::printf("%s\t%s\n", TagFileName(name).c_str(), name.c_str());
        }
        return 0;
    }
    // The last test refuses --text without --file and the reverse, even beside --names. Both may
    // be given together with --names.
    if (fontFile.empty() || outDir.empty() || (text.empty() && namesFile.empty()) ||
        text.empty() != file.empty()) {
        return ToolCommandLine::BadArguments(
            kTool, "give --font and --out with --text and --file, or --names; or --list");
    }
    // The file name becomes part of a path: only a plain name is taken.
    if (!file.empty() && !IsPlainFileName(file)) {
        return ToolCommandLine::BadArguments(kTool,
                                             "--file takes a name of a-z, 0-9 and _ only: " + file);
    }
    HersheyFont font;
    if (!font.Load(fontFile, error)) {
        return Fail(error);
    }
    // Comes before the list, so a listed name with the same file name replaces this tag.
    if (!file.empty() && !WriteTag(font, text, outDir, file, error)) {
        return Fail(error);
    }
    if (!namesFile.empty()) {
        std::vector<std::string> names;
        if (!ReadNamesFile(namesFile, names, error)) {
            return Fail(error);
        }
        // The whole list has been checked by now, so a bad line stops the run before any listed
        // tag is written. A tag that fails here ends the run, and those written before it stay on
        // disk.
        for (const std::string& name : names) {
            if (!WriteTag(font, name, outDir, TagFileName(name), error)) {
                return Fail(error);
            }
        }
    }
    return 0;
}
