// The conversion's parameters: the record in the project's parameter file,
// the "Error Checking" plane and the Parameters Display rows.
#include "surveydata/conversion/xCnvParams.h"
#include "surveydata/conversion/xCnvParamsDlg.h"

#include "core/xReport.h"
#include "powerpp/testkit.h"
#include "testsupport.h"
#include "xvt/xvt_fsys.h"

#include <cstring>

using kst::test::ReadBytes;
using Bytes = std::vector<unsigned char>;

namespace {

// A fresh folder made current, with a parameter file that holds a header and no record. A first
// load therefore finds nothing and leaves the defaults, and the tests can compare the file's bytes
// from a known start. Its folder is a member, so a Project has to outlive the objects that use the
// file.
struct Project {
    kst::test::TempDir dir;
    std::string par;
    Project() {
        DIRECTORY d{};
        xvt_fsys_convert_str_to_dir(dir.path().string().c_str(), &d);
        xvt_fsys_set_dir(&d);
        SetParDirectory(d);
        SetParFileName("DEMO.PAR");
        par = dir.file("DEMO.PAR");
        // Just the header is written; the first record comes from SaveParameters.
        std::vector<char> header = MakeParHeader("DEMO.PAR", "");
        kst::test::WriteBytes(par, Bytes(header.begin(), header.end()));
    }
};

// The bytes of the conversion's own part of its record: after the record
// head (8 bytes) and the common part.
Bytes OwnPart(const Bytes& file, const xCnvParams& c) {
    // The start has to be computed because the common part holds three strings of varying length.
    // It takes the record's present values from c, so c must be the object that was last saved to
    // the file.
    const xPrsParams* r = c.GetRecord();
    // Each string is stored as a 4-byte length and its characters: "DEMO.BIN" takes 4 + 8 = 12
    // bytes. The fixed fields make 26 bytes before the strings and 14 after them, so the common
    // part is 52 bytes plus the three text lengths.
    const std::size_t common = 4 + 2 + 4 + 2 + 4 + 4 + 2 + 4 + (4 + r->inputEntry.length()) +
                               (4 + RWCString(r->outputName).length()) + (4 + r->xAxisColumn.length()) + 4 + 4 +
                               4 + 2;
    const std::size_t start = kParHeaderSize + kParRecordHead + common;
    // The slice ends where the first record after the header ends, so the unused tail is included
    // and can be checked too.
    return Bytes(file.begin() + static_cast<long>(start), file.begin() + kParHeaderSize + kParRecordSize);
}

// Appends, so the expected bytes can be built up field by field in the order of the file.
void Put(Bytes& b, std::initializer_list<unsigned char> bytes) { b.insert(b.end(), bytes); }

} // namespace

// Fixes the stored layout byte by byte, first with defaults and then with names, and last reads it
// back through a second object. A changed field order or width fails here even if saving and
// loading still agree with each other.
TEST(CnvParams, ANewProjectsRecordAndOneWithTwoNames) {
    Project p;
    xCnvParams c;
    ASSERT_FALSE(c.LoadParameters("DEMO.PAR", &GetParDirectory()));
    EXPECT_EQ(RWCString(c.GetRecord()->outputName), "DEMO.BIN");
    ASSERT_TRUE(c.SaveParameters());
    // Numbers are little-endian: the bytes 0, 0, 0xA0, 0x41 are the float 20 and 0, 0, 0, 0x40 the
    // float 2. The groups add up to 8 + 12 + 4 + 6 + 8 = 38 bytes, the length compared below.
    Bytes golden;
    Put(golden, {1, 0, 1, 0, 1, 0, 1, 0});                          // the four checks
    Put(golden, {0, 0, 0xA0, 0x41, 0, 0, 0xA0, 0x41, 0, 0, 0xA0, 0x41});   // limits 20, 20, 20
    Put(golden, {0, 0, 0, 0x40});                                   // FID limit 2
    Put(golden, {1, 0, 0, 0, 0, 0});                                // to the log; lines not chosen by hand
    Put(golden, {0, 0, 0, 0, 0, 0, 0, 0});                          // no names; no smoothing
    Bytes own = OwnPart(ReadBytes(p.par), c);
    EXPECT_EQ(Bytes(own.begin(), own.begin() + 38), golden);
    // The rest of the record is filled with zeros, not left with whatever was in memory.
    EXPECT_TRUE(std::all_of(own.begin() + 38, own.end(), [](unsigned char b) { return b == 0; }));

    c.SetFileList({"a.asc", "b.asc"});
    c.GetParams()->smoothingGrade = 2;
    ASSERT_TRUE(c.SaveParameters());
    // The first 30 bytes stay as they were; the list's count starts after them. Two names of five
    // letters then take 4 + 9 + 9 bytes and the smoothing grade 4, which makes 56.
    Bytes named(golden.begin(), golden.begin() + 30);
    Put(named, {2, 0, 0, 0, 5, 0, 0, 0, 'a', '.', 'a', 's', 'c', 5, 0, 0, 0, 'b', '.', 'a', 's', 'c', 2, 0, 0, 0});
    own = OwnPart(ReadBytes(p.par), c);
    EXPECT_EQ(Bytes(own.begin(), own.begin() + 56), named);

    xCnvParams back;
    ASSERT_TRUE(back.LoadParameters("DEMO.PAR", &GetParDirectory()));
    EXPECT_EQ(back.GetFileList(), (std::vector<RWCString>{"a.asc", "b.asc"}));
    EXPECT_EQ(back.GetParams()->smoothingGrade, 2);
    EXPECT_EQ(back.GetParams()->limitFID, 2.0f);
}

// A name takes 34 bytes, 30 characters and a 4-byte length, so 400 names need 13600 bytes and do
// not fit in the record. The list is cut at a whole name, and no error is posted for it.
TEST(CnvParams, ALongFileListIsStoredAsFarAsItFitsAndLongNamesAreLeftOut) {
    Project p;
    xCnvParams c;
    c.LoadParameters("DEMO.PAR", &GetParDirectory());
    std::vector<RWCString> names;
    names.push_back(RWCString(std::string(512, 'x').c_str()));   // never written
    for (int i = 0; i < 400; ++i) names.push_back(kst::Format("/survey/block%03d/LINE%05d.asc", i % 7, i).c_str());
    c.SetFileList(names);
    EXPECT_EQ(c.GetRecordSize(), kParRecordSize);
    ASSERT_TRUE(c.SaveParameters());
    EXPECT_TRUE(xvt::seam::Texts(xvt::Gravity::Error).empty());

    xCnvParams back;
    ASSERT_TRUE(back.LoadParameters("DEMO.PAR", &GetParDirectory()));
    const auto& read = back.GetFileList();
    ASSERT_GT(read.size(), 100u);
    ASSERT_LT(read.size(), 400u);
    // What was stored is an unbroken run from the start of the list; the shift by one accounts for
    // the 512-character name that was skipped.
    for (std::size_t i = 0; i < read.size(); ++i) EXPECT_EQ(read[i], names[i + 1]);
}

// Saves a valid record with a full list, then damages one length field at a time in a copy and
// loads that. The length fields are found by searching the bytes, so the test does not depend on
// the size of the common part.
TEST(CnvParams, DamagedNameLengthsAreRefusedAndTheFileIsLeftAlone) {
    Project p;
    xCnvParams c;
    c.LoadParameters("DEMO.PAR", &GetParDirectory());
    // Differs from the default of 20, so the check further down can tell a refused record from one
    // that was read in part.
    c.GetParams()->limitX = 55;
    std::vector<RWCString> names;
    for (int i = 0; i < 400; ++i) names.push_back(kst::Format("/survey/block%03d/LINE%05d.asc", i % 7, i).c_str());
    c.SetFileList(names);
    ASSERT_TRUE(c.SaveParameters());
    const Bytes good = ReadBytes(p.par);
    // Counts back from the end of the file, which works because the saved record is the last thing
    // in it.
    const std::size_t own = good.size() - kParRecordSize + kParRecordHead;   // search from the record's data
    // The first name's length field: after the common part and 34 bytes.
    std::size_t first = 0;
    // Searches for the text of the first name; its length field lies in the four bytes before it,
    // so i is the wanted position.
    for (std::size_t i = own; i + 4 < good.size(); ++i)
        if (std::memcmp(&good[i + 4], "/survey/block000/LINE00000", 26) == 0) {
            first = i;
            break;
        }
    ASSERT_GT(first, 0u);
    std::size_t last = first;   // the last name's length field
    // Steps from one length field to the next by 4 + len. After the last name comes the smoothing
    // grade, 0 here, which is no valid length and ends the walk with last on the final name.
    for (std::int32_t len = 0; std::memcpy(&len, &good[last], 4), len > 0 && last + 8 + len < good.size();) {
        std::int32_t next = 0;
        std::memcpy(&next, &good[last + 4 + len], 4);
        if (next <= 0 || next > 511) break;
        last += 4 + len;
    }
    struct Case {
        const char* what;
        std::size_t at;
        std::int32_t length;
    } cases[] = {{"above 511", first, 512}, {"past the record's end", last, 300}};
    for (const Case& k : cases) {
        Bytes damaged = good;
        std::memcpy(&damaged[k.at], &k.length, 4);
        kst::test::WriteBytes(p.par, damaged);
        // Clears earlier messages so that the count of one below belongs to this load.
        xvt::seam::ClearPosted();
        xCnvParams r;
        r.LoadParameters("DEMO.PAR", &GetParDirectory());
        auto errors = xvt::seam::Texts(xvt::Gravity::Error);
        ASSERT_EQ(errors.size(), 1u) << k.what;
        EXPECT_NE(errors[0].find("DEMO.PAR"), std::string::npos) << errors[0];
        EXPECT_EQ(r.GetParams()->limitX, 20.0f) << k.what;   // the defaults
        EXPECT_TRUE(r.GetFileList().empty()) << k.what;
        // Loading a damaged record must not write it back with defaults; the bytes stay as they
        // are for the user.
        EXPECT_EQ(ReadBytes(p.par), damaged) << k.what;
    }
}

// A limit is shown in exponent form, 20 as "2.00e+01", unless its check is off, when "Off" takes
// its place. The file names stand in rows with an empty label.
TEST(CnvParams, DisplayRows) {
    Project p;
    xCnvParams c;
    c.GetParams()->checkY = 0;
    c.GetParams()->smoothingGrade = 1;
    c.SetFileList({"/d/L1.asc"});
    std::vector<std::pair<std::string, std::string>> rows;
    for (const xParameterRow& r : c.GetParameterRows()) rows.emplace_back(r.label.data(), r.value.data());
    auto has = [&](const char* label, const char* value) {
        return std::find(rows.begin(), rows.end(), std::pair<std::string, std::string>(label, value)) != rows.end();
    };
    EXPECT_TRUE(has("ASCII->Binary", ""));
    EXPECT_TRUE(has("abs(X2-X1)  >", "2.00e+01"));
    EXPECT_TRUE(has("abs(Y2-Y1)  >", "Off"));
    EXPECT_TRUE(has("abs(FID2-FID1)  >", "2.00e+00"));
    EXPECT_TRUE(has("Smoothing", "On"));
    EXPECT_TRUE(has("", "/d/L1.asc"));
}

// Opens the dialog twice on the same parameters, first editable and then with the checks locked.
// The values tested after the loop were set in the first pass, so they also show that OK in the
// locked pass keeps them.
TEST(CnvParamsDialog, TheErrorCheckingPlane) {
    pp::test::AppFixture fx;
    Project p;
    xCnvParams c;
    c.LoadParameters("DEMO.PAR", &GetParDirectory());
    for (bool fromProcess : {false, true}) {
        c.SetChecksEditable(!fromProcess);
        pp::test::ModalScript script;
        // The handler is set up before EditParameters, which does not return until the modal
        // dialog is closed.
        script.Next([&](CWindow* w) {
            auto* d = dynamic_cast<xCnvParamsDlg*>(w);
            ASSERT_NE(d, nullptr);
            xCnvParamsDlg::CheckControls& k = d->GetCheckControls();
            EXPECT_EQ(d->GetCurrentPlane(), k.plane);   // a negative plane opens Error Checking
            EXPECT_EQ(k.destination->GetSelectedText(), "File - <DEMO.err>");
            if (!fromProcess) {
                EXPECT_TRUE(k.check[0]->IsEnabled());
                // Click toggles, and the four checks start switched on, so one click each turns
                // them off. With no check left there is nothing to report, and the destination
                // goes grey as well.
                for (NCheckBox* box : k.check) box->Click();   // all off
                for (NEditControl* e : k.limit) EXPECT_FALSE(e->IsEnabled());
                EXPECT_FALSE(k.destination->IsEnabled());
                // One check is enough to bring the destination back, while only its own limit is
                // enabled again.
                k.check[3]->Click();   // FID on again
                EXPECT_TRUE(k.limit[3]->IsEnabled());
                EXPECT_TRUE(k.destination->IsEnabled());
                k.limit[3]->TypeText("5");
                k.smoothing->ChooseItem(2);
            } else {
                for (NCheckBox* box : k.check) EXPECT_FALSE(box->IsEnabled());
                EXPECT_FALSE(k.destination->IsEnabled());
                EXPECT_FALSE(k.smoothing->IsEnabled());
            }
            {
                // Lives in a block of its own, so the object is gone again before OK is sent.
                xvt::test::RealFontMetrics look;
                d->Invalidate();
                pp::test::Pump(2);
                EXPECT_TRUE(pp::test::GrabToPng(d, (kst::test::OutputDir() / (fromProcess ? "error_checking_disabled.png"
                                                                                              : "error_checking.png"))
                                                      .string()));
            }
            d->DoCommand(kPrsOkCmd, d);
        });
        c.EditParameters(-1);
        EXPECT_EQ(script.Ran(), 1);
    }
    EXPECT_EQ(c.GetParams()->checkX, 0);
    EXPECT_EQ(c.GetParams()->checkFID, 1);
    EXPECT_EQ(c.GetParams()->limitFID, 5.0f);
    EXPECT_EQ(c.GetParams()->smoothingGrade, 2);

    // A plane request of 2 opens the display plane.
    pp::test::ModalScript script;
    script.Next([](CWindow* w) {
        auto* d = dynamic_cast<xCnvParamsDlg*>(w);
        EXPECT_EQ(d->GetCurrentPlane(), d->GetControls().displayPlane);
        d->DoCommand(kPrsCancelCmd, d);
    });
    // Cancel closes this one, so the plane is looked at without changing the parameters.
    c.EditParameters(2);
}
