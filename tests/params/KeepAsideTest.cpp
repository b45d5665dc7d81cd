// A file that could not be read is kept aside under a free name, by a link or, where links fail, by a copy.
#include "params/SysUtils.h"
#include "tests/ScratchFolder.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>

namespace {

namespace fs = boost::filesystem;

std::string readFile(const fs::path& path) {
    std::ifstream in(path.string(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path.string(), std::ios::binary) << bytes;
}

// A file system without hard links, as FAT file systems are: every link call fails.
int noLinks(const char*, const char*) {
    errno = EPERM;
    return -1;
}

// The file system a case runs on: its name and the link call that stands in for it (null: the real one).
struct FileSystem {
    const char* name;
    sys::LinkCall link;
};

void PrintTo(const FileSystem& system, std::ostream* out) {
    *out << system.name;
}

class KeepAside : public ::testing::TestWithParam<FileSystem> {
protected:
    void SetUp() override { m_folder = m_scratch.dir(); }
    bool keep(const fs::path& file, std::string& kept) {
        const sys::LinkCall link = GetParam().link;
        return link ? sys::keepAside(file.string(), kept, link) : sys::keepAside(file.string(), kept);
    }
    limnex::test::ScratchFolder m_scratch{"limnex-keep"};
    fs::path m_folder;
};

TEST_P(KeepAside, TheFileMovesToTheFirstFreeNameAndEarlierOnesStay) {
    const fs::path file = m_folder / "settings.bin";
    const std::string earlier = "kept before", damaged(100000, '\x7f');
    writeFile(m_folder / "settings.bin.damaged", earlier);
    writeFile(file, damaged);
    std::string kept;
    ASSERT_TRUE(keep(file, kept));
    EXPECT_EQ(kept, (m_folder / "settings.bin.damaged.2").string());
    EXPECT_EQ(readFile(kept), damaged);
    EXPECT_EQ(readFile(m_folder / "settings.bin.damaged"), earlier);
    EXPECT_FALSE(fs::exists(file)) << "a write at quit would go through to the kept bytes";

    writeFile(file, "again");
    ASSERT_TRUE(keep(file, kept));
    EXPECT_EQ(kept, (m_folder / "settings.bin.damaged.3").string());
    EXPECT_EQ(readFile(kept), "again");
}

TEST_P(KeepAside, AFileThatCannotBeKeptStaysWhereItWas) {
    std::string kept = "unchanged";
    EXPECT_FALSE(keep(m_folder / "missing.bin", kept));
    EXPECT_EQ(kept, "unchanged");
    EXPECT_FALSE(fs::exists(m_folder / "missing.bin.damaged"));
}

INSTANTIATE_TEST_SUITE_P(Links, KeepAside,
                         ::testing::Values(FileSystem{"WithLinks", nullptr},
                                           FileSystem{"WithoutLinks", &noLinks}),
                         [](const ::testing::TestParamInfo<FileSystem>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
