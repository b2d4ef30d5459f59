#include "xvt/xvt_dm.h"
#include "xvt/xvt_seam.h"

#include "testsupport.h"

using namespace xvt;

TEST(DialogSeam, RecordsMessagesByGravity) {
    xvt_dm_post_note("Note %d", 1);
    xvt_dm_post_error("xMData::Error reading header from file < %s >", "a.BIN");
    xvt_dm_post_warning("WARNING: Initialization file is incorrect in %s.", "[EDITOR]");
    EXPECT_TRUE(seam::WasPosted(Gravity::Note, "Note 1"));
    EXPECT_EQ(seam::Texts(Gravity::Error),
              std::vector<std::string>{"xMData::Error reading header from file < a.BIN >"});
    EXPECT_EQ(seam::PostedMessages().size(), 3u);
}

TEST(DialogSeam, QuestionsTakeQueuedAnswersAndFailWhenUnanswered) {
    seam::QueueAnswer(1);
    EXPECT_EQ(xvt_dm_post_ask("Yes", "No", nullptr, "Quit?"), 1);
    // The one queued answer was used up by the first question.
    EXPECT_THROW(xvt_dm_post_ask("Yes", "No", nullptr, "Again?"), seam::UnansweredDialog);

    char buf[8];
    seam::QueueString(std::string("a long answer"));
    // The buffer of 8 holds 7 characters and the terminator, so the answer is cut after "a long ".
    EXPECT_STREQ(xvt_dm_post_string_prompt("Name", "x", buf, sizeof buf), "a long ");
    seam::QueueString(std::nullopt);
    EXPECT_EQ(xvt_dm_post_string_prompt("Name", "x", buf, sizeof buf), nullptr);
}

TEST(DialogSeam, FatalExitBecomesAnException) {
    EXPECT_FATAL(xvt_dm_post_fatal_exit("xArray: Out of memory!"), "xArray: Out of memory!");
    EXPECT_TRUE(seam::WasPosted(Gravity::Fatal, "xArray: Out of memory!"));
}

TEST(DialogSeam, FormatsTextsOfAnyLength) {
    std::string big(5000, 'x');
    xvt_dm_post_message("%s|%s", big.c_str(), "end");
    ASSERT_EQ(seam::Texts(Gravity::Message).size(), 1u);
    // 5000 characters, the bar and the 3 of "end" make 5004.
    EXPECT_EQ(seam::Texts(Gravity::Message)[0].size(), 5004u);
}
