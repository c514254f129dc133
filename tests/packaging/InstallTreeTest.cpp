// `cmake --install` into a fresh prefix, then the installed program run from it: media from
// share/kvt, the log in the state folder.
#include "Generic/Utf8.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

// Makes one shell word of any path, spaces included. A quote inside closes the string, adds an
// escaped quote and opens it again: it's becomes 'it'\''s'.
std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

int RunShell(const std::string& command) {
    const int status = std::system(command.c_str());
    // std::system returns a wait status, not an exit code. A command ended by a signal gives -1,
    // which no real exit code (0 to 255) can equal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A file that can't be opened reads as an empty string, so a failed expectation can print the
// contents without checking first.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The installed tree, made once for the binary's tests.
struct InstallTree : ::testing::Test {
    // Static because GoogleTest builds a new fixture object for each test, while the tree is
    // installed once and shared. Tests may add files under root but should leave usr as installed.
    static fs::path root;
    static int installStatus;

    static void SetUpTestSuite() {
        // The process id keeps test processes running at the same time out of each other's trees.
        root = fs::path(KVT_BINARY_DIR) / "tests" / "packaging" /
               ("tree-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root);
        // The status is only stored here; each test asserts it before looking at the tree. The
        // output goes beside usr, not into it, so it isn't taken for an installed file.
        installStatus =
            RunShell(std::string(KVT_CMAKE_COMMAND) + " --install " + Quoted(KVT_BINARY_DIR) +
                     " --prefix " + Quoted((root / "usr").string()) + " >" +
                     Quoted((root / "install.txt").string()) + " 2>&1");
    }
    static void TearDownTestSuite() { fs::remove_all(root); }
    fs::path Prefix() const { return root / "usr"; }
};

fs::path InstallTree::root;
// Stays -1 until the install has run, so the tests' check for 0 can't pass by default.
int InstallTree::installStatus = -1;

TEST_F(InstallTree, HoldsTheProgramItsMediaToolsDocsDesktopEntryIconsAndManualPage) {
    ASSERT_EQ(installStatus, 0) << ReadFile(root / "install.txt");
    for (const char* file : {
             "bin/kvt",
             "share/kvt/shaders/fxPostProcessing.fx",
             "share/kvt/images/launcher.bmp",
             "share/kvt/tags/kvt_demo2.bin",
             "share/kvt/data/beat.dat",
             "share/kvt/data/camera.dat",
             "share/kvt/soundtrack.mp3",
             "libexec/kvt/kvt_camgen",
             "libexec/kvt/kvt_beattrack",
             "libexec/kvt/kvt_imagegen",
             "libexec/kvt/kvt_synth",
             "libexec/kvt/kvt_taggen",
             "share/doc/kvt/README.md",
             "share/doc/kvt/copyright",
             "share/doc/kvt/changelog.gz",
             "share/applications/kvt.desktop",
             "share/icons/hicolor/48x48/apps/kvt.png",
             "share/icons/hicolor/256x256/apps/kvt.png",
             "share/man/man1/kvt.1.gz",
         }) {
        EXPECT_TRUE(fs::is_regular_file(Prefix() / file)) << file;
    }
    // Nothing of the build's own: no test program, no log, no file an author saved in bin/.
    for (const auto& entry : fs::recursive_directory_iterator(Prefix())) {
        const std::string name = entry.path().filename().string();
        EXPECT_EQ(name.find("_tests"), std::string::npos) << entry.path();
        EXPECT_NE(name, "demo.log") << entry.path();
        EXPECT_NE(name, "camera.autosave.dat") << entry.path();
    }
    EXPECT_FALSE(fs::exists(Prefix() / "bin" / "shaders"));
}

TEST_F(InstallTree, HoldsEveryFileOfDocsBesideTheReadme) {
    ASSERT_EQ(installStatus, 0);
    const fs::path docs = fs::path(KVT_SOURCE_DIR) / "docs";
    int files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(docs)) {
        if (entry.is_regular_file()) {
            ++files;
            // The path below docs is kept, so a file in a subfolder must be installed in the same
            // subfolder.
            const fs::path relative = fs::relative(entry.path(), docs);
            EXPECT_TRUE(fs::is_regular_file(Prefix() / "share/doc/kvt" / relative)) << relative;
        }
    }
    // Without this, an empty docs folder would pass with nothing compared.
    EXPECT_GT(files, 0);
}

TEST_F(InstallTree, TheDesktopEntryIsValid) {
    ASSERT_EQ(installStatus, 0);
    const fs::path entry = Prefix() / "share/applications/kvt.desktop";
    EXPECT_EQ(RunShell(std::string(KVT_DESKTOP_FILE_VALIDATE) + " " + Quoted(entry.string())), 0);
    const std::string text = ReadFile(entry);
    // The line breaks on both sides make this match the whole line: Exec=kvt with an argument
    // after it would fail.
    EXPECT_NE(text.find("\nExec=kvt\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nIcon=kvt\n"), std::string::npos) << text;
}

TEST_F(InstallTree, TheInstalledProgramReadsShareKvtAndLogsIntoTheStateFolder) {
    ASSERT_EQ(installStatus, 0);
    const fs::path state = root / "state";
    const fs::path out = root / "out.txt";
    // XDG_STATE_HOME is set for this one run, which puts the log under root. Standard input is
    // empty so that the program can't wait for typing, and the inner quotes keep the console
    // command one argument.
    const std::string command = "env XDG_STATE_HOME=" + Quoted(state.string()) + " " +
                                Quoted((Prefix() / "bin/kvt").string()) +
                                " --exec 'stat timeline' </dev/null >" + Quoted(out.string()) +
                                " 2>&1";
    ASSERT_EQ(RunShell(command), 0) << ReadFile(out);
    EXPECT_NE(ReadFile(out).find("Timeline stats done"), std::string::npos) << ReadFile(out);

    // The log keeps its format (UTF-16 little-endian after a byte-order mark) in the new place.
    const std::string bytes = ReadFile(state / "kvt" / "demo.log");
    // Fatal, because the next lines index the first two bytes.
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xFF);
    EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 0xFE);
    std::u16string units;
    // Starts after the byte-order mark and joins low byte, then high byte: 41 00 becomes U+0041.
    // The casts stop bytes from 0x80 up from being sign-extended, and a lone last byte is left
    // out.
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
        units += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                       static_cast<unsigned char>(bytes[i + 1]) << 8);
    }
    const std::string log = Utf16ToUtf8(units);
    // Symbolic links in the build path are resolved before comparing with the folder the program
    // logged.
    const std::string media = fs::weakly_canonical(Prefix() / "share/kvt").string() + "/";
    EXPECT_NE(log.find("Media folder: " + media + "\r\n"), std::string::npos) << log;
    // Every piece of media was found: nothing failed to load.
    EXPECT_EQ(log.find("Couldn't"), std::string::npos) << log;
    EXPECT_FALSE(fs::exists(Prefix() / "bin/demo.log"));
}

TEST_F(InstallTree, TheInstalledProgramSaysItsVersion) {
    ASSERT_EQ(installStatus, 0);
    const fs::path out = root / "version.txt";
    ASSERT_EQ(
        RunShell(Quoted((Prefix() / "bin/kvt").string()) + " --version >" + Quoted(out.string())),
        0);
    // rfind from position 0 can only match at the start, so this is a prefix test; text after the
    // version is allowed.
    EXPECT_EQ(ReadFile(out).rfind(std::string("kvt ") + KVT_PROJECT_VERSION, 0), 0u)
        << ReadFile(out);
}

} // namespace
