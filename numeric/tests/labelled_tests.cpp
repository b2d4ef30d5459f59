#include "numeric/xLabelledMatrix.h"
#include "numeric/xMatClassMatrix.h"

#include "testsupport.h"

#include <sstream>

namespace {
// Records the shapes the matrix announces.
class Recorder : public xLabelledMatrix {
public:
    using xLabelledMatrix::xLabelledMatrix;
    void NotifyShape() override { shapes.emplace_back(GetNRows(), GetNCols()); }
    std::vector<std::pair<int, int>> shapes;
};
} // namespace

TEST(xLabelledMatrix, ColumnLabelsAreChAndTheIndex) {
    const std::pair<std::pair<int, int>, std::vector<std::string>> cases[] = {
        {{0, 3}, {"Ch 0", "Ch 1", "Ch 2", "Ch 3"}},
        {{11, 12}, {"Ch11", "Ch12"}},
        {{100, 100}, {"Ch100"}},
        {{-1, -1}, {"Ch-1"}},
    };
    for (const auto& [cols, expected] : cases) {
        xLabelledMatrix m(0, 2, cols.first, cols.second);
        std::vector<std::string> labels;
        for (const auto& l : m.GetLabels()) labels.push_back(l.str());
        EXPECT_EQ(labels, expected);
    }
    EXPECT_EQ(xLabelledMatrix(3, 4).GetLabels().size(), 4u);

    // Only the constructors and RebuildLabels rebuild them.
    xLabelledMatrix m(2, 2);
    m.ResizeBounds(0, 1, 5, 7);
    EXPECT_EQ(m.GetLabels().size(), 2u);
    xLabelledMatrix copy(m);
    EXPECT_EQ(copy.GetLabels(), m.GetLabels());
    m.RebuildLabels();
    EXPECT_EQ(m.GetLabels().back(), "Ch 7");
}

TEST(xLabelledMatrix, ContentChangesAnnounceTheShape) {
    Recorder m(2, 3);
    EXPECT_TRUE(m.shapes.empty());
    m.Fill(1);
    m *= 2;
    m.Resize(4, 1);   // re-allocation
    EXPECT_EQ(m.shapes, (std::vector<std::pair<int, int>>{{2, 3}, {2, 3}, {4, 1}}));
    m.shapes.clear();

    std::istringstream in("0 0 0 1 5 6");
    m.ReadASCII(in);
    EXPECT_EQ(m(0, 1), 6.0f);
    FloatMatrix t = m.Transposed();
    EXPECT_EQ(t.GetNRows(), 2);
    m.Transpose();   // announces only
    EXPECT_EQ(m.GetNRows(), 1);
    EXPECT_EQ(m.GetNCols(), 2);
    EXPECT_EQ(m.shapes.size(), 4u);   // allocation, read, transposed, transpose
}

TEST(xMatClassMatrix, ConvertsToSinglePrecisionWithOneBasedRanges) {
    matrix m(2, 3);
    m(2, 3) = 0.1;
    m(1, 2) = -7.5;
    xMatClassMatrix f(m);
    EXPECT_EQ(f.GetRowFirst(), 1);
    EXPECT_EQ(f.GetRowLast(), 2);
    EXPECT_EQ(f.GetColFirst(), 1);
    EXPECT_EQ(f.GetColLast(), 3);
    EXPECT_EQ(f(2, 3), 0.1f);
    EXPECT_EQ(f(1, 2), -7.5f);
    EXPECT_EQ(f(1, 1), 0.0f);

    xMatClassMatrix empty{matrix()};
    EXPECT_EQ(empty.GetNRows(), 0);
    EXPECT_EQ(empty.GetNCols(), 0);
}
