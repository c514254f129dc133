#include "Generic/ProgramFolders.h"

#include "Generic/FilePath.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

TEST(ProgramFoldersTest, TheMediaIsBesideTheExecutableElseInItsInstalledShareFolder) {
    struct Case {
        const char* executable;
        std::set<std::string> withMedia;
        const char* expected;
    };
    const Case cases[] = {
        // A build folder or an unpacked copy: the media beside the program wins.
        {"/home/a/kvt/build/bin/", {"/home/a/kvt/build/bin/"}, "/home/a/kvt/build/bin/"},
        {"/usr/bin/", {"/usr/bin/", "/usr/share/kvt/"}, "/usr/bin/"},
        // Installed: bin/kvt beside share/kvt, under any prefix.
        {"/usr/bin/", {"/usr/share/kvt/"}, "/usr/share/kvt/"},
        {"/opt/kvt/bin/", {"/opt/kvt/share/kvt/"}, "/opt/kvt/share/kvt/"},
        // Nowhere: beside the program, where the loaders report each missing file.
        {"/tmp/lone/", {}, "/tmp/lone/"},
        {"/tmp/lone/", {"/tmp/share/other/"}, "/tmp/lone/"},
        // The executable's path unknown: nothing to go by.
        {"", {"/usr/share/kvt/"}, ""},
    };
    for (const Case& c : cases) {
        const std::string chosen = ChooseMediaFolder(c.executable, [&](const std::string& folder) {
            return c.withMedia.count(folder) != 0;
        });
        EXPECT_EQ(chosen, c.expected) << c.executable;
    }
}

TEST(ProgramFoldersTest, TheProgramWritesBesideItselfWhenItCanElseIntoTheStateFolder) {
    struct Case {
        sWritableFolderChoice choice;
        const char* expected;
    };
    const Case cases[] = {
        // A writable build folder keeps the log and the autosave beside the program.
        {{"/home/a/build/bin/", false, true, "/home/a/.state", "/home/a"}, "/home/a/build/bin/"},
        // Read-only: the state folder, from XDG_STATE_HOME, with or without its slash.
        {{"/opt/kvt/", false, false, "/home/a/.state", "/home/a"}, "/home/a/.state/kvt/"},
        {{"/opt/kvt/", false, false, "/home/a/.state/", "/home/a"}, "/home/a/.state/kvt/"},
        // ... else the default under the home folder; a relative XDG_STATE_HOME does not count.
        {{"/opt/kvt/", false, false, "", "/home/a"}, "/home/a/.local/state/kvt/"},
        {{"/opt/kvt/", false, false, "state", "/home/a"}, "/home/a/.local/state/kvt/"},
        // An installed copy never writes into the package's folder, even when it could (root).
        {{"/usr/bin/", true, true, "", "/root"}, "/root/.local/state/kvt/"},
        {{"/usr/bin/", true, false, "/run/st", "/home/b"}, "/run/st/kvt/"},
        // No state folder to be had: beside the program, where the log then reports the failure.
        {{"/opt/kvt/", false, false, "", ""}, "/opt/kvt/"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ChooseWritableFolder(c.choice), c.expected)
            << c.choice.executableFolder << " " << c.choice.stateHome;
    }
}

TEST(ProgramFoldersTest, ATestProgramWithoutMediaReadsAndWritesBesideItself) {
    // The test programs live in the build's test folder: no media there, and no share/kvt beside.
    EXPECT_EQ(MediaFolder(), ExecutableDirectory());
    EXPECT_EQ(WritableFolder(), ExecutableDirectory());
}

} // namespace
