/*
 * Runs descriptor texts through xEMDesc and checks what it then holds, what it writes back and
 * which messages it posts. Most tests load a fixture, query the descriptor, and either compare the
 * written text with the source or read it into a second descriptor. The order of queries inside a
 * test matters, because asking for a component's data can make that component the current one.
 * Posted messages collect in a state shared through xvt::seam, so the loops that check exact
 * messages clear it before each read.
 */
#include "sysdesc/xEMDesc.h"

#include "testsupport.h"

#include "rw/collstr.h"
#include "rw/vstream.h"

#include <cmath>
#include <locale>
#include <sstream>

using G = xvt::Gravity;
using xvt::seam::WasPosted;

namespace {

const char* const kReadError = "xEMDesc::Read()  Error reading EM system descriptor.";

std::string Fixture(const std::string& name) {
    return kst::test::ReadText(std::string(KST_TEST_DATA_DIR) + "/" + name);
}

bool Read(xEMDesc& d, const std::string& text) {
    std::istringstream is(text);
    return d.ReadFrom(is);
}

// The check on WriteTo is an EXPECT because a fatal ASSERT can only be used in a function
// returning void. After a failed write the caller therefore still gets whatever reached the
// stream.
std::string Written(xEMDesc& d) {
    std::ostringstream os;
    EXPECT_TRUE(d.WriteTo(os));
    return os.str();
}

// The search resumes one character after each hit, so overlapping occurrences count too: "aa" is
// found twice in "aaa".
std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
}

// Changes the first occurrence only. A text that lacks the wanted piece fails the test, so that a
// changed fixture cannot turn a damage case into a plain read of the undamaged file.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
    std::size_t p = text.find(from);
    EXPECT_NE(p, std::string::npos) << from;
    if (p != std::string::npos) text.replace(p, from.size(), to);
    return text;
}

// Lists the components that have an item, in ascending order whatever their order in the file. The
// range starts at 100, so an item left under the undefined component would show up in the
// comparison.
std::vector<std::int32_t> Described(xEMDesc& d) {
    std::vector<std::int32_t> ids;
    for (std::int32_t c = 100; c <= 109; ++c)
        if (d.FindItem(c)) ids.push_back(c);
    return ids;
}

// The descriptor is a new one: component 109 with default sections.
void ExpectNew(xEMDesc& d) {
    // The tests of malformed files use this as well: a failed read has to leave a new descriptor,
    // not one filled up to the point of failure.
    EXPECT_EQ(Described(d), (std::vector<std::int32_t>{109}));
    EXPECT_EQ(d.GetCurrentComponent(), 109);
    EXPECT_EQ(d.GetNumberOfChannels(109), 1);
    EXPECT_TRUE(d.GetSystemName().isNull());
}

} // namespace

TEST(xEMDesc, NewDescriptor) {
    xEMDesc d;
    EXPECT_EQ(d.GetFileName(), "untitled.DSC");
    EXPECT_EQ(d.GetFileType(), "DSC");
    EXPECT_FALSE(d.IsBinary());
    EXPECT_EQ(d.GetSystemKind(), 4);
    EXPECT_FALSE(d.IsCommon());
    ExpectNew(d);
    std::string text = Written(d);
    // Searching backwards from position 0 can only match at the very start, so this is a prefix
    // test; a match answers 0.
    EXPECT_EQ(text.rfind("FILE FORMAT VERSION\r\n9\r\nSYSTEM NAME\r\n", 0), 0u);
    // The nine columns are components 101 to 109 in order, so the single 1 in the last column is
    // the one channel of 109.
    EXPECT_NE(text.find("\r\n  TxRx  TxRy  TxRz  TyRx  TyRy  TyRz  TzRx  TzRy  TzRz\r\n"
                        "     0     0     0     0     0     0     0     0     1\r\n"),
              std::string::npos);
    EXPECT_EQ(Count(text, "                         ++++++++\r\n"
                          "                         + TzRz +\r\n"
                          "                         ++++++++\r\n"),
              1u);
    EXPECT_EQ(Count(text, "+ ????"), 0u);
    EXPECT_EQ(Count(text, "\r\n"), Count(text, "\n")); // every line ends in CR LF

    // Read back, the half-period copy is the real half period.
    xEMDesc r;
    ASSERT_TRUE(Read(r, text));
    // One value differs after the round trip, the copy of the half period, which goes from 0 to 1.
    // Everything else has to come back as written.
    EXPECT_EQ(Written(r), Replace(text, "halfperiod\r\n0   [sec]", "halfperiod\r\n1   [sec]"));
    // The 4 of a new descriptor does not survive the round trip; 0 is also what an empty name
    // gives in SystemKindFromTheName.
    EXPECT_EQ(r.GetSystemKind(), 0);
}

TEST(xEMDesc, ItemIsCollectable1803) {
    RWCollectable* made = getRWFactory()->create(1803);
    ASSERT_NE(made, nullptr);
    // The cast gives a second pointer to the same object, so only made is deleted at the end. The
    // restored item is an object of its own and is deleted separately.
    auto* item = dynamic_cast<xEMDescItem*>(made);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetComponent(), 100);
    EXPECT_EQ(std::string(getRWFactory()->className(1803)), "xEMDescItem");
    // Neither part has a binary form: the stored item is its tag alone.
    RWMemoryOStream out;
    item->recursiveSaveOn(out);
    EXPECT_EQ(out.bytes().size(), 2u);
    RWMemoryIStream in(out.bytes());
    RWCollectable* back = RWCollectable::recursiveRestoreFrom(in);
    EXPECT_NE(dynamic_cast<xEMDescItem*>(back), nullptr);
    delete back;
    delete made;
}

namespace {
// Decimal comma and grouped thousands, as many desktop locales have them.
struct CommaPunct : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // The string holds group sizes as character codes, here groups of three digits. A stream with
    // this locale prints 56000 as 56.000 and 0.75 as 0,75, both of which would spoil a descriptor.
    std::string do_grouping() const override { return "\3"; }
};
} // namespace

TEST(xEMDesc, NumbersAreInTheCLocaleWhateverTheStreamsLocale) {
    // The locale takes over the facet and deletes it with its last copy, so there is no delete
    // here.
    const std::locale comma(std::locale::classic(), new CommaPunct);
    const std::string text = Fixture("v9_time.DSC");
    std::istringstream is(text);
    is.imbue(comma);
    xEMDesc d;
    ASSERT_TRUE(d.ReadFrom(is));
    FloatArray weights;
    ASSERT_TRUE(d.GetWindowWeights(weights, 109));
    // Under the stream's own locale the point would be a thousands separator, and the text 0.75
    // could not give this value.
    EXPECT_FLOAT_EQ(weights(2), 0.75f);
    std::ostringstream os;
    os.imbue(comma);
    ASSERT_TRUE(d.WriteTo(os));
    EXPECT_EQ(os.str(), text);
    // The stream keeps its own locale.
    EXPECT_EQ(std::use_facet<std::numpunct<char>>(os.getloc()).decimal_point(), ',');
    // A control: a plain stream with the same locale does print a comma, so the equal text above
    // comes from the descriptor's own formatting and not from a locale without effect.
    std::ostringstream after;
    after.imbue(comma);
    after << 0.5;
    EXPECT_EQ(after.str(), "0,5");
}

TEST(xEMDesc, Version9TimeDomainFixture) {
    const std::string text = Fixture("v9_time.DSC");
    xEMDesc d;
    ASSERT_TRUE(Read(d, text));
    EXPECT_TRUE(xvt::seam::PostedMessages().empty());
    EXPECT_EQ(Described(d), (std::vector<std::int32_t>{101, 109}));
    // Two components are described, and the lower one is current after reading.
    EXPECT_EQ(d.GetCurrentComponent(), 101);
    EXPECT_EQ(d.GetSystemKind(), 1);
    // The byte 0xB5 on its own is not valid UTF-8, so a conversion of the text on the way in would
    // show here.
    EXPECT_EQ(d.GetHeader().GetVersion(), "2.1 (windows in \xB5sec)");
    EXPECT_TRUE(d.GetHeader().IsNormalizedByComponent());
    EXPECT_EQ(d.GetComponents().Entry(101), 2);
    EXPECT_EQ(d.GetComponents().Entry(109), 3);
    EXPECT_EQ(d.GetNumberOfChannels(101), 2);
    EXPECT_EQ(d.GetNumberOfChannels(109), 3);
    EXPECT_EQ(d.GetNumberOfChannels(105), 0);
    // Component 100 has no item, so leaving it out changes nothing and the larger count, 3,
    // remains. Leaving out 109 leaves the 2 channels of 101.
    EXPECT_EQ(d.MaxChannelsExcept(100), 3);
    EXPECT_EQ(d.MaxChannelsExcept(109), 2);

    // Windows in nominal milliseconds; TimeFactor 10 / (0.001 x 2) = 5000.
    FloatMatrix w(1, 1);
    // The size given to w is only a start: the query resizes the matrix, as the reads up to column
    // 3 show. Later queries reuse the same matrix and overwrite it.
    ASSERT_TRUE(d.GetWindowsInSeconds(w, 109));
    EXPECT_EQ(d.GetCurrentComponent(), 109);
    EXPECT_FLOAT_EQ(w(0, 1), 0.002f);
    EXPECT_FLOAT_EQ(w(1, 3), 0.016f);
    FloatArray weights;
    ASSERT_TRUE(d.GetWindowWeights(weights, 109));
    EXPECT_FLOAT_EQ(weights(2), 0.75f);
    ASSERT_TRUE(d.GetTxWaveform(w, 109));
    EXPECT_FLOAT_EQ(w(1, 2), 5.0f); // amplitude 1 x 10 / 2
    EXPECT_FALSE(d.GetRxPrimaryField(w, 101)); // a single sample
    // The query for 101 just above failed but still moved the current component away from 109, so
    // the label is a different one until 109 is selected again.
    EXPECT_EQ(d.GetChannelLabel(), "amp/m");
    d.SelectComponent(109);
    EXPECT_EQ(d.GetChannelLabel(), "nV/amp");

    // The sign of 109 depends on the transmitter: -1 with the loop here, +1 with the dipole in the
    // frequency-domain test. The undefined component 100 gives 0.
    EXPECT_FLOAT_EQ(d.ComponentSign(109), -1.0f); // large-loop transmitter
    EXPECT_FLOAT_EQ(d.ComponentSign(101), 1.0f);
    EXPECT_FLOAT_EQ(d.ComponentSign(106), -1.0f);
    EXPECT_FLOAT_EQ(d.ComponentSign(100), 0.0f);

    EXPECT_FLOAT_EQ(d.GetRxOffsetX(101), -120.0f);
    EXPECT_FLOAT_EQ(d.GetVerticalSeparation(101), 40.5f);
    EXPECT_FLOAT_EQ(d.GetHorizontalSeparation(109), 100.0f);
    xWorldPoint p;
    ASSERT_TRUE(d.GetRxPosition(p, 101));
    // The same distance as the vertical separation of 40.5 above, with the opposite sign.
    EXPECT_FLOAT_EQ(p.GetZ(), -40.5f);
    EXPECT_FALSE(d.GetTxPosition(p, 104));
    FloatArray field(1, 3);
    ASSERT_TRUE(d.PrimaryField(109, 0, 0, 10, field));
    EXPECT_LT(field(3), 0.0f);
    ASSERT_TRUE(d.PrimaryField(101, 10, 0, 0, field)); // x dipole on its axis
    // On its axis a unit dipole has the field 2 / (4 pi r^3). With r = 10 the cube is 1000, which
    // gives about 1.59e-4, so the tolerance of 1e-9 is tight.
    EXPECT_NEAR(field(1), 2.0 / (4 * 3.14159265358979 * 1000), 1e-9);

    // The middle value starts at 1 so that the 0 expected below must have been written by the
    // call.
    float h = 0, m = 1, v = 0;
    d.GetMeanSeparations(3, h, m, v);
    EXPECT_FLOAT_EQ(h, 100.0f);
    EXPECT_FLOAT_EQ(v, 50.0f);
    EXPECT_FLOAT_EQ(m, 0.0f);
    // Nothing matches 2 here, and the means are not-a-number rather than a 0 that could pass for a
    // real distance. isnan is needed because such a value is not equal even to itself.
    d.GetMeanSeparations(2, h, m, v);
    EXPECT_TRUE(std::isnan(h));
    EXPECT_TRUE(std::isnan(v));

    FloatMatrix positions(1, 1);
    // Rows are numbered by component from 100 and columns by channel, so (109, 3) is the third
    // channel of 109. The matrix also holds the other described component, whichever one was asked
    // for.
    ASSERT_TRUE(d.GetChannelPositions(positions, 109));
    EXPECT_EQ(positions.GetRowFirst(), 100);
    EXPECT_FLOAT_EQ(positions(109, 3), 12.0f);
    EXPECT_FLOAT_EQ(positions(101, 2), 9.0f);
    EXPECT_FALSE(d.GetChannelPositions(positions, 102));
    RWOrdered names, pos;
    d.GetDefinedItemNames(names);
    d.GetDefinedItemPositions(pos);
    // An ASSERT, because the entries at index 1 are used right after it.
    ASSERT_EQ(names.entries(), 2u);
    EXPECT_EQ(*static_cast<RWCollectableString*>(names[1]), "Mag_field");
    EXPECT_EQ(static_cast<RWCollectableInt*>(pos[1])->value(), 13);
    // The collectables in both lists belong to the caller, and an RWOrdered does not delete its
    // entries when it goes.
    names.clearAndDestroy();
    pos.clearAndDestroy();
    EXPECT_EQ(d.GetZPosition(), 5);
    EXPECT_EQ(d.GetZASLPosition(), 7);
    EXPECT_TRUE(d.HasPositionsInRange());

    xTRClasf counts = d.GetChannelCounts();
    EXPECT_EQ(counts.Entry(101), 2);
    EXPECT_EQ(counts.Entry(109), 3);
    EXPECT_EQ(counts.Entry(100), 0);

    // Written back byte for byte, the code-page byte included.
    EXPECT_EQ(Written(d), text);
}

TEST(xEMDesc, Version9FrequencyDomainFixture) {
    const std::string text = Fixture("v9_freq.DSC");
    xEMDesc d;
    ASSERT_TRUE(Read(d, text));
    EXPECT_TRUE(d.IsFrequencyDomain());
    xTRClasf counts = d.GetChannelCounts();
    EXPECT_EQ(counts.Entry(109), 6); // in-phase and quadrature per frequency
    EXPECT_EQ(counts.GetNumberOfComponents(), 1);
    // The item counts frequencies, 3, while the channel counts above take two values for each, 3 x
    // 2 = 6.
    EXPECT_EQ(d.GetItemChannelCounts().Entry(109), 3);
    FloatArray f;
    ASSERT_TRUE(d.GetFrequencyArray(f, 109));
    EXPECT_EQ(f.GetFirst(), 1);
    EXPECT_FLOAT_EQ(f(3), 56000.0f);
    EXPECT_FLOAT_EQ(d.GetBaseFrequency(), 900.0f);
    FloatMatrix m(1, 1);
    ASSERT_TRUE(d.GetInPhasePositions(m, 109));
    EXPECT_FLOAT_EQ(m(109, 2), 6.0f);
    ASSERT_TRUE(d.GetQuadraturePositions(m, 109));
    EXPECT_FLOAT_EQ(m(109, 3), 9.0f);
    ASSERT_TRUE(d.GetChannelPositions(m, 109));
    EXPECT_FLOAT_EQ(m(109, 1), 0.0f);
    EXPECT_TRUE(d.GetFormat().IsGeosoft());
    EXPECT_FALSE(d.GetWindows(m, 101));
    EXPECT_FLOAT_EQ(d.ComponentSign(109), 1.0f); // dipole transmitter
    EXPECT_EQ(Written(d), text);
}

TEST(xEMDesc, Version8BlocksArePlacedByTheirNames) {
    xEMDesc d;
    ASSERT_TRUE(Read(d, Fixture("v8_three.DSC")));
    EXPECT_EQ(Described(d), (std::vector<std::int32_t>{107, 108, 109}));
    // The lowest described component is current, not the one that 109 would be in a new
    // descriptor.
    EXPECT_EQ(d.GetCurrentComponent(), 107);
    EXPECT_EQ(d.GetSystemKind(), 3);
    EXPECT_EQ(d.GetNumberOfChannels(109), 2);
    EXPECT_EQ(d.GetNumberOfChannels(107), 1);
    EXPECT_EQ(d.GetNumberOfChannels(108), 3);
    EXPECT_EQ(d.GetComponents().Entry(108), 3); // the table's 1 became the count
    // Receivers kept as offsets from the transmitter, now positions.
    EXPECT_FLOAT_EQ(d.GetRxOffsetX(109), -120.0f);
    EXPECT_FLOAT_EQ(d.GetRxOffsetZ(109), -40.0f);
    xWorldPoint p;
    ASSERT_TRUE(d.GetRxPosition(p, 107));
    EXPECT_FLOAT_EQ(p.GetX(), -100.0f);
    EXPECT_EQ(d.GetGeometry(107)->GetVersion(), 9);
    // The fixed loop of 108 stands at the mean of its corners.
    ASSERT_TRUE(d.GetRxPosition(p, 108));
    EXPECT_FLOAT_EQ(p.GetX(), -100.0f);
    EXPECT_FLOAT_EQ(p.GetZ(), -50.0f);
    FloatMatrix m(1, 1);
    ASSERT_TRUE(d.GetChannelPositions(m, 108));
    EXPECT_FLOAT_EQ(m(108, 3), 6.0f);

    std::string written = Written(d);
    EXPECT_EQ(written.rfind("FILE FORMAT VERSION\r\n9\r\n", 0), 0u);
    xEMDesc r;
    ASSERT_TRUE(Read(r, written));
    // The source cannot be compared, since writing changes the format to version 9. What is
    // checked instead is that the converted text stays the same over a further round trip.
    EXPECT_EQ(Written(r), written);
    ASSERT_TRUE(r.GetRxPosition(p, 108));
    // Still -100 after the second read: the conversion from offset to position must happen once
    // and not again on a file already converted.
    EXPECT_FLOAT_EQ(p.GetX(), -100.0f);
}

TEST(xEMDesc, Version7PartsKeepTheirOwnWaveforms) {
    xEMDesc d;
    ASSERT_TRUE(Read(d, Fixture("v7_two_parts.DSC")));
    EXPECT_EQ(Described(d), (std::vector<std::int32_t>{101, 109}));
    EXPECT_EQ(d.GetSystemName(), "Part one GEOTEM");
    EXPECT_EQ(d.GetSystemKind(), 1);
    EXPECT_EQ(d.GetNumberOfChannels(109), 3);
    EXPECT_EQ(d.GetNumberOfChannels(101), 2);
    FloatMatrix w(1, 1);
    ASSERT_TRUE(d.GetWindows(w, 101));
    // Each part brings its own windows, so the values read for 101 and for 109 must not come from
    // one shared waveform.
    EXPECT_FLOAT_EQ(w(0, 1), 5.0f);
    ASSERT_TRUE(d.GetWindows(w, 109));
    EXPECT_FLOAT_EQ(w(1, 3), 8.0f);
    FloatMatrix m(1, 1);
    ASSERT_TRUE(d.GetChannelPositions(m, 109));
    EXPECT_FLOAT_EQ(m(109, 3), 9.0f);
    // The positions of both parts end up in one table: the two channels of 101 take 10 and 11,
    // right after the 9 of the last channel of 109.
    EXPECT_FLOAT_EQ(m(101, 1), 10.0f);
    EXPECT_FLOAT_EQ(m(101, 2), 11.0f);
    EXPECT_EQ(d.GetComponents().Entry(101), 2);
    EXPECT_EQ(d.GetComponents().Entry(109), 3);
    EXPECT_FALSE(d.GetFormat().IsGeosoft()); // the first part's format
    EXPECT_EQ(d.GetFormat().GetPosition(xEMFDesc::kAltitude), 6);
    // The receiver of 109 keeps only its z dipole; older offsets converted.
    const xEMGDesc* g = d.GetGeometry(109);
    EXPECT_TRUE(g->GetReceiver().HasComponent(3));
    EXPECT_FALSE(g->GetReceiver().HasComponent(1));
    EXPECT_FLOAT_EQ(g->GetRxPosition().GetX(), -30.0f);

    xEMDesc r;
    ASSERT_TRUE(Read(r, Written(d)));
    // The merged descriptor is written as a single one, so counts and positions of both components
    // have to survive without the division into parts.
    EXPECT_EQ(r.GetNumberOfChannels(101), 2);
    ASSERT_TRUE(r.GetChannelPositions(m, 101));
    EXPECT_FLOAT_EQ(m(101, 2), 11.0f);
    EXPECT_FLOAT_EQ(m(109, 3), 9.0f);
}

TEST(xEMDesc, Version5SharesOneWaveformAndGeometry) {
    xEMDesc d;
    ASSERT_TRUE(Read(d, Fixture("v5_two.DSC")));
    EXPECT_TRUE(WasPosted(G::Note, "Old system descriptor, will be updated to support waveform normalization."));
    EXPECT_EQ(Described(d), (std::vector<std::int32_t>{107, 109}));
    EXPECT_EQ(d.GetNumberOfChannels(107), 2);
    EXPECT_EQ(d.GetComponents().Entry(107), 2);
    FloatArray weights;
    ASSERT_TRUE(d.GetWindowWeights(weights, 107));
    EXPECT_FLOAT_EQ(weights(1), 0.5f);
    // Each component keeps its own receiver axis of the shared geometry.
    EXPECT_TRUE(d.GetGeometry(107)->GetReceiver().HasComponent(1));
    // The receiver axis follows from the component number: the remainder of (107 - 101) / 3 is 0,
    // which is the first axis, and that of (109 - 101) / 3 is 2, the third.
    EXPECT_FALSE(d.GetGeometry(107)->GetReceiver().HasComponent(3));
    EXPECT_TRUE(d.GetGeometry(109)->GetReceiver().HasComponent(3));
    EXPECT_FALSE(d.GetGeometry(109)->GetReceiver().HasComponent(1));
    EXPECT_FLOAT_EQ(d.GetRxOffsetX(109), -30.0f);
    EXPECT_EQ(d.GetFormat().GetNumberOfUserItems(), 1u); // "z(ASL)" added
    EXPECT_EQ(d.GetFormat().GetUserTitle(0), "z(ASL)");
}

TEST(xEMDesc, UnknownVersionIsReadByTheVersion5Rules) {
    xEMDesc d;
    ASSERT_TRUE(Read(d, Fixture("v4_unknown.DSC")));
    // An unknown version is worth a note and not an error: the read succeeds and the component has
    // its three channels.
    EXPECT_TRUE(WasPosted(G::Note, "Unknown version of EM descriptor (version 4). Conversion to "
                                   "version 8 is not guaranteed."));
    EXPECT_EQ(Described(d), (std::vector<std::int32_t>{109}));
    EXPECT_EQ(d.GetNumberOfChannels(109), 3);
    FloatArray weights;
    ASSERT_TRUE(d.GetWindowWeights(weights, 109));
    EXPECT_FLOAT_EQ(weights(3), 1.0f);
    FloatMatrix w(1, 1);
    ASSERT_TRUE(d.GetWindows(w, 109));
    EXPECT_FLOAT_EQ(w(1, 3), 6.0f);
    EXPECT_FLOAT_EQ(d.GetRxOffsetX(109), -100.0f);
}

TEST(xEMDesc, Version6IsNotRead) {
    xEMDesc d;
    ASSERT_TRUE(Read(d, Fixture("v6.DSC")));
    EXPECT_TRUE(WasPosted(G::Note, "Currently unsupported version of EM descriptor (version 6)"));
    // ReadFrom answered true although no component can be selected, so success alone does not mean
    // that there is data. The current waveform is still there to be asked for.
    for (std::int32_t c = 101; c <= 109; ++c) EXPECT_FALSE(d.SelectComponent(c)) << c;
    EXPECT_EQ(d.GetNumberOfChannels(109), 0);
    ASSERT_NE(d.GetCurrentWaveDesc(), nullptr);
    EXPECT_FLOAT_EQ(d.ComponentSign(109), 1.0f);
}

TEST(xEMDesc, SystemKindFromTheName) {
    struct Case {
        const char* name;
        // The third name gives 3 in either case of letters, and it wins when the first one stands
        // before it. One descriptor serves all cases, so the empty name also shows that an earlier
        // kind is reset to 0.
        std::int32_t kind;
    } cases[] = {{"GEOTEM 30 Hz", 1}, {"MegaSpectrem", 2}, {"questem", 3},
                 {"GEOTEM later QUESTEM", 3}, {"", 0}, {"Dighem", 0}};
    xEMDesc d;
    for (const Case& c : cases) {
        d.SetSystemKind(c.name);
        EXPECT_EQ(d.GetSystemKind(), c.kind) << c.name;
    }
}

TEST(xEMDesc, StoredAndLoadedThroughTheDocument) {
    kst::test::TempDir dir;
    xEMDesc d;
    ASSERT_TRUE(Read(d, Fixture("v9_time.DSC")));
    d.SetPath(dir.file("SURVEY.DSC").c_str());
    ASSERT_TRUE(d.Store());
    EXPECT_EQ(kst::test::ReadText(dir.file("SURVEY.DSC")), Fixture("v9_time.DSC"));
    xEMDesc r;
    r.SetPath(dir.file("SURVEY.DSC").c_str());
    ASSERT_TRUE(r.Load());
    EXPECT_EQ(Described(r), (std::vector<std::int32_t>{101, 109}));

    // The text stops after a heading whose value is missing, so Load has to pass on the failure of
    // the read.
    kst::test::WriteText(dir.file("BAD.DSC"), "FILE FORMAT VERSION\r\n9\r\nSYSTEM NAME\r\n");
    xEMDesc bad;
    bad.SetPath(dir.file("BAD.DSC").c_str());
    EXPECT_FALSE(bad.Load());
    EXPECT_TRUE(WasPosted(G::Error, kReadError));
}

// --- faults of earlier descriptors ---------------------------------------

TEST(xEMDesc, NoBlockIsWrittenForTheUndefinedComponent) {
    xEMDesc d;
    xEMWaveDesc wave;
    wave.SetHeader(&d.GetHeader());
    // The new descriptor already has 109, so two items are held and only one may reach the file.
    d.StoreItem(new xEMDescItem(wave, xEMGDesc(), 100));
    d.GetFormat().SetChannelCount(1, 100);
    const std::string text = Written(d);
    EXPECT_EQ(Count(text, "+ ????"), 0u);
    xEMDesc r;
    ASSERT_TRUE(Read(r, text));
    EXPECT_EQ(Described(r), (std::vector<std::int32_t>{109}));

    // Files written with such a block read past it.
    std::string old = Fixture("v9_time.DSC");
    // The box line above the name belongs to the block, so both searches start there. The piece
    // between them is the whole TxRx block; a renamed copy goes in front of the original, and
    // writing afterwards must give the fixture without the copy.
    std::size_t start = old.find("                         ++++++++\r\n                         + TxRx");
    std::size_t end = old.find("                         ++++++++\r\n                         + TzRz");
    std::string block = old.substr(start, end - start);
    old.insert(start, Replace(block, "+ TxRx +", "+ ???? +"));
    xEMDesc o;
    ASSERT_TRUE(Read(o, old));
    EXPECT_EQ(Described(o), (std::vector<std::int32_t>{101, 109}));
    EXPECT_EQ(Written(o), Fixture("v9_time.DSC"));
}

TEST(xEMDesc, PositionsAreFittedToTheComponentsWritten) {
    xEMDesc d;
    ASSERT_TRUE(Read(d, Fixture("v9_time.DSC")));
    // The component with three channels goes (as the editor removes one):
    // its table entry and item, while the position table keeps 3 columns.
    d.GetFormat().ResetComponent(109, 0);
    d.RemoveItem(109);
    ASSERT_EQ(d.GetFormat().GetNumberOfColumns(), 3);
    const std::string text = Written(d);
    EXPECT_EQ(Count(text, "\r\n     3     0"), 0u);
    xEMDesc r;
    ASSERT_TRUE(Read(r, text));
    EXPECT_EQ(Described(r), (std::vector<std::int32_t>{101}));
    FloatMatrix m(1, 1);
    ASSERT_TRUE(r.GetChannelPositions(m, 101));
    // With 109 gone the largest channel count is the 2 of 101, so the written table has two
    // columns although the one in memory kept three.
    EXPECT_EQ(m.GetColLast(), 2);
    EXPECT_FLOAT_EQ(m(101, 2), 9.0f);
    EXPECT_EQ(r.GetFormat().GetPosition(xEMFDesc::kAltitude), 6);
    // The same 7 as in the unchanged fixture, so a narrower table does not disturb the single
    // positions.
    EXPECT_EQ(r.GetZASLPosition(), 7);

    // More channels than columns: the table grows to the channel count.
    xEMDesc g;
    // The channels run from 1 to 4, but the format is not told, so table and waveform disagree
    // until the descriptor is written.
    g.GetCurrentWaveDesc()->GetWindowMatrix().ResizeBounds(1, 4, 0, 1);
    xEMDesc gr;
    ASSERT_TRUE(Read(gr, Written(g)));
    EXPECT_EQ(gr.GetNumberOfChannels(109), 4);
    EXPECT_EQ(gr.GetFormat().GetNumberOfColumns(), 4);

    // A table component without an item is left out of the file.
    xEMDesc t;
    // Only the table gets an entry for 105. Were its count written, the file would announce a
    // component for which no block follows.
    t.GetFormat().SetChannelCount(2, 105);
    xEMDesc tr;
    ASSERT_TRUE(Read(tr, Written(t)));
    EXPECT_EQ(Described(tr), (std::vector<std::int32_t>{109}));
    EXPECT_FALSE(tr.GetComponents().IsSet(105));
}

TEST(xEMDesc, CommonModeWritesTheCurrentSectionsForEveryComponent) {
    xEMDesc d;
    ASSERT_TRUE(Read(d, Fixture("v9_time.DSC")));
    // The selection has to come before SetCommon, as the sections of the current component become
    // the common ones. That is why 101 comes back with the three channels of 109 and not its own
    // two.
    d.SelectComponent(109);
    d.SetCommon(true);
    xEMDesc r;
    ASSERT_TRUE(Read(r, Written(d)));
    EXPECT_EQ(r.GetNumberOfChannels(101), 3);
    // The common geometry was aligned with TxRx: an x transmitter loop.
    EXPECT_TRUE(r.GetGeometry(101)->GetTransmitter().HasComponent(1));
    EXPECT_TRUE(r.GetGeometry(101)->GetReceiver().HasComponent(1));
}

TEST(xEMDesc, FailedSaveIsReportedAndKeepsTheDocument) {
    xEMDesc d;
    ASSERT_TRUE(Read(d, Fixture("v9_time.DSC")));
    std::ostringstream os;
    // With badbit set beforehand no output can succeed. The later comparison shows that the failed
    // attempt left the descriptor as it was.
    os.setstate(std::ios_base::badbit);
    EXPECT_FALSE(d.WriteTo(os));
    EXPECT_TRUE(WasPosted(G::Error, "xEMDesc::Write()  Error writing EM system descriptor."));
    EXPECT_EQ(Written(d), Fixture("v9_time.DSC"));
}

TEST(xEMDesc, PositionsOutsideTheRecordAreReported) {
    xEMDesc d;
    // Positions count from 0, so 13 is the last one in a record of 14 items and lies outside a
    // record of 12. The read itself still succeeds; only the message and HasPositionsInRange tell
    // of it.
    std::string text = Replace(Fixture("v9_time.DSC"),
                               "Number of items in each data record\r\n    14",
                               "Number of items in each data record\r\n    12");
    ASSERT_TRUE(Read(d, text));
    EXPECT_TRUE(WasPosted(G::Error, "xEMDesc::Read()  Data format position 13 of \"Mag_field\" lies "
                                    "outside the 12 items of a data record."));
    EXPECT_FALSE(d.HasPositionsInRange());
}

// --- malformed files --------------------------------------------------------

TEST(xEMDesc, FilesCutShortAnywhereEndInTheReadError) {
    for (const char* name : {"v9_time.DSC", "v9_freq.DSC", "v8_three.DSC", "v7_two_parts.DSC",
                             "v5_two.DSC", "v4_unknown.DSC"}) {
        const std::string full = Fixture(name);
        const bool strict = full.rfind("FILE FORMAT VERSION\r\n9", 0) == 0 ||
                            full.rfind("FILE FORMAT VERSION\r\n8", 0) == 0;
        // The longest cut drops three bytes, the final CR LF and one byte before it. Losing only
        // the line end would leave the last line complete, and the read could rightly succeed.
        for (std::size_t n = 0; n + 2 < full.size(); ++n) {
            // Messages would otherwise add up over the cuts, and the check for a single error
            // could not hold.
            xvt::seam::ClearPosted();
            xEMDesc d;
            bool ok = Read(d, full.substr(0, n));
            // The older layouts end in optional lines; the others need all.
            if (strict) {
                EXPECT_FALSE(ok) << name << " cut at " << n;
            }
            if (!ok) {
                // Version 7 reports its parts' formats in a message of their own.
                std::vector<std::string> errors = xvt::seam::Texts(G::Error);
                // An ASSERT, because errors[0] is read next and an empty vector has no such
                // element.
                ASSERT_EQ(errors.size(), 1u) << name << " cut at " << n;
                EXPECT_TRUE(errors[0] == kReadError ||
                            errors[0] == "xEMDesc::Read()  Error reading format descriptor.")
                    << errors[0];
                ExpectNew(d);
            }
        }
    }
}

TEST(xEMDesc, DamagedCellsAndNamesEndInAMessage) {
    const std::string text = Fixture("v9_time.DSC");
    // Each case damages one spot. A letter O in 4O or a comma in 0,5 lets the number before it be
    // read, so the failure comes at the next one. The count of 2000000000 rows would need at least
    // 8 GB at four bytes a float; ReadRows instead grows its vector as numbers arrive and fails
    // where the text no longer supplies them.
    struct Case {
        const char* from;
        const char* to;
        const char* message;
    } cases[] = {
        {"     1     0     8", "     1     0     x", kReadError},
        {"          20           40         0.75", "          20           4O         0.75", kReadError},
        {"         0.5            1            1", "         0,5            1            1", kReadError},
        {"RECEIVER SAMPLING\r\n3", "RECEIVER SAMPLING\r\n2000000000", kReadError},
        {"RECEIVER SAMPLING\r\n3", "RECEIVER SAMPLING\r\n-3", kReadError},
        {"large loop\r\nz\r\n4", "large loop\r\nz\r\n400000000", kReadError},
        {"FILE FORMAT VERSION\r\n9", "FILE FORMAT VERSION\r\nnine", kReadError},
        {"     0     0     3\r\n", "     0     0     Q\r\n", kReadError},
        {"+ TzRz +", "+ TzRq +",
         "xEMDesc::Read()  Unknown component in the line \"                         + TzRq +\"."},
    };
    for (const Case& c : cases) {
        xvt::seam::ClearPosted();
        xEMDesc d;
        EXPECT_FALSE(Read(d, Replace(text, c.from, c.to))) << c.to;
        // Comparing with a vector of one element also rules out a second message for the same
        // damage.
        EXPECT_EQ(xvt::seam::Texts(G::Error), std::vector<std::string>{c.message}) << c.to;
        ExpectNew(d);
    }
}
