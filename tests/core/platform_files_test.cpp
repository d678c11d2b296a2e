// ReplaceFile: links written through, protection kept, the file's identity
// (inode, owner, group, mode) kept, short hidden temporary names, and a
// file-size limit that fails the write cleanly. Protection and ownership are
// tried as a user whom permission bits bind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <ostream>
#include <set>
#include <string>

#include "platform/Files.h"
#include "platform/PlatformError.h"
#include "support/Child.h"
#include "support/Fixtures.h"

namespace {

namespace fs = std::filesystem;

// The error ReplaceFileContents raises, or "" when it succeeds.
std::string Replace(const std::string& path, const std::string& text, TDurability durability = TDurability::kKept) {
    // Only platform errors become text. Any other exception passes through and fails the test, so
    // it is not mistaken for a refusal.
    try {
        ReplaceFileContents(path, std::span(text.data(), text.size()), durability);
        return {};
    } catch (const EPlatformError& e) {
        return e.what();
    }
}

// Hidden names are listed too, so a forgotten temporary file shows up when the sets before and
// after are compared.
std::set<std::string> Names(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
}

// Follows links and so describes the file behind a name. When the call fails, the failure is
// recorded and a zeroed structure is returned.
struct stat Stat(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st;
}

// --- links ---------------------------------------------------------------------------

struct LinkCase {
    const char* name;
    std::function<void(const fx::TempDir&)> make;  // makes "name" (and what it points at)
    const char* written;                           // the file that must hold the new text, or "" for a refusal
};

std::ostream& operator<<(std::ostream& os, const LinkCase& c) { return os << c.name; }

class ReplaceFileLinks : public ::testing::TestWithParam<LinkCase> {};

TEST_P(ReplaceFileLinks, ChangeTheFileTheNameStandsFor) {
    const LinkCase& c = GetParam();
    fx::TempDir dir;
    // Made for every case, so that the target "sub/made" of the link to no file can be created.
    fs::create_directory(dir / "sub");
    c.make(dir);
    const std::string error = Replace(dir / "name", "new");
    if (*c.written == '\0') {
        // The / binds more tightly than the +, so the path is put together first and then added to
        // the text.
        EXPECT_EQ(error, "Cannot create file " + dir / "name");
        return;
    }
    EXPECT_EQ(error, "");
    // is_symlink looks at the name itself without following it. A plain rename over "name" would
    // put a regular file there and leave the real file with its old text.
    EXPECT_TRUE(fs::is_symlink(dir / "name")) << "the link was replaced";
    EXPECT_EQ(fx::ReadText(dir / c.written), "new");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReplaceFileLinks,
    ::testing::Values(LinkCase{"Absolute",
                               [](const fx::TempDir& d) {
                                   fx::WriteText(d / "sub/real", "old");
                                   fs::create_symlink(d / "sub/real", d / "name");
                               },
                               "sub/real"},
                      LinkCase{"Relative",
                               [](const fx::TempDir& d) {
                                   fx::WriteText(d / "sub/real", "old");
                                   // A relative target counts from the folder that holds the link,
                                   // not from the working directory of the process.
                                   fs::create_symlink("sub/real", d / "name");
                               },
                               "sub/real"},
                      LinkCase{"Chain",
                               [](const fx::TempDir& d) {
                                   fx::WriteText(d / "sub/real", "old");
                                   // "real" is relative to "sub", where this link lies, while the
                                   // next link is relative to the folder above. Each step of the
                                   // chain must be resolved from its own place; taking both from
                                   // the top folder would look for a "real" that is not there.
                                   fs::create_symlink("real", d / "sub/middle");
                                   fs::create_symlink("sub/middle", d / "name");
                               },
                               "sub/real"},
                      LinkCase{"ToNoFile", [](const fx::TempDir& d) { fs::create_symlink("sub/made", d / "name"); },
                               "sub/made"},
                      LinkCase{"Loop",
                               [](const fx::TempDir& d) {
                                   // The two links point at each other, so following them has no
                                   // end and must stop with an error.
                                   fs::create_symlink("other", d / "name");
                                   fs::create_symlink("name", d / "other");
                               },
                               ""}),
    [](const auto& info) { return std::string(info.param.name); });

// --- identity and protection, as a user whom permission bits bind ---------------------

TEST(ReplaceFile, KeepsModeAndGivesANewFileTheUsualOne) {
    fx::TempDir dir;
    fx::WriteText(dir / "old", "x");
    ::chmod((dir / "old").c_str(), 0604);
    // The mask takes 027 away from the usual 0666 and leaves 0640 for new files. The old file's
    // 0604 must not pass through it, as that would give 0600. The mask belongs to the whole
    // process, so it is put back before the results are checked.
    const mode_t mask = ::umask(027);
    EXPECT_EQ(Replace(dir / "old", "yy"), "");
    EXPECT_EQ(Replace(dir / "new", "zz"), "");
    EXPECT_EQ(Replace(dir / "remade", "rr", TDurability::kRemade), "");
    ::umask(mask);
    // 07777 removes the file type, which st_mode holds as well.
    EXPECT_EQ(Stat(dir / "old").st_mode & 07777, 0604u);
    EXPECT_EQ(Stat(dir / "new").st_mode & 07777, 0640u);
    EXPECT_EQ(Stat(dir / "remade").st_mode & 07777, 0640u);
    EXPECT_EQ(fx::ReadText(dir / "remade"), "rr");
    EXPECT_EQ(fx::ReadText(dir / "old"), "yy");
}

// A writer that raises halfway (a picture that cannot be drawn, say) leaves
// the old file, or no file, and nothing else.
TEST(ReplaceFile, AWriterThatRaisesLeavesNothingBehind) {
    struct Way {
        const char* name;
        bool existing;
        TDurability durability;
        bool hardLink = false;  // written in place
    };
    for (const Way& way :
         {Way{"new kept file", false, TDurability::kKept}, Way{"new remade file", false, TDurability::kRemade},
          Way{"old kept file", true, TDurability::kKept}, Way{"old remade file", true, TDurability::kRemade},
          Way{"old file written in place", true, TDurability::kKept, true}}) {
        fx::TempDir dir;
        const std::string path = dir / "file";
        if (way.existing) fx::WriteText(path, "old bytes");
        if (way.hardLink) fs::create_hard_link(path, dir / "other");
        // Taken after the preparation, so it holds the names that should exist afterwards: none
        // for a new file, and both for a hard-linked one.
        const std::set<std::string> names = Names(dir.path());
        EXPECT_THROW(ReplaceFile(
                         path,
                         [](int fd) {
                             // Some bytes are written before the exception, so there really is a
                             // partial result to get rid of.
                             EXPECT_TRUE(WriteAll(fd, std::span<const char>("half", 4)));
                             // The return after this line is never reached; it gives the lambda
                             // the bool result expected of a writer.
                             throw EOutOfResources();
                             return true;
                         },
                         way.durability),
                     EOutOfResources)
            << way.name;
        EXPECT_EQ(Names(dir.path()), names) << way.name;
        if (way.existing) {
            // This holds for the hard-linked file as well, where no rename can swap in finished
            // content: "half" must not be found in it after the exception.
            EXPECT_EQ(fx::ReadText(path), "old bytes") << way.name;
        }
    }
}

TEST(ReplaceFile, HardLinkedFileIsWrittenInPlace) {
    fx::TempDir dir;
    fx::WriteText(dir / "a", "old content");
    // Renaming a new file over "a" would leave "b" with the old content and part the two names.
    // The inode must therefore stay, and as "new" is shorter than "old content", the remainder has
    // to be cut off.
    fs::create_hard_link(dir / "a", dir / "b");
    const ino_t inode = Stat(dir / "a").st_ino;
    EXPECT_EQ(Replace(dir / "a", "new"), "");
    EXPECT_EQ(Stat(dir / "a").st_ino, inode);
    EXPECT_EQ(fx::ReadText(dir / "b"), "new");
    EXPECT_EQ(Names(dir.path()), (std::set<std::string>{"a", "b"}));
}

TEST(ReplaceFile, TemporaryFileIsUnnamedOrShortHiddenAndBesideTheTarget) {
    fx::TempDir dir;
    // A temporary name formed by adding something to this one would exceed the limit and could not
    // be created.
    const std::string longName(255, 'n');  // the longest name a folder takes
    fx::WriteText(dir / longName, "old");
    std::string seen;
    ReplaceFile(dir / longName, [&](int fd) {
        // Linux shows the path behind an open descriptor here. It has to be read inside the
        // writer, while the temporary file is still open and has not yet taken the target's name.
        seen = fs::read_symlink("/proc/self/fd/" + std::to_string(fd)).string();
        return WriteAll(fd, std::span<const char>("new", 3));
    });
    EXPECT_EQ(fx::ReadText(dir / longName), "new");
    // The same folder means the same file system, which a rename or a link needs.
    EXPECT_EQ(fs::path(seen).parent_path(), fs::path(dir.path()));
    // An unnamed file (O_TMPFILE: "#<inode> (deleted)"), or one of a short
    // hidden name where the file system has none.
    const std::string temp = fs::path(seen).filename().string();
    if (temp.front() != '#') {
        EXPECT_EQ(temp.front(), '.');
        EXPECT_LE(temp.size(), 16u);
    } else {
        EXPECT_NE(temp.find("(deleted)"), std::string::npos) << temp;
    }
    EXPECT_EQ(Names(dir.path()), std::set<std::string>{longName});
}

// The defaults describe an ordinary file in an ordinary folder, both owned by the child and
// writable by it. Each case names only what differs.
struct ProtectionCase {
    const char* name;
    mode_t fileMode = 0644;     // 0: no file
    mode_t folderMode = 0755;   // set by the child, the folder's owner
    bool rootOwnsFile = false;  // the file belongs to the superuser, group-writable by the child
    bool secondGroup = false;   // the file's group is the child's second group
    bool hardLink = false;      // the file has a second name
    const char* error = "";     // "create" or "write" for the errors expected
};

std::ostream& operator<<(std::ostream& os, const ProtectionCase& c) { return os << c.name; }

class ReplaceFileProtection : public ::testing::TestWithParam<ProtectionCase> {};

// The superuser is not held back by permission bits, so the replacement runs in a child without
// privileges. The parent prepares the files and inspects the result.
TEST_P(ReplaceFileProtection, AsAnUnprivilegedUser) {
    const std::string why = fx::WhyNoUnprivilegedChild();
    if (!why.empty()) GTEST_SKIP() << why;
    const ProtectionCase& c = GetParam();
    // An ordinary user cannot give a file to another owner or to a group it is not in.
    if ((c.rootOwnsFile || c.secondGroup) && ::geteuid() != 0) GTEST_SKIP() << "only the superuser can prepare it";
    fx::TempDir dir;
    const std::string folder = dir / "f";
    const std::string path = folder + "/file.sti";
    fs::create_directory(folder);
    // The child needs the outer folder to reach the inner one, and must own the inner one to
    // change its mode.
    fx::GiveToChild(dir.path());
    fx::GiveToChild(folder);
    if (c.fileMode != 0) {
        fx::WriteText(path, "old bytes");
        fx::GiveToChild(path);
        // With 0664 the child may write through its group but does not own the file. A new file in
        // its place would belong to the child, which could not give it back to the superuser. The
        // (void)! discards a result that some compilers warn about even after a plain cast.
        if (c.rootOwnsFile) (void)!::chown(path.c_str(), 0, fx::kUnprivilegedGid);
        // A new file would normally get the child's first group, so the replacement has to set
        // this one, which the owner may do as a member of it.
        if (c.secondGroup) (void)!::chown(path.c_str(), fx::kUnprivilegedUid, fx::kSecondGroup);
        ::chmod(path.c_str(), c.fileMode);
        if (c.hardLink) fs::create_hard_link(path, folder + "/other");
    }
    struct stat before {};
    // Read after the owner, group and mode are set, so these are the values to be kept.
    if (c.fileMode != 0) before = Stat(path);
    const std::set<std::string> names = Names(folder);

    fx::ExpectInUnprivilegedChild([&] {
        ::chmod(folder.c_str(), c.folderMode);
        const std::string error = Replace(path, "new");
        ::chmod(folder.c_str(), 0755);
        // "create" stands for a refusal before any content is written, "write" for a failure while
        // writing. No entry in `error` expects success, which Replace reports as an empty string.
        const std::string expected = std::string(c.error) == "create"  ? "Cannot create file " + path
                                     : std::string(c.error) == "write" ? "Cannot write file " + path
                                                                       : "";
        EXPECT_EQ(error, expected);
    });

    EXPECT_EQ(Names(folder), c.fileMode != 0 ? names : std::set<std::string>{}) << "a file was left behind";
    if (c.fileMode == 0) return;
    const struct stat after = Stat(path);
    EXPECT_EQ(fx::ReadText(path), *c.error ? "old bytes" : "new");
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(after.st_mode, before.st_mode);
    // In these cases a new file cannot take over: the child cannot hand a file to the superuser, a
    // rename would part the two names, and a folder of mode 0555 accepts no new entry. The file
    // must be written in place and so keep its inode. The other cases leave the inode open.
    if (c.rootOwnsFile || c.hardLink || c.folderMode == 0555) {
        EXPECT_EQ(after.st_ino, before.st_ino);
    }
}

// A rename needs write permission only on the folder, so a file of mode 0444 in a writable folder
// could be replaced without any error from the system. "ReadOnlyFileIsRefused" demands that its
// protection is respected all the same.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReplaceFileProtection,
    ::testing::Values(
        ProtectionCase{.name = "ReadOnlyFileIsRefused", .fileMode = 0444, .error = "create"},
        ProtectionCase{
            .name = "ReadOnlyFileInReadOnlyFolderIsRefused", .fileMode = 0444, .folderMode = 0555, .error = "create"},
        ProtectionCase{.name = "NoNewFileInAReadOnlyFolder", .fileMode = 0, .folderMode = 0555, .error = "create"},
        ProtectionCase{.name = "WritableFileInReadOnlyFolderIsWrittenInPlace", .folderMode = 0555},
        ProtectionCase{.name = "OthersFileKeepsItsOwner", .fileMode = 0664, .rootOwnsFile = true},
        ProtectionCase{.name = "SecondGroupIsKept", .fileMode = 0640, .secondGroup = true},
        ProtectionCase{.name = "HardLinkedFileIsWrittenInPlace", .hardLink = true}),
    [](const auto& info) { return std::string(info.param.name); });

// --- a file-size limit ----------------------------------------------------------------

struct LimitCase {
    const char* name;
    bool existing = true;
    bool hardLink = false;
    TDurability durability = TDurability::kKept;
};

std::ostream& operator<<(std::ostream& os, const LimitCase& c) { return os << c.name; }

class ReplaceFileLimit : public ::testing::TestWithParam<LimitCase> {};

// Both an existing file and a missing one must be found as they were, whichever way the content is
// written. The limit and the signal setting apply to a whole process, so they are confined to a
// child.
TEST_P(ReplaceFileLimit, FailsCleanlyWithTheSignalAtItsDefault) {
    const LimitCase& c = GetParam();
    fx::TempDir dir;
    const std::string path = dir / "file";
    if (c.existing) fx::WriteText(path, "old bytes");
    if (c.hardLink) fs::create_hard_link(path, dir / "other");
    const std::set<std::string> names = Names(dir.path());
    const fx::ChildOutcome o = fx::RunChild(
        [&](std::string& report) {
            // 8192 bytes against a limit of 4096: the system can accept the first half, and the
            // failure comes only when the rest is written. The partial output then has to be
            // removed.
            report = Replace(path, std::string(8192, 'n'), c.durability);
            return 0;
        },
        [] {
            // By default this signal ends the process as soon as a write goes past the limit. The
            // code under test must therefore deal with the signal itself to be able to return an
            // error at all.
            std::signal(SIGXFSZ, SIG_DFL);
            return fx::LimitFileSize(4096);
        });
    EXPECT_EQ(o.signal, 0) << "killed by the file-size limit";
    EXPECT_EQ(o.report, "Cannot write file " + path);
    EXPECT_EQ(Names(dir.path()), names) << "a file was left behind";
    if (c.existing) {
        // For the hard-linked case the old content has to be intact although the file is written
        // in place and the new text is longer than the limit allows.
        EXPECT_EQ(fx::ReadText(path), "old bytes");
    }
}

// Kept and remade files are each tried with and without an existing target, and the hard link adds
// the way in place.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReplaceFileLimit,
    ::testing::Values(LimitCase{.name = "ThroughATemporaryFile"}, LimitCase{.name = "InPlace", .hardLink = true},
                      LimitCase{.name = "NewFile", .existing = false},
                      LimitCase{
                          .name = "NewRemadeFileUnderItsName", .existing = false, .durability = TDurability::kRemade},
                      LimitCase{.name = "RemadeFileThroughATemporaryFile", .durability = TDurability::kRemade}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
