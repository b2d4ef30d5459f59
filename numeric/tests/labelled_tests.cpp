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

std::vector<std::string> Texts(const CTdiListValue& list) {
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < list.Entries(); ++i) texts.push_back(list.At(i)->ToString().str());
    return texts;
}

// A table's side of the binding: records what the matrix sends, as text,
// with the entry a list was on when it arrived, then walks the list to its
// end as a table reading labels does.
struct Table : CNotifier {
    struct Received {
        long event;
        std::vector<std::string> texts;
        std::string current;
    };
    BOOLEAN DoUpdateModel(long, long event, CTdiValue* value) override {
        Received r{event, {}, {}};
        if (auto* list = dynamic_cast<CTdiListValue*>(value)) {
            r.texts = Texts(*list);
            if (CTdiValue* c = list->Current()) r.current = c->ToString().str();
            while (list->Next()) {}
        }
        received.push_back(r);
        return TRUE;
    }
    std::vector<Received> received;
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
        EXPECT_EQ(Texts(*m.GetLabels()), expected);
    }
    xLabelledMatrix four(3, 4);
    EXPECT_EQ(Texts(*four.GetLabels()), (std::vector<std::string>{"Ch 0", "Ch 1", "Ch 2", "Ch 3"}));
    for (std::size_t i = 0; i < 4; ++i) {
        CTdiValue* label = four.GetLabels()->At(i);
        EXPECT_TRUE(PPCanCast<CTdiStringValue>(label));
        EXPECT_EQ(label->GetOriginator(), nullptr);
        EXPECT_EQ(label->GetContext(), NULLcmd);
    }

    // Only the constructors and RebuildLabels rebuild them.
    xLabelledMatrix m(2, 2);
    m.ResizeBounds(0, 1, 5, 7);
    EXPECT_EQ(m.GetLabels()->Entries(), 2u);
    xLabelledMatrix copy(m);
    EXPECT_EQ(Texts(*copy.GetLabels()), Texts(*m.GetLabels()));
    EXPECT_NE(copy.GetLabels()->At(0), m.GetLabels()->At(0));   // its own values
    m.RebuildLabels();
    EXPECT_EQ(Texts(*m.GetLabels()).back(), "Ch 7");
}

TEST(xLabelledMatrix, ChangesAnnounceTheShapeToTheBoundTable) {
    xLabelledMatrix m(3, 2);
    Table table;
    m.AddDependent(&table);
    m.Fill(1);
    m /= 2;
    // Asked for the shape, the matrix announces it as well.
    EXPECT_TRUE(m.DoUpdateModel(0, 20101, nullptr));
    ASSERT_EQ(table.received.size(), 3u);
    for (const auto& r : table.received) {
        EXPECT_EQ(r.event, 20101);
        EXPECT_EQ(r.texts, (std::vector<std::string>{"3", "2"}));
    }
    EXPECT_EQ(m(2, 1), 0.5f);
}

TEST(xLabelledMatrix, AnswersAndStoresCellsByPositionFromTheFirstRowAndColumn) {
    // Rows 1..3, columns 2..4; element (r, c) holds 10 r + c.
    xLabelledMatrix m(1, 3, 2, 4);
    for (int r = 1; r <= 3; ++r)
        for (int c = 2; c <= 4; ++c) m(r, c) = static_cast<float>(10 * r + c);
    Table table;
    m.AddDependent(&table);

    struct Case {
        CTableCell cell;
        const char* answer;   // text after a request ("" when ignored)
    };
    const Case cases[] = {
        {{0, 0}, "12"}, {{2, 2}, "34"}, {{1, 0}, "22"},
        {{3, 0}, ""}, {{0, 3}, ""}, {{-1, 0}, ""}, {{0, -1}, ""},
    };
    for (const Case& c : cases) {
        CTdiCellValue value(c.cell);
        EXPECT_TRUE(m.DoUpdateModel(0, 20200, &value)) << c.cell.row << "," << c.cell.column;
        EXPECT_EQ(value.ToString().str(), c.answer) << c.cell.row << "," << c.cell.column;
        // An edit of the same cell lands there, or nowhere.
        value.FromString("-1.25");
        FloatMatrix before(m);
        EXPECT_TRUE(m.DoUpdateModel(0, 20201, &value));
        if (*c.answer) {
            EXPECT_EQ(m(1 + c.cell.row, 2 + c.cell.column), -1.25f);
            m(1 + c.cell.row, 2 + c.cell.column) = before(1 + c.cell.row, 2 + c.cell.column);
        }
        EXPECT_TRUE(m == before);
    }
    // A value shown and handed back unedited keeps the element exactly.
    m(2, 3) = 0.1f + 1e-8f;
    const float kept = m(2, 3);
    CTdiCellValue value(CTableCell{1, 1});
    m.DoUpdateModel(0, 20200, &value);
    m(2, 3) = 0;
    m.DoUpdateModel(0, 20201, &value);
    EXPECT_EQ(m(2, 3), kept);

    // Values that are no cell values are consumed and change nothing; the
    // requests of a controller other than 0 go to the base, which takes none.
    FloatMatrix before(m);
    CTdiFloatValue number(99);
    CTdiStringValue text("99");
    for (CTdiValue* v : {static_cast<CTdiValue*>(&number), static_cast<CTdiValue*>(&text),
                         static_cast<CTdiValue*>(nullptr)}) {
        EXPECT_TRUE(m.DoUpdateModel(0, 20201, v));
        EXPECT_TRUE(m.DoUpdateModel(0, 20200, v));
    }
    CTdiCellValue edit(CTableCell{0, 0});
    edit.FromFloat(99);
    EXPECT_FALSE(m.DoUpdateModel(1, 20201, &edit));
    EXPECT_FALSE(m.DoUpdateModel(1, 20101, nullptr));
    EXPECT_FALSE(m.DoUpdateModel(0, 20202, &edit));
    EXPECT_TRUE(m == before);
    EXPECT_TRUE(table.received.empty());   // cells are answered in the value, not announced
}

TEST(xLabelledMatrix, SendsItsColumnLabelsOnTheFirstEntryEveryTime) {
    xLabelledMatrix m(2, 3);
    Table table;
    m.AddDependent(&table);
    EXPECT_TRUE(m.DoUpdateModel(0, 20203, nullptr));
    EXPECT_TRUE(m.DoUpdateModel(0, 20203, nullptr));   // after the table walked it to the end
    ASSERT_EQ(table.received.size(), 2u);
    for (const auto& r : table.received) {
        EXPECT_EQ(r.event, 20203);
        EXPECT_EQ(r.texts, (std::vector<std::string>{"Ch 0", "Ch 1", "Ch 2"}));
        EXPECT_EQ(r.current, "Ch 0");
    }
    EXPECT_EQ(m.GetLabels()->Current()->ToString().str(), "Ch 0");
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
