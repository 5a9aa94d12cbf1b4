/*
 * Checks where the settings file belongs: beside the executable, in the user's configuration
 * folder, or nowhere. The choice depends on the driver files found beside the executable and below
 * lib, on whether the program folder is closed to the user, and on the environment. Most tests
 * pass a hand-made description of the place to the path function; the last two change real
 * environment variables and let the process describe itself. Creating the user's folder during a
 * save is covered as well.
 */
#include "data/SettingsFile.h"

#include "data/ProgramData.h"
#include "tests/support/ScratchDirectory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testsupport::ScratchDirectory;

// A fake prefix: <scratch>/bin stands for the executable's folder, <scratch>/lib/rt417 for the
// installed driver folder.
class SettingsLocation : public ::testing::Test {
protected:
    std::string Bin() const { return dir_.PathOf("bin"); }
    std::string Lib() const { return dir_.PathOf("lib/rt417"); }
    // A name may contain a slash: "LKN1418.DLL/inside" creates a folder called LKN1418.DLL with a
    // file in it. The content of the files does not matter, only that they exist.
    void Put(const std::string& folder, const std::vector<std::string>& files) const {
        fs::create_directories(folder);
        for (const auto& name : files) {
            fs::create_directories(fs::path(folder + "/" + name).parent_path());
            std::ofstream(folder + "/" + name) << "x";
        }
    }

    ScratchDirectory dir_;
};

TEST_F(SettingsLocation, BesideTheExecutableUnlessItsDriversAreInstalledBelowLib) {
    // The user's folder is expected only when lib/rt417 holds a driver file and the executable's
    // folder holds none. Drivers beside the executable win, so an unpacked copy keeps its own
    // settings even next to an installed one. Folders with a driver's name do not count on either
    // side.
    const struct {
        const char* what;
        std::vector<std::string> beside;
        std::optional<std::vector<std::string>> lib; // nothing: no lib/rt417 folder at all
        bool inUserFolder;
    } cases[] = {
        {"build tree", {"rt417", "LKN1418.DLL", "LSER418.DLL"}, std::nullopt, false},
        {"installed", {"rt417"}, std::vector<std::string>{"LKD418.DLL"}, true},
        {"installed, any driver will do", {"rt417"}, std::vector<std::string>{"LKS1418.DLL"}, true},
        {"unpacked copy over an installed one",
         {"LKD1418.DLL"},
         std::vector<std::string>{"LKD1418.DLL"},
         false},
        {"no drivers anywhere", {"rt417"}, std::nullopt, false},
        {"lib/rt417 without drivers",
         {"rt417"},
         std::vector<std::string>{"W_rt417.ini", "x.so"},
         false},
        {"a folder named like a driver is no driver",
         {"rt417"},
         std::vector<std::string>{"LKN1418.DLL/inside"},
         false},
        {"a driver folder beside is no driver",
         {"LSER418.DLL/inside"},
         std::vector<std::string>{"LSER418.DLL"},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A separate tree for each row, because driver files left by an earlier row would change
        // the decision.
        ScratchDirectory tree;
        const std::string bin = tree.PathOf("bin");
        Put(bin, c.beside);
        if (c.lib) {
            Put(tree.PathOf("lib/rt417"), *c.lib);
        }
        // In order: executable's folder, configuration home, home, and the account's home. The
        // last is empty since the configuration home already settles the case.
        const data::SettingsPlace place{bin, "/cfg", "/home/u", ""};
        EXPECT_EQ(data::SettingsFilePathFor(place),
                  c.inUserFolder ? "/cfg/rt417/W_rt417.ini" : bin + "/W_rt417.ini");
    }
}

// Windows keeps an installed program's folder (Program Files) closed to the user, drivers beside
// the executable or not: the settings go to the user's folder.
TEST_F(SettingsLocation, AProgramFolderClosedToTheUserSendsTheFileToTheUsersFolder) {
    Put(Bin(), {"rt417.exe", "LKN1418.DLL"});
    data::SettingsPlace place{Bin(), "/cfg", "/home/u", ""};
    EXPECT_EQ(data::SettingsFilePathFor(place), Bin() + "/W_rt417.ini");
    // The flag alone moves the file: the driver beside the executable, which kept it there a
    // moment ago, no longer counts.
    place.protectedExecutableDirectory = true;
    EXPECT_EQ(data::SettingsFilePathFor(place), "/cfg/rt417/W_rt417.ini");
}

TEST_F(SettingsLocation, UserFolderFollowsTheBaseDirectoryRules) {
    // No driver beside the executable but one below lib, so every row takes the user folder
    // branch.
    Put(Bin(), {"rt417"});
    Put(Lib(), {"LKN1418.DLL"});
    const struct {
        const char* what;
        // The sources are tried in turn: configuration home, then home, then the account's home,
        // the last two with .config added. An empty or relative path is passed over: with "cfg"
        // and "/home/u" the result lies below /home/u/.config. A trailing slash, or "/" as the
        // home, must not produce a double slash.
        data::SettingsPlace environment; // its executableDirectory is set below
        const char* expected;
    } cases[] = {
        {"XDG_CONFIG_HOME", {"", "/x/cfg", "/home/u", "/home/acct"}, "/x/cfg/rt417/W_rt417.ini"},
        {"trailing slash", {"", "/x/cfg/", "/home/u", ""}, "/x/cfg/rt417/W_rt417.ini"},
        {"relative XDG_CONFIG_HOME ignored",
         {"", "cfg", "/home/u", ""},
         "/home/u/.config/rt417/W_rt417.ini"},
        {"empty XDG_CONFIG_HOME",
         {"", "", "/home/u", "/home/acct"},
         "/home/u/.config/rt417/W_rt417.ini"},
        {"no HOME", {"", "", "", "/home/acct"}, "/home/acct/.config/rt417/W_rt417.ini"},
        {"relative HOME ignored",
         {"", "", "u", "/home/acct"},
         "/home/acct/.config/rt417/W_rt417.ini"},
        {"root's home", {"", "", "/", ""}, "/.config/rt417/W_rt417.ini"},
        {"no home known: no file", {"", "rel", "", ""}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        data::SettingsPlace place = c.environment;
        place.executableDirectory = Bin();
        EXPECT_EQ(data::SettingsFilePathFor(place), c.expected);
    }
}

TEST_F(SettingsLocation, UnknownExecutableDirectoryGivesNoFile) {
    // An empty or relative executable folder gives no path, even though the configuration home
    // given here would be usable.
    for (const char* directory : {"", "bin"}) {
        EXPECT_EQ(data::SettingsFilePathFor({directory, "/cfg", "/home/u", ""}), "") << directory;
    }
}

// Sets or clears one environment variable for the life of the object.
class EnvironmentValue {
public:
    // Keeps the name as a pointer, so the name must outlive the object; the string literals used
    // here do.
    EnvironmentValue(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            // Copied into a string, because the pointer from getenv may become invalid once the
            // variable is changed below.
            old_ = old;
        }
        value != nullptr ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    // An empty optional means that the variable was not set before, so it is removed again; one
    // that was set but empty is restored as empty.
    ~EnvironmentValue() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }
    // With a copy, two destructors would restore the same variable, the later one possibly over a
    // newer value.
    EnvironmentValue(const EnvironmentValue&) = delete;
    EnvironmentValue& operator=(const EnvironmentValue&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST_F(SettingsLocation, SaveCreatesTheUserFolderPrivatelyAndLoadsFromIt) {
    // Neither "new" nor "new/config" exists yet, so the save has to create three nested folders.
    const std::string configHome = dir_.PathOf("new/config");
    const EnvironmentValue xdg("XDG_CONFIG_HOME", configHome.c_str());
    const EnvironmentValue home("HOME", "/nonexistent-home");
    // Must come after the two variables are set, since it has to report their values.
    const data::SettingsPlace place = data::ProcessSettingsPlace();
    EXPECT_EQ(place.configHome, configHome);
    EXPECT_EQ(place.home, "/nonexistent-home");
    ASSERT_EQ(data::UserSettingsDirectory(place), configHome + "/rt417");

    const std::string path = configHome + "/rt417/W_rt417.ini";
    data::TData saved;
    data::SetDefaults(&saved);
    saved.LinkKind = data::kLinkLan;
    saved.IpAddress = "127.0.0.1";
    ASSERT_TRUE(data::SaveSettings(&saved, path));
    for (const std::string& folder : {dir_.PathOf("new"), configHome, configHome + "/rt417"}) {
        // Each folder created on the way must be open to its owner alone (0700), not just the
        // innermost one. The mask leaves out the set-ID and sticky bits.
        EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all)
            << folder;
    }
    data::TData loaded;
    data::SetDefaults(&loaded);
    ASSERT_TRUE(data::LoadSettings(&loaded, path));
    EXPECT_EQ(loaded.LinkKind, data::kLinkLan);
    EXPECT_EQ(loaded.IpAddress, "127.0.0.1");

    // Only the user's folder is made on demand; a missing folder elsewhere stays a failure.
    EXPECT_FALSE(data::SaveSettings(&saved, dir_.PathOf("other/rt417/W_rt417.ini")));
    // The refused save may not leave even the outer folder behind.
    EXPECT_FALSE(fs::exists(dir_.PathOf("other")));
}

TEST_F(SettingsLocation, WithoutAUsableHomeTheAccountDatabaseIsAsked) {
    // Cleared for the whole test, since a usable value would win before any home is looked at.
    const EnvironmentValue xdg("XDG_CONFIG_HOME", nullptr);
    // The cast gives both list elements the same type, which the braced list needs. Null unsets
    // HOME; "relative" sets a value that must be ignored.
    for (const char* value : {static_cast<const char*>(nullptr), "relative"}) {
        SCOPED_TRACE(value != nullptr ? value : "unset");
        const EnvironmentValue home("HOME", value);
        const data::SettingsPlace place = data::ProcessSettingsPlace();
        ASSERT_FALSE(place.accountHome.empty());
        EXPECT_EQ(place.accountHome.front(), '/');
        // Compared as paths, element by element, so a trailing slash in the account's home makes
        // no difference.
        EXPECT_EQ(fs::path(data::UserSettingsDirectory(place)),
                  fs::path(place.accountHome) / ".config/rt417");
    }
}

} // namespace
