// A document window for the graph tests, closed at the end of each test.
#pragma once

#include "powerpp/powerpp.h"
#include "powerpp/testkit.h"

#include <gtest/gtest.h>

namespace kst::test {

struct WindowTest : testing::Test {
    pp::test::AppFixture fx;
    CDocument* doc = new CDocument(fx.app());
    CWindow* win = new CWindow(doc, CRect(20, 20, 720, 520), "graphs");
    ~WindowTest() override {
        win->Close();
        pp::test::Pump();
    }
};

} // namespace kst::test
