/*
 * Tests for TWorkingCopy, which edits a copy of a data file and never touches the original until a
 * save. Open copies the data file into the temporary folder. An edit that changes the size
 * (insert, delete, resize) rebuilds the copy into the home folder given to the constructor and
 * deletes the copy it was made from. Save and Save As write the copy back with the data file's
 * times and mode, and Reopen throws the changes away. Copies left by killed sessions are found,
 * recovered or deleted through the free functions. TFullDisk and TKilledInAWrite stand in for
 * TFileIO to make writes fail or to kill the process in the middle of a write, and THexTestFolder
 * gives each test its own data, temporary and home folders.
 */
#include "Workingcopy.h"

#include "HexTestFolder.h"
#include "InterruptedWrite.h"
#include "KilledSession.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;
using Bytes = std::vector<std::uint8_t>;

namespace {

// A disk that takes `room` more bytes, then refuses every write; with
// `failFlush` the refusal shows only when the stream is flushed (a write
// past the stream's buffer sees it at once).
class TFullDisk : public TFileIO {
public:
    // room_ is signed so that it can drop below zero. Once it is negative, every later Take gives
    // 0 and a failFlush disk fails its Flush.
    explicit TFullDisk(std::int64_t room, bool failFlush = false) : room_(room), failFlush_(failFlush) {}
    // Take charges the whole size against room_ even when it hands back less. With failFlush the
    // stream still gets every byte, and the shortfall only shows at Flush. Example with room 5:
    // writes of 3, 3 and 3 take 3, 2 and 0, leaving room_ at 2, -1 and -4.
    std::size_t Write(std::FILE* stream, const void* data, std::size_t size) override {
        const std::size_t taken = Take(size);
        if (failFlush_) return TFileIO::Write(stream, data, size);
        return TFileIO::Write(stream, data, taken);
    }
    // A positioned write is cut at once whether or not failFlush is set, because no stream buffer
    // lies in between.
    std::size_t WriteAt(int fd, const void* data, std::size_t size, std::int64_t position) override {
        return TFileIO::WriteAt(fd, data, Take(size), position);
    }
    // This fails only in failFlush mode and only after more was asked than the room held. Filling
    // the room exactly (room_ at 0) still flushes fine.
    bool Flush(std::FILE* stream) override { return TFileIO::Flush(stream) && !(failFlush_ && room_ < 0); }

private:
    // Gives min(size, room left), never a negative count. Example: room_ 2 and size 3 give 2 and
    // leave room_ at -1.
    std::size_t Take(std::size_t size) {
        const std::size_t taken = std::min<std::size_t>(size, static_cast<std::size_t>(std::max<std::int64_t>(room_, 0)));
        room_ -= static_cast<std::int64_t>(size);
        return taken;
    }

    std::int64_t room_;
    bool failFlush_;
};

// The reference edits the rebuilds must match.
Bytes Inserted(Bytes bytes, std::size_t at, std::size_t count) {
    bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), count, 0);
    return bytes;
}
// The end is clamped to the size, so a count that runs past the end deletes only up to the end.
// Example: at 95 with count 10 on 100 bytes erases 5 bytes.
Bytes Deleted(Bytes bytes, std::size_t at, std::size_t count) {
    const std::size_t end = std::min(bytes.size(), at + count);
    bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin() + static_cast<std::ptrdiff_t>(end));
    return bytes;
}
// Growing pads with zeros, which is what SetFileSize is expected to give.
Bytes Resized(Bytes bytes, std::size_t size) {
    bytes.resize(size, 0);
    return bytes;
}

// Reads the whole copy from offset 0 through Read and checks that the full FileSize came back. In
// the kept-write tests this read is also what pushes pending writes out first.
Bytes Contents(TWorkingCopy& copy) {
    Bytes bytes(static_cast<std::size_t>(copy.FileSize()));
    EXPECT_EQ(copy.Read(0, bytes.data(), bytes.size()), bytes.size());
    return bytes;
}

// A copy of the 100-byte pattern file on a disk with room for 5 bytes.
struct TCopyOnAFullDisk {
    // Disk is declared before Copy, so it already exists when Copy takes it by reference. Opened
    // comes after Copy, so Open runs on a fully built copy.
    explicit TCopyOnAFullDisk(THexTestFolder& folder)
        : Copy(folder.HomeFolder(), Disk), Opened(Copy.Open(folder.MakeFile("a.dat", THexTestFolder::Pattern(100)))) {}
    // Room for 5 bytes is what makes the 3, 2, 0 pattern that FullDiskBytes models.
    TFullDisk Disk{5};
    TWorkingCopy Copy;
    bool Opened;
};

// The pattern file with what that disk takes of 1, 2, 3 written at 10, 20
// and 30: all three, then two, then none.
Bytes FullDiskBytes() {
    // The trace behind the model: the first 3 bytes at 10 all fit (room 5 to 2). At 20 only 1 and
    // 2 fit (room 2 to -1). Nothing at 30 fits, so bytes 30 to 32 stay as the pattern.
    Bytes bytes = THexTestFolder::Pattern(100);
    const Bytes taken{1, 2, 3, 1, 2};
    std::copy_n(taken.begin(), 3, bytes.begin() + 10);
    std::copy_n(taken.begin() + 3, 2, bytes.begin() + 20);
    return bytes;
}

// Sets a file's access and write times to a fixed moment in the past.
void SetOldTimes(const std::string& path, platform::FILETIME& access, platform::FILETIME& write) {
    // These are two distinct fixed values, so a save that stamped its own times would show as a
    // mismatch in ExpectTimes.
    access = platform::FileTimeFromUInt64(132000000000000000ULL);  // 2019
    write = platform::FileTimeFromUInt64(131000000000000000ULL);   // 2016
    ASSERT_TRUE(platform::SetFileTime(path, nullptr, &access, &write));
}

// Compares as 64-bit numbers so that both halves of each FILETIME are checked together.
void ExpectTimes(const std::string& path, const platform::FILETIME& access, const platform::FILETIME& write) {
    platform::FILETIME gotAccess, gotWrite;
    ASSERT_TRUE(platform::GetFileTime(path, nullptr, &gotAccess, &gotWrite));
    EXPECT_EQ(platform::FileTimeToUInt64(gotAccess), platform::FileTimeToUInt64(access));
    EXPECT_EQ(platform::FileTimeToUInt64(gotWrite), platform::FileTimeToUInt64(write));
}

// Each test gets a fresh THexTestFolder, so entry counts of its folders start at zero.
class WorkingCopyTest : public ::testing::Test {
protected:
    THexTestFolder folder;
};

TEST_F(WorkingCopyTest, OpenCopiesTheFileToTheTemporaryFolderAndLeavesTheOriginal) {
    const Bytes original = THexTestFolder::Pattern(1000);
    const std::string path = folder.MakeFile("a.dat", original);
    TWorkingCopy copy(folder.HomeFolder());
    ASSERT_TRUE(copy.Open(path));

    EXPECT_EQ(copy.FileSize(), 1000);
    EXPECT_FALSE(copy.Modified());
    EXPECT_EQ(copy.DataPath(), path);
    // A fresh open places the copy in the temporary folder, not the home folder; only rebuilds go
    // to the home folder.
    EXPECT_EQ(platform::ExtractFilePath(copy.WorkPath()), folder.TempFolder() + "/");
    EXPECT_THAT(platform::ExtractFileName(copy.WorkPath()), StartsWith("Qrm"));
    EXPECT_EQ(Contents(copy), original);

    const Bytes change{0xEE};
    EXPECT_EQ(copy.Write(5, change.data(), 1), 1u);
    EXPECT_TRUE(copy.Modified());
    // A write reaches the working copy only, and the data file keeps its bytes.
    EXPECT_EQ(THexTestFolder::ReadFile(path), original);
}

TEST_F(WorkingCopyTest, CloseAndDestructionDeleteTheWorkingCopy) {
    const std::string path = folder.MakeFile("a.dat", THexTestFolder::Pattern(10));
    std::string first;
    {
        TWorkingCopy copy(folder.HomeFolder());
        ASSERT_TRUE(copy.Open(path));
        first = copy.WorkPath();
        // The insert rebuilds into the home folder, so the first copy in the temporary folder must
        // already be gone.
        ASSERT_TRUE(copy.InsertBytes(0, 1));
        EXPECT_FALSE(platform::FileExists(first));
        copy.Close();
        EXPECT_FALSE(copy.IsOpen());
        EXPECT_FALSE(copy.Modified());
        // The second open is left for the destructor to clean up, which the two empty folders
        // below then prove.
        ASSERT_TRUE(copy.Open(path));
    }
    EXPECT_THAT(folder.Entries("tmp"), IsEmpty());
    EXPECT_THAT(folder.Entries("home"), IsEmpty());
}

TEST_F(WorkingCopyTest, AFailedOpenLeavesNoFileBehind) {
    const std::string plainFile = folder.MakeFile("plain", {1, 2, 3});
    struct Case {
        const char* what;
        std::string dataPath;
        std::string tempFolder;
    };
    const std::vector<Case> cases = {
        {"missing data file", folder.Path("data/none.dat"), folder.TempFolder()},
        {"data path is a folder", folder.Path("data"), folder.TempFolder()},
        {"temporary folder is a plain file", plainFile, plainFile},
    };
    // The copy's temporary folder follows TMPDIR, which is how the third case points it at a plain
    // file where no copy can be made.
    for (const Case& c : cases) {
        setenv("TMPDIR", c.tempFolder.c_str(), 1);
        TWorkingCopy copy(folder.HomeFolder());
        EXPECT_FALSE(copy.Open(c.dataPath)) << c.what;
        EXPECT_FALSE(copy.IsOpen()) << c.what;
        EXPECT_THAT(folder.Entries("tmp"), IsEmpty()) << c.what;
    }
}

// A device, a pipe or a file too large for 32-bit positions is refused
// before anything is copied: none of them may fill the temporary folder or
// block the window.
TEST_F(WorkingCopyTest, OnlyPlainFilesThatFitIn32BitsAreCopied) {
    const std::string pipe = folder.Path("data/pipe");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::string large = folder.MakeFile("large.dat", {});
    // 2^31 bytes is 2147483648, one past INT32_MAX, the smallest size that no longer fits a 32-bit
    // position.
    std::filesystem::resize_file(large, std::uintmax_t{1} << 31);  // sparse: no room taken
    // Files of the kernel's state pass as plain files of no size; a read of
    // one may block (/proc/kmsg) or take away what it reads.
    for (const std::string& path : {std::string("/dev/zero"), pipe, large, std::string("/proc/self/status"),
                                    std::string("/sys/kernel/uevent_seqnum")}) {
        TWorkingCopy copy(folder.HomeFolder());
        EXPECT_FALSE(copy.Open(path)) << path;
        EXPECT_FALSE(copy.IsOpen()) << path;
        EXPECT_THAT(folder.Entries("tmp"), IsEmpty()) << path;
    }

    // A data file that becomes too large is refused by a reopen too.
    const std::string grows = folder.MakeFile("grows.dat", {1, 2, 3});
    TWorkingCopy copy(folder.HomeFolder());
    ASSERT_TRUE(copy.Open(grows));
    std::filesystem::resize_file(grows, std::uintmax_t{1} << 31);
    // The size is checked again on Reopen, so a file that grew past 32 bits after the first open
    // is refused and the copy is closed with nothing left behind.
    EXPECT_FALSE(copy.Reopen());
    EXPECT_FALSE(copy.IsOpen());
    EXPECT_THAT(folder.Entries("tmp"), IsEmpty());
}

TEST_F(WorkingCopyTest, RebuildsMatchTheReferenceEditsAcrossBlocks) {
    struct Case {
        const char* what;
        std::size_t size;
        std::function<bool(TWorkingCopy&)> edit;
        std::function<Bytes(const Bytes&)> expected;
    };
    // Big enough that the inserts, deletes and resizes below cross more than one block of the
    // rebuild loop.
    const std::size_t big = 1300000;  // crosses two block boundaries
    const std::vector<Case> cases = {
        {"insert 4 at 10", 100, [](auto& c) { return c.InsertBytes(10, 4); }, [](auto& b) { return Inserted(b, 10, 4); }},
        {"insert at the end", 100, [](auto& c) { return c.InsertBytes(100, 3); }, [](auto& b) { return Inserted(b, 100, 3); }},
        {"delete 10 at 95", 100, [](auto& c) { return c.DeleteBytes(95, 10); }, [](auto& b) { return Deleted(b, 95, 10); }},
        {"delete 1 at 0", 100, [](auto& c) { return c.DeleteBytes(0, 1); }, [](auto& b) { return Deleted(b, 0, 1); }},
        {"delete more than the rest", 100, [](auto& c) { return c.DeleteBytes(30, INT32_MAX); }, [](auto& b) { return Deleted(b, 30, 70); }},
        {"grow to 150", 100, [](auto& c) { return c.SetFileSize(150); }, [](auto& b) { return Resized(b, 150); }},
        {"cut to 40", 100, [](auto& c) { return c.SetFileSize(40); }, [](auto& b) { return Resized(b, 40); }},
        {"cut to nothing", 100, [](auto& c) { return c.SetFileSize(-3); }, [](auto& b) { return Resized(b, 0); }},
        {"cut to the smallest int", 100, [](auto& c) { return c.SetFileSize(INT32_MIN); },
         [](auto& b) { return Resized(b, 0); }},
        {"cut to one above it", 100, [](auto& c) { return c.SetFileSize(INT32_MIN + 1); },
         [](auto& b) { return Resized(b, 0); }},
        {"same size", 100, [](auto& c) { return c.SetFileSize(100); }, [](auto& b) { return b; }},
        {"big insert of a block and more", big, [](auto& c) { return c.InsertBytes(511999, 600001); }, [](auto& b) { return Inserted(b, 511999, 600001); }},
        {"big delete across a block edge", big, [](auto& c) { return c.DeleteBytes(500000, 524000); }, [](auto& b) { return Deleted(b, 500000, 524000); }},
        {"big grow", big, [](auto& c) { return c.SetFileSize(2500000); }, [](auto& b) { return Resized(b, 2500000); }},
        {"big cut", big, [](auto& c) { return c.SetFileSize(512001); }, [](auto& b) { return Resized(b, 512001); }},
    };
    // Every case writes r.dat afresh, so each edit starts from the pattern of its own size.
    for (const Case& c : cases) {
        const Bytes original = THexTestFolder::Pattern(c.size);
        const std::string path = folder.MakeFile("r.dat", original);
        TWorkingCopy copy(folder.HomeFolder());
        ASSERT_TRUE(copy.Open(path)) << c.what;
        const std::string before = copy.WorkPath();

        ASSERT_TRUE(c.edit(copy)) << c.what;
        const Bytes expected = c.expected(original);
        // Negative targets for SetFileSize (-3, INT32_MIN, INT32_MIN + 1) are all expected to give
        // size 0.
        EXPECT_EQ(copy.FileSize(), static_cast<std::int32_t>(expected.size())) << c.what;
        EXPECT_TRUE(Contents(copy) == expected) << c.what;
        // Every case, even SetFileSize to the same size, counts as a change and moves the copy
        // into the home folder.
        EXPECT_TRUE(copy.Modified()) << c.what;
        EXPECT_EQ(platform::ExtractFilePath(copy.WorkPath()), folder.HomeFolder() + "/") << c.what;
        // The copy the rebuild read from is deleted once the new one is in place.
        EXPECT_FALSE(platform::FileExists(before)) << c.what;
        EXPECT_EQ(THexTestFolder::ReadFile(path), original) << c.what;
    }
}

TEST_F(WorkingCopyTest, RefusedCountsChangeNothing) {
    const std::string path = folder.MakeFile("a.dat", THexTestFolder::Pattern(100));
    TWorkingCopy copy(folder.HomeFolder());
    ASSERT_TRUE(copy.Open(path));
    const std::string work = copy.WorkPath();
    // Zero and negative counts are refused, INT32_MIN included.
    EXPECT_FALSE(copy.InsertBytes(10, 0));
    EXPECT_FALSE(copy.InsertBytes(10, -5));
    EXPECT_FALSE(copy.DeleteBytes(10, 0));
    EXPECT_FALSE(copy.DeleteBytes(10, INT32_MIN));
    // The size would pass 32 bits.
    EXPECT_FALSE(copy.InsertBytes(50, INT32_MAX - 99));
    EXPECT_EQ(copy.FileSize(), 100);
    EXPECT_EQ(copy.WorkPath(), work);
    EXPECT_FALSE(copy.Modified());
    // A refused edit starts no rebuild, so no file appears in the home folder.
    EXPECT_THAT(folder.Entries("home"), IsEmpty());
}

TEST_F(WorkingCopyTest, AFailingRebuildKeepsTheWorkingCopy) {
    const Bytes original = THexTestFolder::Pattern(1300000);
    const std::string path = folder.MakeFile("a.dat", original);
    const std::string plainFile = folder.MakeFile("plain", {1});
    struct Case {
        const char* what;
        // -1 becomes INT64_MAX below, a disk that never fills, for the cases where the rebuild
        // folder itself is unusable.
        std::int64_t room;  // bytes the disk takes; -1 = all
        bool failFlush;
        std::string rebuildFolder;
    };
    const std::vector<Case> cases = {
        {"disk full at once", 0, false, folder.HomeFolder()},
        {"disk full after a block", 512000, false, folder.HomeFolder()},
        {"disk full in the second block", 700000, false, folder.HomeFolder()},
        {"disk full seen at flush", 1000, true, folder.HomeFolder()},
        {"rebuild folder is a plain file", -1, false, plainFile},
        {"rebuild folder vanished", -1, false, folder.Path("gone")},
    };
    using Edit = std::function<bool(TWorkingCopy&)>;
    const std::vector<std::pair<const char*, Edit>> edits = {
        {"insert", [](auto& c) { return c.InsertBytes(5, 10); }},
        {"delete", [](auto& c) { return c.DeleteBytes(5, 10); }},
        {"resize", [](auto& c) { return c.SetFileSize(2000000); }},
    };
    for (const Case& c : cases) {
        for (const auto& [name, edit] : edits) {
            // A fresh disk for each pair, because Take uses up the room as it goes.
            TFullDisk disk(c.room < 0 ? INT64_MAX : c.room, c.failFlush);
            // The rebuild folder is passed as the home folder, so the plain-file and vanished
            // cases make the rebuild fail to create its file.
            TWorkingCopy copy(c.rebuildFolder, disk);
            ASSERT_TRUE(copy.Open(path));
            const std::string work = copy.WorkPath();

            // The resize to 2000000 grows the file, so it must write the zero tail as well and
            // fails on the full disk too.
            EXPECT_FALSE(edit(copy)) << c.what << ", " << name;
            EXPECT_EQ(copy.WorkPath(), work) << c.what << ", " << name;
            EXPECT_FALSE(copy.Modified()) << c.what << ", " << name;
            // A failed rebuild leaves the old copy in charge, unchanged in path, size, bytes and
            // modified state, and removes its partial file from the home folder.
            EXPECT_EQ(copy.FileSize(), 1300000) << c.what << ", " << name;
            EXPECT_TRUE(Contents(copy) == original) << c.what << ", " << name;
            EXPECT_THAT(folder.Entries("home"), IsEmpty()) << c.what << ", " << name;
        }
    }
}

TEST_F(WorkingCopyTest, WritesAndReadsAreCutAtTheEndOfTheFile) {
    Bytes original = THexTestFolder::Pattern(100);
    // A zero byte inside the data checks that Read is byte exact and does not stop at a zero the
    // way string functions do.
    original[41] = 'A';
    original[42] = 'B';
    original[43] = 0;
    original[44] = 'C';
    const std::string path = folder.MakeFile("a.dat", original);
    TWorkingCopy copy(folder.HomeFolder());
    ASSERT_TRUE(copy.Open(path));

    const std::string text = "0123456789";
    // Write never grows the file: 10 bytes at 95 are cut to the 5 that fit before 100.
    EXPECT_EQ(copy.Write(95, text.data(), text.size()), 5u);
    EXPECT_EQ(copy.FileSize(), 100);
    EXPECT_EQ(copy.Write(100, text.data(), 1), 0u);
    Bytes some(8);
    EXPECT_EQ(copy.Read(95, some.data(), some.size()), 5u);
    EXPECT_EQ(std::string(some.begin(), some.begin() + 5), "01234");
    EXPECT_EQ(copy.Read(41, some.data(), 4), 4u);
    EXPECT_EQ(std::string(some.begin(), some.begin() + 4), std::string("AB\0C", 4));
    EXPECT_EQ(copy.Read(97, some.data(), some.size()), 3u);
    EXPECT_EQ(copy.Read(100, some.data(), some.size()), 0u);
    // A negative position reads nothing, just like a position at or past the end.
    EXPECT_EQ(copy.Read(-1, some.data(), some.size()), 0u);
}

TEST_F(WorkingCopyTest, AWriteOnAFullDiskReportsNothingWritten) {
    const std::string path = folder.MakeFile("a.dat", THexTestFolder::Pattern(100));
    // With room 0 and failFlush set, the stream accepts all 3 bytes and only the flush fails.
    // Write is expected to see that and report 0, with the copy's bytes unchanged.
    TFullDisk disk(0, true);
    TWorkingCopy copy(folder.HomeFolder(), disk);
    ASSERT_TRUE(copy.Open(path));
    const Bytes bytes{1, 2, 3};
    EXPECT_EQ(copy.Write(0, bytes.data(), bytes.size()), 0u);
    EXPECT_TRUE(Contents(copy) == THexTestFolder::Pattern(100));
}

TEST_F(WorkingCopyTest, AWriteThatFillsTheDiskReportsTheBytesThatReachedTheCopy) {
    TCopyOnAFullDisk full(folder);
    ASSERT_TRUE(full.Opened);
    TWorkingCopy& copy = full.Copy;
    const Bytes bytes{1, 2, 3};

    // Write reports only what the disk took: 3 fit, then 2 of 3, then none, following the trace in
    // FullDiskBytes.
    EXPECT_EQ(copy.Write(10, bytes.data(), bytes.size()), 3u);
    EXPECT_EQ(copy.Write(20, bytes.data(), bytes.size()), 2u);
    EXPECT_EQ(copy.Write(30, bytes.data(), bytes.size()), 0u);
    EXPECT_TRUE(copy.Modified());
    EXPECT_TRUE(Contents(copy) == FullDiskBytes());
}

// Kept writes, joined where they continue the kept run and written one run
// at a time, read back and reach the file exactly as the same writes made one
// by one would; a rebuild and a save take them along.
TEST_F(WorkingCopyTest, KeptWritesEndInTheFileAsWritesOneByOneWould) {
    const Bytes original = THexTestFolder::Pattern(200000);
    const std::string path = folder.MakeFile("a.dat", original);
    TWorkingCopy copy(folder.HomeFolder());
    ASSERT_TRUE(copy.Open(path));
    struct Case {
        std::int32_t position;
        std::size_t count;
        std::size_t taken;
    };
    // Each case is a position, the bytes written and the count expected back. 199998 with 8 gets 2
    // (up to 200000), and a write at 200000 gets 0. The 70000-byte write is longer than a kept
    // run, per the note beside it.
    const Case cases[] = {
        {100, 8, 8},     {101, 8, 8},  {109, 3, 3},  {95, 5, 5},        // overlapping, right after, in front
        {94, 1, 1},      {93, 3, 3},                                    // walking back
        {90, 30, 30},    {5000, 2, 2},  {100, 1, 1},                    // over the whole run, far away, back
        {199998, 8, 2},  {200000, 1, 0}, {0, 1, 1},                    // cut at the end, past it
        {1, 70000, 70000}, {70001, 4, 4},                               // longer than a run is kept
    };
    Bytes model = original;
    std::uint8_t mark = 0;
    for (const Case& c : cases) {
        // Each write uses a new mark value, so later writes overwriting earlier ones show in the
        // model.
        const Bytes bytes(c.count, ++mark);
        EXPECT_EQ(copy.WriteKept(c.position, bytes.data(), bytes.size()), c.taken) << c.position;
        // The position is clamped to 200000 so that the write past the end, with 0 bytes taken,
        // fills nothing and stays inside the vector.
        std::fill_n(model.begin() + std::min<std::ptrdiff_t>(c.position, 200000), c.taken, mark);
    }
    EXPECT_TRUE(copy.Modified());
    Bytes some(4);
    // A read right after a kept write sees its bytes, whether or not they have reached the file.
    EXPECT_EQ(copy.Read(70001, some.data(), some.size()), 4u);
    EXPECT_EQ(some, Bytes(4, mark));
    EXPECT_TRUE(copy.FlushWrites());
    EXPECT_FALSE(copy.TakeLostWrites());
    // The check reads the working file straight from the disk, which proves that FlushWrites put
    // every kept byte there.
    EXPECT_TRUE(THexTestFolder::ReadFile(copy.WorkPath()) == model);

    const Bytes two{0xAB, 0xCD};
    ASSERT_EQ(copy.WriteKept(10, two.data(), two.size()), 2u);
    // The kept write at 10 must go along into the rebuilt copy, where it ends up at 11 after the
    // 1-byte insert at 0.
    ASSERT_TRUE(copy.InsertBytes(0, 1));
    std::copy(two.begin(), two.end(), model.begin() + 10);
    EXPECT_TRUE(Contents(copy) == Inserted(model, 0, 1));
    ASSERT_EQ(copy.WriteKept(0, two.data(), 1), 1u);
    // The save must take the kept write at 0 along, so the saved file starts with 0xAB where the
    // inserted zero was.
    ASSERT_TRUE(copy.Save());
    Bytes saved = Inserted(model, 0, 1);
    saved[0] = 0xAB;
    EXPECT_TRUE(THexTestFolder::ReadFile(path) == saved);
}

// A full disk: the kept writes that do not reach the file are told at the
// flush that finds it out, and the file holds what reached it.
TEST_F(WorkingCopyTest, KeptWritesThatMissAFullDiskAreToldAtTheirFlush) {
    TCopyOnAFullDisk full(folder);
    ASSERT_TRUE(full.Opened);
    TWorkingCopy& copy = full.Copy;
    const Bytes bytes{1, 2, 3};

    // A kept write reports all its bytes at once. Nothing has reached the disk yet.
    EXPECT_EQ(copy.WriteKept(10, bytes.data(), bytes.size()), 3u);
    // A write at 20 does not continue the run at 10, so that run goes to the file first and takes
    // 3 of the 5 bytes of room.
    EXPECT_EQ(copy.WriteKept(20, bytes.data(), bytes.size()), 3u);  // the first goes to the file: 3 of 5
    EXPECT_FALSE(copy.TakeLostWrites());
    // The run at 20 gets 2 of its 3 bytes, and the flush reports the loss.
    EXPECT_FALSE(copy.FlushWrites());  // 2 of 3
    EXPECT_TRUE(copy.TakeLostWrites());
    // TakeLostWrites clears what it reports, so a second call right after gives false.
    EXPECT_FALSE(copy.TakeLostWrites());
    EXPECT_EQ(copy.WriteKept(30, bytes.data(), bytes.size()), 3u);
    // This write pushes out the run at 30, which finds no room. The write at 40 is then refused
    // outright and reports 0.
    EXPECT_EQ(copy.WriteKept(40, bytes.data(), bytes.size()), 0u);  // the one before could not be written
    EXPECT_TRUE(copy.TakeLostWrites());
    EXPECT_EQ(copy.WriteKept(50, bytes.data(), bytes.size()), 3u);
    // Nothing at 30, 40 or 50 reached the file, so the contents match the same model as the plain
    // writes on a full disk.
    EXPECT_TRUE(Contents(copy) == FullDiskBytes());  // the read flushes first
    // The run at 50, pushed out by that read, was lost too, and that loss is reported here.
    EXPECT_TRUE(copy.TakeLostWrites());
    EXPECT_TRUE(copy.Modified());
}

TEST_F(WorkingCopyTest, SaveWritesTheBytesBackWithTheOriginalTimes) {
    const std::string path = folder.MakeFile("a.dat", THexTestFolder::Pattern(100));
    platform::FILETIME access, write;
    SetOldTimes(path, access, write);
    TWorkingCopy copy(folder.HomeFolder());
    ASSERT_TRUE(copy.Open(path));
    // TimesKnown must hold before the times can be put back on the saved file.
    ASSERT_TRUE(copy.TimesKnown());
    ASSERT_TRUE(copy.InsertBytes(0, 2));
    const Bytes edited = Contents(copy);

    ASSERT_TRUE(copy.Save());
    EXPECT_FALSE(copy.Modified());
    // Checked before the bytes: reading the file moves its access time.
    ExpectTimes(path, access, write);
    EXPECT_EQ(THexTestFolder::ReadFile(path), edited);
    // The working copy stays open and usable.
    const Bytes mark{0x77};
    // A save leaves the copy open, so later edits go on in the same copy.
    EXPECT_EQ(copy.Write(0, mark.data(), 1), 1u);
    EXPECT_EQ(Contents(copy)[0], 0x77);
}

TEST_F(WorkingCopyTest, SaveAsSwitchesToTheNewFileOnlyWhenTheCopyStands) {
    const Bytes original = THexTestFolder::Pattern(100);
    const std::string path = folder.MakeFile("a.dat", original);
    const std::string plainFile = folder.MakeFile("plain", {1});
    platform::FILETIME access, write;
    SetOldTimes(path, access, write);
    TWorkingCopy copy(folder.HomeFolder());
    ASSERT_TRUE(copy.Open(path));
    ASSERT_TRUE(copy.DeleteBytes(0, 1));

    // The parent of this target is a plain file, so no file can be made there.
    EXPECT_FALSE(copy.Save(plainFile + "/b.dat"));
    EXPECT_FALSE(copy.Save("   "));
    // A pipe would block the save, and its bytes would be gone while the
    // changes counted as saved.
    const std::string pipe = folder.Path("data/pipe");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_FALSE(copy.Save(pipe));
    EXPECT_EQ(copy.DataPath(), path);
    // None of the three failed targets changes the data path or clears the changes.
    EXPECT_TRUE(copy.Modified());

    const std::string other = folder.Path("data/b.dat");
    ASSERT_TRUE(copy.Save(other));
    EXPECT_EQ(copy.DataPath(), other);
    // Save As gives the new file the times the old data file had when the copy was opened.
    ExpectTimes(other, access, write);
    EXPECT_EQ(THexTestFolder::ReadFile(other), Deleted(original, 0, 1));
    EXPECT_EQ(THexTestFolder::ReadFile(path), original);

    ASSERT_TRUE(copy.InsertBytes(0, 1));
    ASSERT_TRUE(copy.Save());
    // After a successful Save As, a plain Save writes to the new data path, and the old data file
    // keeps its bytes. Deleting 1 byte and then inserting 1 gives back 100 bytes with byte 0 set
    // to zero.
    EXPECT_EQ(THexTestFolder::ReadFile(other), Resized(Inserted(Deleted(original, 0, 1), 0, 1), 100));
    EXPECT_EQ(THexTestFolder::ReadFile(path), original);
}

// A save puts a new file in the data file's place (a kill during it leaves
// the old file whole) with the data file's mode; a new name gets the mode
// the user's umask gives new files, not the working copy's owner-only mode.
TEST_F(WorkingCopyTest, SaveReplacesTheDataFileWithItsModeAndSaveAsGivesTheUmaskMode) {
    const std::string path = folder.MakeFile("a.dat", THexTestFolder::Pattern(100));
    ASSERT_EQ(::chmod(path.c_str(), 0604), 0);
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    TWorkingCopy copy(folder.HomeFolder());
    ASSERT_TRUE(copy.Open(path));
    ASSERT_TRUE(copy.InsertBytes(0, 1));

    ASSERT_TRUE(copy.Save());
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    // A new inode shows that the saved file is a fresh file put in the old one's place, not the
    // old file rewritten.
    EXPECT_NE(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode & 07777, 0604u);

    // With umask 022, a new file's 0666 becomes 0644. The umask is restored right after the save,
    // before any assertion can return early.
    const mode_t mask = ::umask(022);
    const std::string other = folder.Path("data/b.dat");
    const bool saved = copy.Save(other);
    ::umask(mask);
    ASSERT_TRUE(saved);
    ASSERT_EQ(::stat(other.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 07777, 0644u);
    // Only a.dat and b.dat remain, so the save leaves no temporary file of its own in the data
    // folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path("data")), {}), 2);
}

TEST_F(WorkingCopyTest, AKilledSaveLeavesTheOldDataFileAndTheNextSaveClearsUp) {
    const Bytes original = THexTestFolder::Pattern(700000);
    const std::string path = folder.MakeFile("a.dat", original);
    TWorkingCopy copy(folder.HomeFolder());
    ASSERT_TRUE(copy.Open(path));
    ASSERT_TRUE(copy.InsertBytes(0, 1));

    // The 700000-byte file is large enough that the save is still writing when the helper stops
    // it.
    EXPECT_TRUE(qorm_test::KilledWhileWriting(300000, [&] { copy.Save(); }));
    EXPECT_EQ(THexTestFolder::ReadFile(path), original);
    // The old data file is whole, and one more entry, the unfinished new file, sits beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path("data")), {}), 2);

    // The next save must succeed over that leftover and remove it, leaving only a.dat.
    ASSERT_TRUE(copy.Save());
    EXPECT_EQ(THexTestFolder::ReadFile(path), Inserted(original, 0, 1));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path("data")), {}), 1);
}

TEST_F(WorkingCopyTest, ASaveIntoAVanishedFolderFailsAndKeepsTheChanges) {
    std::filesystem::create_directory(folder.Path("data/sub"));
    const std::string path = folder.Path("data/sub/a.dat");
    { std::ofstream(path) << "abcdef"; }
    TWorkingCopy copy(folder.HomeFolder());
    ASSERT_TRUE(copy.Open(path));
    ASSERT_TRUE(copy.SetFileSize(3));
    std::filesystem::remove_all(folder.Path("data/sub"));

    // With the folder gone the save cannot write, yet the copy stays open with its changes.
    EXPECT_FALSE(copy.Save());
    EXPECT_TRUE(copy.Modified());
    EXPECT_TRUE(copy.IsOpen());
    EXPECT_EQ(Contents(copy), (Bytes{'a', 'b', 'c'}));
}

TEST_F(WorkingCopyTest, AReadOnlyOriginalOpensAndIsNotTouchedByEdits) {
    const Bytes original = THexTestFolder::Pattern(50);
    const std::string path = folder.MakeFile("ro.dat", original);
    // Mode 0444 checks that only reading the original is needed: the copy itself stays writable.
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    TWorkingCopy copy(folder.HomeFolder());
    ASSERT_TRUE(copy.Open(path));
    ASSERT_TRUE(copy.InsertBytes(0, 5));
    const Bytes mark{9};
    EXPECT_EQ(copy.Write(0, mark.data(), 1), 1u);
    EXPECT_EQ(THexTestFolder::ReadFile(path), original);
    EXPECT_TRUE(copy.Modified());
}

TEST_F(WorkingCopyTest, ReopenDiscardsTheChangesAndAVanishedOriginalEndsTheCopy) {
    const Bytes original = THexTestFolder::Pattern(100);
    const std::string path = folder.MakeFile("a.dat", original);
    TWorkingCopy copy(folder.HomeFolder());
    ASSERT_TRUE(copy.Open(path));
    ASSERT_TRUE(copy.InsertBytes(0, 7));
    const Bytes mark{1};
    copy.Write(50, mark.data(), 1);

    // Reopen copies the data file again, so the 7 inserted bytes and the mark are gone.
    ASSERT_TRUE(copy.Reopen());
    EXPECT_FALSE(copy.Modified());
    EXPECT_EQ(Contents(copy), original);

    std::filesystem::remove(path);
    const std::string work = copy.WorkPath();
    // With the data file removed, Reopen fails, closes the copy and deletes the working file.
    EXPECT_FALSE(copy.Reopen());
    EXPECT_FALSE(copy.IsOpen());
    EXPECT_FALSE(platform::FileExists(work));
}

// A session killed with unsaved changes: its working copy is found by the
// next session (not one a running session holds), comes back with the
// changes, and goes when it is closed or deleted.
TEST_F(WorkingCopyTest, AKilledSessionsWorkingCopyIsFoundAndItsChangesComeBack) {
    const Bytes original = THexTestFolder::Pattern(1000);
    const std::string path = folder.MakeFile("a.dat", original);
    const std::string other = folder.MakeFile("b.dat", original);
    // The last argument shows up as that many extra bytes: the expected size 1003 and the contents
    // with 3 bytes inserted at 0.
    LeaveChangesOfAKilledSession(path, folder.HomeFolder(), 3);
    LeaveChangesOfAKilledSession(other, folder.HomeFolder(), 5);
    TWorkingCopy running(folder.HomeFolder());
    // This running session holds its own copy of a.dat. It must not be offered, so only the two
    // left copies are found.
    ASSERT_TRUE(running.Open(path));

    std::vector<TLeftWorkingCopy> left = FindLeftWorkingCopies({folder.TempFolder(), folder.HomeFolder()});
    ASSERT_EQ(left.size(), 2u);
    // The sort by size (1003 against 1005) puts a.dat's copy first, whatever order the search
    // returned.
    std::sort(left.begin(), left.end(), [](const auto& x, const auto& y) { return x.Size < y.Size; });
    EXPECT_EQ(left[0].DataPath, path);
    EXPECT_EQ(left[0].Size, 1003);
    EXPECT_EQ(left[1].DataPath, other);

    TWorkingCopy recovered(folder.HomeFolder());
    ASSERT_TRUE(recovered.Recover(left[0]));
    EXPECT_TRUE(recovered.Modified());
    EXPECT_EQ(recovered.DataPath(), path);
    EXPECT_EQ(Contents(recovered), Inserted(original, 0, 3));
    // The recovered copy is now held and so is not offered; only the still unclaimed copy of b.dat
    // is.
    EXPECT_TRUE(FindLeftWorkingCopies({folder.HomeFolder()}).size() == 1u);  // now held by this session
    ASSERT_TRUE(recovered.Save());
    EXPECT_EQ(THexTestFolder::ReadFile(path), Inserted(original, 0, 3));
    recovered.Close();
    DeleteLeftWorkingCopy(left[1]);

    EXPECT_THAT(FindLeftWorkingCopies({folder.TempFolder(), folder.HomeFolder()}), IsEmpty());
    // The recovered copy's close and the deletion of b.dat's left copy empty the home folder. The
    // running copy in the temporary folder goes only when it is closed.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.HomeFolder()), {}), 0);
    running.Close();
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.TempFolder()), {}), 0);
}

TEST(ChannelCaption, NamesChannelPathAndSize) {
    EXPECT_EQ(ChannelCaption(0, "/d/a.dat", 1000), "Ch: 0 /d/a.dat - 1000 bytes");
}

TEST_F(WorkingCopyTest, CreateZeroFileWritesZerosOrLeavesNoFile) {
    const std::string path = folder.Path("data/new.dat");
    // 600000 bytes spans more than one write of zeros.
    ASSERT_TRUE(CreateZeroFile(path, 600000));
    EXPECT_EQ(THexTestFolder::ReadFile(path), Bytes(600000, 0));

    TFullDisk disk(100000);
    // With room for only 100000 of the 600000 bytes the creation fails and no partial file is
    // left.
    EXPECT_FALSE(CreateZeroFile(path, 600000, disk));
    EXPECT_FALSE(platform::FileExists(path));

    const std::string plainFile = folder.MakeFile("plain", {1});
    EXPECT_FALSE(CreateZeroFile(plainFile + "/x.dat", 10));

    const mode_t mask = ::umask(027);
    // With umask 027 a new file's 0666 becomes 0640, as checked below.
    ASSERT_TRUE(CreateZeroFile(path, 10));
    ::umask(mask);
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

}  // namespace

namespace {

// The data files named by the copies that killed sessions left, in order.
std::vector<std::string> OfferedDataPaths(const THexTestFolder& folder) {
    // Sorted so that the comparison does not depend on the order the search finds copies in.
    std::vector<std::string> named;
    for (const TLeftWorkingCopy& left : FindLeftWorkingCopies({folder.TempFolder(), folder.HomeFolder()}))
        named.push_back(left.DataPath);
    std::sort(named.begin(), named.end());
    return named;
}

std::size_t EntryCount(const std::string& path) {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(path), {}));
}

// True only when the single byte 0xEE reached the copy at `at`.
bool WriteMark(TWorkingCopy& copy, std::int32_t at = 0) {
    const std::uint8_t mark = 0xEE;
    return copy.Write(at, &mark, 1) == 1;
}

}  // namespace

// A copy is named for recovery from its first change until a save: a
// session killed after only looking, or after saving, leaves nothing to
// offer (and its copy is deleted at the next start); one killed with changes
// names its data file, also the new one after a Save As.
TEST_F(WorkingCopyTest, OnlyACopyHoldingChangesTheDataFileLacksIsOffered) {
    const std::string a = folder.MakeFile("a.dat", THexTestFolder::Pattern(600));
    const std::string b = folder.Path("data/b.dat");
    struct Case {
        const char* session;
        std::function<bool(TWorkingCopy&)> work;
        std::vector<std::string> offered;
    };
    // Each case is the work of one session before it is killed and the data paths expected to be
    // offered. A save or Reopen withdraws the offer; a change after a Save As offers the new name.
    const Case cases[] = {
        {"only looked", [&](TWorkingCopy& copy) { return copy.Open(a); }, {}},
        {"changed", [&](TWorkingCopy& copy) { return copy.Open(a) && WriteMark(copy); }, {a}},
        {"changed and saved", [&](TWorkingCopy& copy) { return copy.Open(a) && WriteMark(copy) && copy.Save(); }, {}},
        {"rebuilt and saved",
         [&](TWorkingCopy& copy) { return copy.Open(a) && copy.InsertBytes(0, 2) && copy.Save(); }, {}},
        {"reopened", [&](TWorkingCopy& copy) { return copy.Open(a) && WriteMark(copy) && copy.Reopen(); }, {}},
        {"saved as b, changed again",
         [&](TWorkingCopy& copy) { return copy.Open(a) && WriteMark(copy) && copy.Save(b) && WriteMark(copy, 1); },
         {b}},
        {"saved as b, rebuilt",
         [&](TWorkingCopy& copy) { return copy.Open(a) && WriteMark(copy) && copy.Save(b) && copy.SetFileSize(5); },
         {b}},
    };
    // Every case clears all idle and left copies and checks both folders are empty, so no case
    // sees another case's leftovers.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.session);
        LeaveAKilledSession(folder.HomeFolder(), c.work);
        EXPECT_EQ(OfferedDataPaths(folder), c.offered);
        DeleteIdleWorkingCopies({folder.TempFolder(), folder.HomeFolder()});
        for (const TLeftWorkingCopy& left : FindLeftWorkingCopies({folder.TempFolder(), folder.HomeFolder()}))
            DeleteLeftWorkingCopy(left);
        EXPECT_EQ(EntryCount(folder.TempFolder()) + EntryCount(folder.HomeFolder()), 0u);
    }
}

namespace {

// A disk on which the session dies in its `kill`th write.
class TKilledInAWrite : public TFileIO {
public:
    // left_ counts down the writes still allowed; the write that takes it to zero is the one that
    // dies.
    explicit TKilledInAWrite(int kill) : left_(kill) {}
    std::size_t Write(std::FILE* stream, const void* data, std::size_t size) override {
        if (--left_ == 0) {
            // Flushing first puts the earlier buffered writes into the file, so the partial copy
            // holds exactly what was written before this write.
            std::fflush(stream);
            ::raise(SIGKILL);
        }
        return TFileIO::Write(stream, data, size);
    }

private:
    int left_;
};

}  // namespace

// A rebuild killed halfway leaves a partial copy: the next start deletes it
// and offers the copy the rebuild was made from, with the changes it held.
TEST_F(WorkingCopyTest, AKilledRebuildsPartialCopyIsDeletedAndTheCopyBeforeItIsOffered) {
    const Bytes original = THexTestFolder::Pattern(5 * TWorkingCopy::BlockSize);
    const std::string a = folder.MakeFile("a.dat", original);
    const pid_t child = ::fork();
    // The child does the dying work so the test process survives, and _exit(1) marks a child that
    // was not killed.
    if (child == 0) {
        // 4 is the write count that dies: the mark, the inserted zeros, one block of the rebuild,
        // then the kill.
        TKilledInAWrite disk(4);  // the mark, the inserted zeros, one block, then dies
        TWorkingCopy copy(folder.HomeFolder(), disk);
        if (copy.Open(a) && WriteMark(copy)) copy.InsertBytes(0, 10);
        ::_exit(1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child that ended without a signal means the kill never happened, and the checks below
    // would mean nothing.
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_EQ(EntryCount(folder.HomeFolder()), 2u) << "the partial copy and its mark";

    const std::vector<TLeftWorkingCopy> left = FindLeftWorkingCopies({folder.TempFolder(), folder.HomeFolder()});
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].DataPath, a);
    // The copy offered is the one from before the rebuild: its size is the original's, not the 10
    // bytes larger one.
    EXPECT_EQ(left[0].Size, static_cast<std::int64_t>(original.size()));
    DeleteIdleWorkingCopies({folder.TempFolder(), folder.HomeFolder()});
    // DeleteIdleWorkingCopies removes the partial copy and its mark from the home folder.
    EXPECT_EQ(EntryCount(folder.HomeFolder()), 0u);

    TWorkingCopy recovered(folder.HomeFolder());
    ASSERT_TRUE(recovered.Recover(left[0]));
    Bytes expected = original;
    // The recovered bytes hold the mark but not the insert, which never finished.
    expected[0] = 0xEE;
    EXPECT_EQ(Contents(recovered), expected);
}

// Only this user's copies that carry a name are offered or deleted: one
// caught halfway through its making holds nothing and goes; another user's
// copy in a shared temporary folder is theirs, offered to nobody here.
TEST_F(WorkingCopyTest, CopiesWithoutANameOrOfAnotherUserAreNeverOffered) {
    const std::string data = folder.MakeFile("a.dat", {1, 2, 3});
    // A copy with no ".name" file beside it is not offered but is deleted.
    const std::string unnamed = folder.TempFolder() + "/Qrm0000AAAA.tmp";
    std::ofstream(unnamed) << "bytes";
    EXPECT_THAT(FindLeftWorkingCopies({folder.TempFolder()}), IsEmpty());
    DeleteIdleWorkingCopies({folder.TempFolder()});
    EXPECT_FALSE(platform::FileExists(unnamed));

    // Changing a file's owner needs root, so without it the rest of the test is skipped.
    if (::geteuid() != 0) GTEST_SKIP() << "needs a copy of another user";
    const std::string theirs = folder.TempFolder() + "/Qrm0000BBBB.tmp";
    std::ofstream(theirs) << "their changes";
    // The ".name" file holds the data path that the copy stands for.
    std::ofstream(theirs + ".name") << data;
    // Both files are given to another owner, so the copy belongs to someone else.
    ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chown((theirs + ".name").c_str(), 65534, 65534), 0);
    EXPECT_THAT(FindLeftWorkingCopies({folder.TempFolder()}), IsEmpty());
    DeleteIdleWorkingCopies({folder.TempFolder()});
    EXPECT_TRUE(platform::FileExists(theirs));
    // Only the copy's owner is set back, and that is enough for it to be offered here.
    ASSERT_EQ(::chown(theirs.c_str(), ::geteuid(), ::getegid()), 0);
    EXPECT_EQ(OfferedDataPaths(folder), std::vector<std::string>{data});
}

namespace {

// Whether every descriptor this process holds on `path` closes on exec.
bool ClosedOnExec(const std::string& path) {
    int found = 0;
    // read_symlink takes an error_code so that descriptors that vanish or do not resolve are
    // skipped, not thrown on.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        if (std::filesystem::read_symlink(entry.path(), error) != path) continue;
        // Each entry's name in /proc/self/fd is the descriptor's number.
        const int fd = std::stoi(entry.path().filename().string());
        if ((::fcntl(fd, F_GETFD) & FD_CLOEXEC) == 0) return false;
        ++found;
    }
    // A path no descriptor points to also gives false, so a copy that is not open fails the check.
    return found > 0;
}

}  // namespace

// A program the editor starts (NotePad's editor) must not keep a copy open,
// and so locked, after the editor has gone.
TEST_F(WorkingCopyTest, WorkingCopiesCloseOnExec) {
    const std::string a = folder.MakeFile("a.dat", THexTestFolder::Pattern(100));
    TWorkingCopy copy(folder.HomeFolder());
    ASSERT_TRUE(copy.Open(a));
    // The check repeats after every step that opens the working file anew: open, reopen, rebuild
    // and recovery.
    EXPECT_TRUE(ClosedOnExec(copy.WorkPath())) << "opened";
    ASSERT_TRUE(copy.Reopen());
    EXPECT_TRUE(ClosedOnExec(copy.WorkPath())) << "reopened";
    ASSERT_TRUE(copy.InsertBytes(0, 1));
    EXPECT_TRUE(ClosedOnExec(copy.WorkPath())) << "rebuilt";

    LeaveChangesOfAKilledSession(a, folder.HomeFolder(), 1);
    const std::vector<TLeftWorkingCopy> left = FindLeftWorkingCopies({folder.HomeFolder()});
    ASSERT_EQ(left.size(), 1u);
    TWorkingCopy recovered(folder.HomeFolder());
    ASSERT_TRUE(recovered.Recover(left[0]));
    EXPECT_TRUE(ClosedOnExec(recovered.WorkPath())) << "recovered";
}

// Another program's write since the copy was made or saved shows as a
// change on the disk: its size, its write time or, for a file replaced by a
// rename, its identity; a recovered copy compares with the file as it was
// when its changes began.
TEST_F(WorkingCopyTest, AChangeOnTheDiskSinceTheCopyWasReadOrSavedIsSeen) {
    const Bytes original = THexTestFolder::Pattern(100);
    const std::string a = folder.MakeFile("a.dat", original);
    const std::string other = folder.MakeFile("other.dat", original);
    // Copies both times from one file to another, so a replaced file can match the old one in size
    // and times.
    const auto sameTimes = [&](const std::string& from, const std::string& to) {
        platform::FILETIME access, write;
        ASSERT_TRUE(platform::GetFileTime(from, nullptr, &access, &write));
        ASSERT_TRUE(platform::SetFileTime(to, nullptr, &access, &write));
    };
    struct Case {
        const char* change;
        std::function<void()> make;
    };
    const Case cases[] = {
        {"grown", [&] { std::ofstream(a, std::ios::app | std::ios::binary) << 'x'; }},
        {"written, same size",
         [&] {
             platform::FILETIME access, write;
             ASSERT_TRUE(platform::GetFileTime(a, nullptr, &access, &write));
             // The write time is moved on, so the same-size write shows only through that time.
             write = platform::FileTimeFromUInt64(platform::FileTimeToUInt64(write) + 10000000);
             std::fstream(a, std::ios::in | std::ios::out | std::ios::binary).put('Z');
             ASSERT_TRUE(platform::SetFileTime(a, nullptr, &access, &write));
         }},
        {"replaced, same size and times",
         [&] {
             const std::string fresh = folder.Path("data/fresh");
             std::filesystem::copy_file(a, fresh);
             sameTimes(a, fresh);
             // The rename puts a new file in a.dat's place with the same size and times, leaving
             // only its identity changed.
             std::filesystem::rename(fresh, a);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        // a.dat is reset from other.dat before each case, so every case starts from the same
        // bytes.
        std::filesystem::copy_file(other, a, std::filesystem::copy_options::overwrite_existing);
        TWorkingCopy copy(folder.HomeFolder());
        ASSERT_TRUE(copy.Open(a));
        ASSERT_TRUE(WriteMark(copy));
        EXPECT_FALSE(copy.ChangedOnDisk());
        c.make();
        EXPECT_TRUE(copy.ChangedOnDisk());
        // Passing another path is expected to say false: the check concerns only the copy's own
        // data file.
        EXPECT_FALSE(copy.ChangedOnDisk(other)) << "another file is no concern of this copy";
        // A save still succeeds over the outside change and takes the saved file as the new
        // baseline.
        ASSERT_TRUE(copy.Save());
        EXPECT_FALSE(copy.ChangedOnDisk()) << "saved";
        c.make();
        EXPECT_TRUE(copy.ChangedOnDisk());
        // Reopen reads the changed file afresh, so it becomes the baseline too.
        ASSERT_TRUE(copy.Reopen());
        EXPECT_FALSE(copy.ChangedOnDisk()) << "reopened";
    }

    LeaveAKilledSession(folder.HomeFolder(), [&](TWorkingCopy& copy) { return copy.Open(a) && WriteMark(copy); });
    // The file grows after the killed session's change began, so the recovered copy must compare
    // with the file as it was then and see the growth.
    std::ofstream(a, std::ios::app | std::ios::binary) << 'y';
    const std::vector<TLeftWorkingCopy> left = FindLeftWorkingCopies({folder.TempFolder()});
    ASSERT_EQ(left.size(), 1u);
    TWorkingCopy recovered(folder.HomeFolder());
    ASSERT_TRUE(recovered.Recover(left[0]));
    EXPECT_TRUE(recovered.ChangedOnDisk());
}
