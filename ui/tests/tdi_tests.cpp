/*
 * Checks how values and closing requests travel from a notifier to its controller and dependants,
 * and how the object list gathers windows and other objects to be closed or deleted. Listeners
 * write each event they get, and their own deletion, to one shared log, so a test can compare the
 * order across several objects. The log is global and is emptied when a fixture is built, because
 * listeners on the stack still write to it after a test's last check. Windows in these tests
 * answer the closing event by adding themselves to the list they are handed.
 */
#include "ui/xFloatNotifier.h"
#include "ui/xTdiObjListValue.h"

#include "powerpp/powerpp.h"
#include "powerpp/testkit.h"

#include "testsupport.h"

#include <string>
#include <vector>

using pp::test::AppFixture;

namespace {

std::vector<std::string> gLog;

// A dependant that logs what reaches it and, on the close event, adds
// itself or its window to the list.
class Listener : public CNotifier {
public:
    Listener(std::string name, CBoss* joins = nullptr) : name_(std::move(name)), joins_(joins) {}
    ~Listener() override { gLog.push_back(name_ + " deleted"); }
    // The value is read for every event, so each notification sent to a listener must carry one.
    // The casts below rely on the close event carrying an object list.
    BOOLEAN DoUpdateModel(long, long event, CTdiValue* v) override {
        gLog.push_back(name_ + " " + std::to_string(event) + " " + std::string(v->ToString().data()));
        if (event == kCloseDependentsEvent && joins_) {
            static_cast<xTdiObjListValue*>(v)->AddObject(joins_);
            static_cast<xTdiObjListValue*>(v)->AddObject(joins_);   // twice: listed once
        }
        return TRUE;
    }
    std::string name_;
    CBoss* joins_;
};

struct TdiTest : testing::Test {
    TdiTest() { gLog.clear(); }
};

} // namespace

TEST_F(TdiTest, DestroyObjectsClosesWindowsAndDeletesTheRestInListOrder) {
    AppFixture fx;
    auto* doc = new CDocument(fx.app());
    auto* w = new CWindow(doc, CRect(10, 10, 200, 100), "dependent");
    // Made on the heap because DestroyObjects deletes it; a listener on the stack would be
    // destroyed twice.
    auto* other = new Listener("other");

    xTdiObjListValue list(TRUE, nullptr, kCloseDependentsEvent);
    list.AddObject(w);
    list.AddObject(nullptr);
    list.AddObject(other);
    list.AddObject(w);
    // Four calls leave two entries: the null pointer and the second w are not added.
    EXPECT_EQ(list.GetObjects().size(), 2u);
    list.RemoveObject(fx.app());   // not listed: nothing changes
    EXPECT_EQ(list.GetObjects().size(), 2u);

    // The two lists compare equal because they hold the same pointers. Once DestroyObjects has run
    // on one, the other's entries must not be followed.
    xTdiObjListValue copy(list);   // shares the objects
    EXPECT_EQ(copy.GetObjects(), list.GetObjects());
    EXPECT_TRUE(PPCanCast<xTdiObjListValue>(static_cast<CTdiValue*>(&copy)));

    list.DestroyObjects();
    // The window is closed but can still be asked about it, whereas the listener is deleted at
    // once and has logged that.
    EXPECT_TRUE(w->IsClosed());
    EXPECT_EQ(gLog, std::vector<std::string>{"other deleted"});
    EXPECT_TRUE(list.GetObjects().empty());
    pp::test::Pump();
}

TEST_F(TdiTest, FloatNotifierRelabelsItsControllerThenTellsItsDependants) {
    xFloatNotifier n(1.0f);
    Listener controller("controller"), dependant("dependant");
    n.AddDependent(&dependant);
    n.SetValue(0.5f);   // no primary controller: only 20209
    n.SetPrimaryController(&controller);
    // The controller hears of 0.25 first, as event 20002, and the dependant after it, as 20209.
    // With the earlier 0.5 that makes three entries.
    EXPECT_EQ(n.SetAndGet(0.25f), 0.25f);
    EXPECT_EQ(gLog, (std::vector<std::string>{"dependant 20209 0.5", "controller 20002 0.25",
                                              "dependant 20209 0.25"}));

    gLog.clear();
    CTdiFloatValue provided(2.5);
    n.DoUpdateModel(0, kFloatSetEvent, &provided);
    n.DoUpdateModel(1, kFloatSetEvent, &provided);   // another controller id: ignored
    EXPECT_EQ(n.GetValue(), 2.5f);
    EXPECT_EQ(gLog, (std::vector<std::string>{"controller 20002 2.5", "dependant 20209 2.5"}));
    // The listeners were declared after the notifier and so are destroyed before it. Detaching
    // them here keeps the notifier from being left with pointers to dead objects.
    n.RemoveDependent(&dependant);
    n.SetPrimaryController(nullptr);
}

// A window bound to a model: on the close event it adds itself.
class BoundWindow : public CWindow {
public:
    using CWindow::CWindow;
    BOOLEAN DoUpdateModel(long, long event, CTdiValue* v) override {
        if (event == kCloseDependentsEvent) static_cast<xTdiObjListValue*>(v)->AddObject(this);
        return TRUE;
    }
};

TEST_F(TdiTest, CloseAnnouncementClosesTheOtherDependantWindowsButNotTheSender) {
    AppFixture fx;
    auto* doc = new CDocument(fx.app());
    auto* sender = new BoundWindow(doc, CRect(10, 10, 200, 100), "sender");
    auto* other = new BoundWindow(doc, CRect(30, 30, 200, 100), "other");
    auto* n = new xFloatNotifier(0.0f);
    n->AddDependent(sender);
    n->AddDependent(other);

    // The announcement names the sender. Both windows add themselves to the list when asked, so it
    // is this name that spares the sender.
    CTdiIntegerValue announce(1, sender, kCloseAnnounceEvent);
    n->DoUpdateModel(0, kCloseAnnounceEvent, &announce);
    EXPECT_FALSE(sender->IsClosed());
    EXPECT_TRUE(other->IsClosed());
    // The closed window is detached before the events are pumped. The sender stays attached for
    // the next check.
    n->RemoveDependent(other);

    // An unbound notifier closes nothing when it goes; a bound one closes
    // what its dependants gather.
    n->SetBound(0);
    delete n;
    EXPECT_FALSE(sender->IsClosed());
    auto* bound = new xFloatNotifier(0.0f);
    bound->AddDependent(sender);
    bound->SetBound(1);
    delete bound;
    EXPECT_TRUE(sender->IsClosed());
    pp::test::Pump();
}
