/*
 * Checks both outcomes of DoubleMatrix::Dump: with no file chosen nothing is written, and a chosen
 * file gets one line per row with a tab before each value, cells that were not set appearing as 0.
 */
#include "numeric/DoubleMatrix.h"

#include "testsupport.h"

#include <filesystem>

namespace fs = std::filesystem;

TEST(DoubleMatrixDump, WritesRowsToTheChosenFileOrNothing) {
    kst::test::TempDir dir;
    const fs::path cwd = fs::current_path();
    DoubleMatrix m(1, 2, 0, 1);
    m(1, 0) = 1.5;
    m(2, 1) = -2;

    xvt::seam::QueueFile(std::nullopt);
    m.Dump();
    EXPECT_TRUE(fs::is_empty(dir.path()));
    EXPECT_FALSE(fs::exists(cwd / "junk.dump"));

    const std::string path = dir.file("rows.txt");
    xvt::seam::QueueFile(path);
    m.Dump();
    fs::current_path(cwd);
    EXPECT_EQ(kst::test::ReadText(path), "\t1.5\t0\n\t0\t-2\n");
    EXPECT_TRUE(xvt::seam::WasPosted(xvt::Gravity::FileSave, "Save DoubleMatrix dump in file:"));
}
