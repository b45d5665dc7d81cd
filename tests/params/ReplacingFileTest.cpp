// Files replaced in one step: what may stand at the name, the permissions a replaced file keeps, and names
// as long as the folder takes.
#include "params/SysUtils.h"
#include "tests/ScratchFolder.h"

#include <gtest/gtest.h>

#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

namespace fs = boost::filesystem;

namespace {

// GoogleTest builds a new fixture for each test, so each one starts with its own scratch folder
// member. The helpers look at the folder from outside the replacing class: what is listed, which
// bytes a file holds and what kind of file stands at a name.
class ReplacingFileTest : public ::testing::Test {
protected:
    void SetUp() override { folder = m_scratch.dir(); }

    // Lists whatever stands in the folder, so comparing with a single name also shows that no
    // temporary file stayed. The names are sorted because a directory is read in no fixed order.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    static std::string bytesOf(const fs::path& file) {
        std::ifstream in(file.string(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static void write(const fs::path& file, const std::string& bytes) {
        // The unnamed stream is flushed and closed at the end of this statement, so the bytes are
        // in the file before a test goes on.
        std::ofstream(file.string()) << bytes;
    }
    static mode_t modeOf(const fs::path& file) {
        struct stat status;
        // Uses lstat, which reports a link as itself and opens nothing. When nothing stands at the
        // name the result is 0, which matches none of the file type tests.
        return ::lstat(file.string().c_str(), &status) == 0 ? status.st_mode : 0;
    }
    // The reason given, or "" when the file was replaced.
    static std::string replace(const fs::path& target, const std::string& bytes) {
        try {
            // The object is destroyed on leaving the try block, before a reason is returned, so
            // the folder is listed only after its destructor has run. An exception of a type other
            // than runtime_error passes through and fails the test.
            sys::ReplacingFile file(target.string());
            file.write(bytes.data(), bytes.size());
            file.commit();
        } catch (const std::runtime_error& e) {
            return e.what();
        }
        return "";
    }

    limnex::test::ScratchFolder m_scratch{"replacing"};
    fs::path folder;
};

TEST_F(ReplacingFileTest, AReplacedFileKeepsItsPermissionBits) {
    // Each mode keeps the owner's write bit, since the next round writes "old" into the same file
    // again. None of them is 0644, so a file created afresh under the common mask 022 would not
    // pass.
    for (mode_t mode : {0600, 0640, 0604, 0755}) {
        const fs::path target = folder / "kept.bin";
        write(target, "old");
        ASSERT_EQ(0, ::chmod(target.string().c_str(), mode));
        EXPECT_EQ("", replace(target, "new")) << std::oct << mode;
        EXPECT_EQ("new", bytesOf(target));
        // The mask 07777 drops the file type bits that lstat puts in the same number.
        EXPECT_EQ(mode, modeOf(target) & 07777) << std::oct << mode;
        EXPECT_EQ(entries(), std::vector<std::string>{"kept.bin"});
    }
}

TEST_F(ReplacingFileTest, ANewFileGetsTheUsualPermissions) {
    // The mask belongs to the whole process, so it is fixed here and put back right after the
    // call. With 022 a file created as 0666 ends as 0644, whatever mask the tests were started
    // with.
    const mode_t mask = ::umask(022);
    EXPECT_EQ("", replace(folder / "fresh.bin", "new"));
    ::umask(mask);
    EXPECT_EQ(0644u, modeOf(folder / "fresh.bin") & 07777);
}

TEST_F(ReplacingFileTest, AReadOnlyFileIsRefusedAndLeftAsItIs) {
    const fs::path target = folder / "locked.lmx";
    // None of these modes has the owner's write bit; 0500 shows that an execute bit makes no
    // difference.
    for (mode_t mode : {0444, 0400, 0500}) {
        write(target, "old");
        ASSERT_EQ(0, ::chmod(target.string().c_str(), mode));
        EXPECT_EQ("cannot replace " + target.string() + ": the file is read-only", replace(target, "new"));
        EXPECT_EQ("old", bytesOf(target));
        EXPECT_EQ(mode, modeOf(target) & 07777);
        EXPECT_EQ(entries(), std::vector<std::string>{"locked.lmx"}) << "a temporary file stayed";
        // Gives the write bit back so that the next round can open the file. The write helper does
        // not check its stream, so a failed open would go unnoticed.
        ASSERT_EQ(0, ::chmod(target.string().c_str(), 0600));
    }
}

TEST_F(ReplacingFileTest, WhatIsNotARegularFileIsRefusedAndLeftAsItIs) {
    // The make function puts the object at the path and tells whether that worked; still checks
    // afterwards that the mode shows the same kind of object.
    struct Case {
        const char* name;
        bool (*make)(const fs::path&);
        bool (*still)(mode_t);
    };
    const std::vector<Case> cases = {
        {"pipe.png", [](const fs::path& p) { return ::mkfifo(p.string().c_str(), 0644) == 0; },
         [](mode_t m) { return S_ISFIFO(m); }},
        {"folder.png", [](const fs::path& p) { return fs::create_directory(p); },
         [](mode_t m) { return S_ISDIR(m); }},
        // Only the superuser makes device nodes; this one is the null device's.
        {"device.png",
         [](const fs::path& p) { return ::mknod(p.string().c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0; },
         [](mode_t m) { return S_ISCHR(m); }},
    };
    for (const Case& c : cases) {
        const fs::path target = folder / c.name;
        if (!c.make(target)) {
            // A kind that could not be made is skipped only for an ordinary user. For the
            // superuser it counts as a failure.
            EXPECT_NE(0u, ::geteuid()) << c.name;
            continue;
        }
        EXPECT_EQ("cannot replace " + target.string() + ": it is not a regular file", replace(target, "new"));
        EXPECT_TRUE(c.still(modeOf(target))) << c.name;
        EXPECT_EQ(entries(), std::vector<std::string>{c.name}) << "a temporary file stayed";
        // Clears the name so that the listing in the next round holds one entry only.
        fs::remove(target);
    }
}

TEST_F(ReplacingFileTest, AnOutputThatBecomesAPipeWhileWrittenIsLeftAlone) {
    const fs::path target = folder / "late.png";
    write(target, "old");
    sys::ReplacingFile file(target.string());
    // At this point a regular file stands at the name, so the object is created and takes the
    // bytes without complaint.
    file.write("new", 3);
    fs::remove(target);
    ASSERT_EQ(0, ::mkfifo(target.string().c_str(), 0644));
    // A plain rename would replace the pipe silently, so what stands at the name has to be looked
    // at again on commit.
    EXPECT_THROW(file.commit(), std::runtime_error);
    EXPECT_TRUE(S_ISFIFO(modeOf(target)));
}

TEST_F(ReplacingFileTest, NamesAsLongAsTheFolderTakesAreWritten) {
    const std::string accented = "\xC3\xA9"; // two bytes
    // The names have 246, 254, 255 and 254 bytes. Close to the limit of 255, a temporary name
    // cannot simply be the target name with something added.
    const std::vector<std::string> names = {
        std::string(246, 'a'),
        std::string(250, 'b') + ".png",
        std::string(251, 'c') + ".png",
        // The temporary name is cut between characters, never inside one.
        [&] {
            std::string name;
            // Stops at 250 bytes, which is 125 characters of two bytes each; the suffix then
            // brings the name to 254.
            while (name.size() + 2 <= 251)
                name += accented;
            return name + ".png";
        }(),
    };
    for (const std::string& name : names) {
        ASSERT_LE(name.size(), 255u);
        EXPECT_EQ("", replace(folder / name, "new")) << name.size() << " bytes";
        EXPECT_EQ("new", bytesOf(folder / name));
        EXPECT_EQ(entries(), std::vector<std::string>{name}) << "a temporary file stayed";
        fs::remove(folder / name);
    }
}

// The reason comes before the path, which may be too long to show whole; nothing is left behind.
TEST_F(ReplacingFileTest, ANameTooLongForTheFolderIsRefusedWithThatReason) {
    const std::string tooLong = "The file name is too long";
    // The first two names have 252 + 4 and 270 + 4 bytes. In the third the last name is short and
    // the folder above it is too long, so the reason gives no byte count.
    const struct {
        fs::path target;
        std::string reason;
    } cases[] = {
        {folder / (std::string(252, 'a') + ".png"),
         tooLong + ": 256 bytes, where the folder takes at most 255."},
        {folder / (std::string(270, 'b') + ".lmx"),
         tooLong + ": 274 bytes, where the folder takes at most 255."},
        {folder / std::string(300, 'c') / "short.lmx", tooLong + "."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.reason + "\n" + c.target.string(), replace(c.target, "new"));
        EXPECT_TRUE(entries().empty()) << c.target.filename();
    }
}

TEST_F(ReplacingFileTest, ALinkAtTheNameIsReplacedAndItsTargetLeftAlone) {
    const fs::path victim = folder / "victim.txt";
    write(victim, "keep me");
    // The file behind the link is read-only, so a check that followed the link would refuse the
    // replacement.
    ASSERT_EQ(0, ::chmod(victim.string().c_str(), 0444));
    fs::create_symlink(victim, folder / "linked.png");
    EXPECT_EQ("", replace(folder / "linked.png", "new"));
    // Since lstat does not follow links, a regular file here means that the link itself is gone.
    EXPECT_TRUE(S_ISREG(modeOf(folder / "linked.png")));
    EXPECT_EQ("new", bytesOf(folder / "linked.png"));
    EXPECT_EQ("keep me", bytesOf(victim));
}

} // namespace
