#include "core/xFName.h"

#include "testsupport.h"

using xvt::Gravity;

TEST(xFName, SetFileNameSplitsBaseAndExtension) {
    struct Case {
        const char* before;
        const char* given;
        const char* after;
    } cases[] = {
        {"", "LINE12.CND", "LINE12.CND"},
        {"OLD.AOT", "NEW.CND", "NEW.CND"},
        {"P1.ANM", "ab", "P1.ANM"},        // shorter than four: unchanged
        {"P1.ANM", ".BIN", ".BIN"},        // empty base is well formed
        {"", "x.y.par", "x.y.par"},        // only the last four count
    };
    for (const auto& c : cases) {
        xFName n;
        n = c.before;
        EXPECT_TRUE(n.SetFileName(c.given)) << c.given;
        EXPECT_EQ(n, RWCString(c.after)) << c.given;
    }
    xFName n("LINE12.CND");
    EXPECT_EQ(n.GetBaseName(), RWCString("LINE12"));
    EXPECT_EQ(n.GetExtension(), RWCString("CND"));
    EXPECT_EQ(n.GetOrientation(), RWCString(""));
    EXPECT_TRUE(xvt::seam::PostedMessages().empty());
}

TEST(xFName, MalformedFileNameIsRefusedWithAnErrorAndKeepsTheName) {
    xFName n("P1.ANM");
    EXPECT_FALSE(n.SetFileName("survey.data"));
    EXPECT_EQ(n, RWCString("P1.ANM"));
    EXPECT_EQ(xvt::seam::Texts(Gravity::Error),
              std::vector<std::string>{"xFName :: Illegal file name supplied (incorrect format)."});
}

TEST(xFName, BaseNameAndExtensionReplaceTheirPart) {
    xFName n("P1.ANM");
    n.SetBaseName("P2");
    EXPECT_EQ(n, RWCString("P2.ANM"));
    n.SetExtension("CND");
    EXPECT_EQ(n, RWCString("P2.CND"));

    xFName empty;
    empty.SetBaseName("A12");   // nothing to keep: the base alone
    EXPECT_EQ(empty, RWCString("A12"));
    empty.SetExtension("AMP");  // no dot four from the end: appended
    EXPECT_EQ(empty, RWCString("A12.AMP"));

    xFName three("A", "_x", "BIN");
    EXPECT_EQ(three, RWCString("A.BIN"));

    // A text that does not end in a dot and three characters keeps its last
    // four characters whatever they are.
    xFName odd;
    odd = "abcdefg";
    odd.SetBaseName("Z");
    EXPECT_EQ(odd, RWCString("Zdefg"));
    xFName shortName;
    shortName = "ab";
    EXPECT_EQ(shortName.GetBaseName(), RWCString(""));
    EXPECT_EQ(shortName.GetExtension(), RWCString(""));
}

TEST(xFName, ExtensionOfAnotherLengthEndsTheProgram) {
    xFName n("P1.ANM");
    EXPECT_FATAL(n.SetExtension("CN"), "xFName :: Attempt to set illegal extension (not equal to 3 chars).");
    EXPECT_FATAL(n.SetExtension("CNDX"), "xFName :: Attempt to set illegal extension (not equal to 3 chars).");
}
