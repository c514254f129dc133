// The libraries a run opens with dlopen are invisible to dpkg-shlibdeps: each must come from a
// Debian package that the package's own Depends list names, or that one of those brings in.
// The runs are the built program's, watched by the dynamic loader (LD_DEBUG=files).
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

// Standard output of a shell command, and its exit status.
std::string Output(const std::string& command, int* status = nullptr) {
    std::string text;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return text;
    }
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
        text += buffer;
    }
    const int result = pclose(pipe);
    if (status != nullptr) {
        *status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
    }
    return text;
}

std::vector<std::string> Words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string word; in >> word;) {
        words.push_back(word);
    }
    return words;
}

// "a (>= 1), b | c:any, d" as {a, b, c, d}: every alternative counts, since any may be the one
// that a system has.
std::vector<std::string> PackageNames(const std::string& field) {
    std::vector<std::string> names;
    std::string name;
    bool inName = true;
    auto finish = [&] {
        if (!name.empty()) {
            names.push_back(name.substr(0, name.find(':')));
        }
        name.clear();
        inName = true;
    };
    for (char c : field) {
        if (c == ',' || c == '|') {
            finish();
        } else if (c == ' ' || c == '(') {
            inName = inName && name.empty();
        } else if (inName) {
            name += c;
        }
    }
    finish();
    return names;
}

// The named packages and everything their Depends and Pre-Depends bring in, as installed here.
std::set<std::string> DependencyClosure(const std::vector<std::string>& roots) {
    std::set<std::string> seen;
    std::vector<std::string> pending(roots.begin(), roots.end());
    while (!pending.empty()) {
        const std::string package = pending.back();
        pending.pop_back();
        if (!seen.insert(package).second) {
            continue;
        }
        const std::string fields = Output("dpkg-query -W -f='${Depends}, ${Pre-Depends}' " +
                                          Quoted(package) + " 2>/dev/null");
        for (const std::string& name : PackageNames(fields)) {
            pending.push_back(name);
        }
    }
    return seen;
}

// The Debian package holding the file, or empty. dpkg records merged-/usr files under /usr.
std::string OwningPackage(const std::string& path) {
    for (const std::string& candidate : {path, "/usr" + path}) {
        int status = -1;
        const std::string line =
            Output("dpkg-query -S " + Quoted(candidate) + " 2>/dev/null", &status);
        if (status == 0 && line.find(':') != std::string::npos) {
            return line.substr(0, line.find(':'));
        }
    }
    return {};
}

// What the loader's trace of one process says it opened on request: the files that were asked
// for by dlopen and then mapped, by full path.
std::set<std::string> OpenedOnRequest(const fs::path& trace) {
    std::ifstream in(trace);
    std::set<std::string> asked;
    std::set<std::string> mapped;
    std::map<std::string, std::string> initialised; // file name -> full path
    for (std::string line; std::getline(in, line);) {
        const std::size_t file = line.find("file=");
        const std::size_t end = line.find(" [", file);
        if (file != std::string::npos && end != std::string::npos) {
            const std::string name = line.substr(file + 5, end - file - 5);
            if (line.find("dynamically loaded by") != std::string::npos) {
                asked.insert(name);
            } else if (line.find("generating link map") != std::string::npos &&
                       asked.count(name) != 0) {
                mapped.insert(name);
            }
        }
        const std::size_t init = line.find("calling init: ");
        if (init != std::string::npos) {
            const std::string path = line.substr(init + 14);
            initialised[fs::path(path).filename().string()] = path;
        }
    }
    std::set<std::string> paths;
    for (const std::string& name : mapped) {
        const auto found = initialised.find(fs::path(name).filename().string());
        paths.insert(name[0] == '/' || found == initialised.end() ? name : found->second);
    }
    return paths;
}

TEST(RuntimeLibraries, EveryLibraryARunOpensComesFromAPackageTheDependsListBringsIn) {
    const fs::path folder = fs::path(KVT_BINARY_DIR) / "tests" / "packaging" /
                            ("runtime-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    const std::string program = Quoted(std::string(KVT_OUTPUT_DIR) + "/kvt");
    const std::string trace = Quoted((folder / "trace").string());
    for (const std::string& arguments :
         {"--screenshot " + Quoted((folder / "shot.png").string()) + " --at 40 --size 160x90",
          std::string("--exec 'stat timeline'")}) {
        const std::string command = "cd " + Quoted(folder.string()) +
                                    " && LD_DEBUG=files LD_DEBUG_OUTPUT=" + trace + " " + program +
                                    " " + arguments + " >/dev/null 2>&1 </dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }

    const std::set<std::string> closure = DependencyClosure(Words(KVT_RUNTIME_PACKAGES));
    std::set<std::string> opened;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().filename().string().rfind("trace.", 0) == 0) {
            const std::set<std::string> paths = OpenedOnRequest(entry.path());
            opened.insert(paths.begin(), paths.end());
        }
    }
    // The graphics stack at least: EGL through libepoxy, and Mesa's driver through EGL.
    EXPECT_GE(opened.size(), 2u);
    for (const std::string& path : opened) {
        const std::string package = OwningPackage(path);
        EXPECT_FALSE(package.empty()) << path << " belongs to no Debian package";
        EXPECT_EQ(closure.count(package), 1u)
            << path << " is opened at run time; its package " << package
            << " is not brought in by the Depends list (" << KVT_RUNTIME_PACKAGES << ")";
    }
    fs::remove_all(folder);
}

} // namespace
