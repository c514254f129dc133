// kvt_taggen: writes graffiti tags as path data files.
//
//   kvt_taggen --font FONT.jhf --out DIR [--text TEXT --file NAME] [--names NAMES.txt]
//   kvt_taggen --list NAMES.txt
//
// --text/--file writes DIR/NAME.bin reading TEXT; --names writes one tag per name of the list,
// named by the tag file name rule; --list prints "file name<TAB>display name" for every name.
#include "tools/taggen/TagLayout.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

int Fail(const std::string& message) {
    std::fprintf(stderr, "kvt_taggen: %s\n", message.c_str());
    return 1;
}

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
    std::string fontFile, outDir, text, file, namesFile, listFile;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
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
            return Fail("unknown argument " + arg);
        }
        if (!ok) {
            return Fail(arg + " needs a value");
        }
    }

    std::string error;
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
    if (fontFile.empty() || outDir.empty() || (text.empty() && namesFile.empty()) ||
        text.empty() != file.empty()) {
        return Fail("usage: kvt_taggen --font FONT.jhf --out DIR [--text TEXT --file NAME] "
                    "[--names NAMES.txt] | --list NAMES.txt");
    }
    // The file name becomes part of a path: only a plain name is taken.
    if (!file.empty() && !IsPlainFileName(file)) {
        return Fail("--file takes a name of a-z, 0-9 and _ only: " + file);
    }
    HersheyFont font;
    if (!font.Load(fontFile, error)) {
        return Fail(error);
    }
    if (!file.empty() && !WriteTag(font, text, outDir, file, error)) {
        return Fail(error);
    }
    if (!namesFile.empty()) {
        std::vector<std::string> names;
        if (!ReadNamesFile(namesFile, names, error)) {
            return Fail(error);
        }
        for (const std::string& name : names) {
            if (!WriteTag(font, name, outDir, TagFileName(name), error)) {
                return Fail(error);
            }
        }
    }
    return 0;
}
