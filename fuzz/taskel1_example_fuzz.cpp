// Fuzz target: taskel1's example-file parse into a grid of the "Data Field
// Format" dialog. The first bytes choose the answers to its questions and
// the counts typed in its boxes (up to beyond 32 bits); the rest is the
// file. The grid refuses a cell outside its columns and rows, so writing
// past them is a finding, as are crashes, hangs and leaks.
#include "apps/taskel1/desc/FieldFormat.h"
#include "apps/taskel1/desc/tests/FakeGrid.h"
#include "mfc/msgbox.h"
#include "ScratchFile.h"

#include <cstdint>
#include <string>

namespace {

class Answers : public mfc::MessageBoxBackend {
public:
    int Show(const std::string&, mfc::UINT type) override {
        if ((type & mfc::MB_TYPEMASK) != mfc::MB_YESNO) return mfc::IDOK;
        const bool yes = (bits >> (asked++ % 8)) & 1;
        return yes ? mfc::IDYES : mfc::IDNO;
    }
    unsigned bits = 0;
    unsigned asked = 0;
};

const char* const kCounts[] = {"", "0", "1", "3", "12", "2048", "2049", "99999999999", "2147483647", "-5"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    static Answers answers;
    mfc::SetMessageBoxBackend(&answers);
    answers.bits = data[0];
    answers.asked = 0;
    taskel1::FormatFields fields;
    fields.items = kCounts[data[1] % 10];
    fields.commentLines = kCounts[(data[1] / 10) % 10];
    fields.geosoft = data[2] & 1;
    const std::array<int, taskel1::kCombinations> counts{static_cast<int>(data[2] >> 4), 0, 0, 0, 0, 0, 0, 0, 2};
    fields.fileName = kst::fuzz::WriteScratch("EXAMPLE.XYZ", data + 3, size - 3);
    taskel1::test::FakeGrid grid;
    const std::string list = taskel1::FieldList((data[2] & 2) != 0, counts);
    try {
        taskel1::ParseExampleFile(fields, grid, list, "");
    } catch (const std::out_of_range&) {
        __builtin_trap(); // a cell outside the grid
    }
    if (grid.suspended != 0) __builtin_trap();
    taskel1::DescriptorData d;
    taskel1::NewDescriptor(d);
    taskel1::FitPositionTables(d, counts);
    taskel1::StoreFormat(fields, grid, (data[2] & 2) != 0, d);
    return 0;
}
