/*
 * Checks how a selectable item and a check model hold an on/off state and report changes to the
 * notifiers bound to them. A Recorder plays the view: CTdiConnection ties it to the item, and what
 * the item sends arrives in the Recorder's DoUpdateModel, where the tests read back content, order
 * and sender. Traffic the other way is made by calling DoUpdateModel on the item or model itself.
 * Equality inside a list, type lookup and copying are covered as well.
 */
#include "core/xSelectableItem.h"

#include "rw/collstr.h"
#include "rw/ordcltn.h"

#include "testsupport.h"

#include <memory>
#include <string>
#include <vector>

namespace {

// Records every event that reaches it as "event value", and who sent it.
struct Recorder : CNotifier {
    // Entry n here and entry n of from belong to the same event. A test that clears only this list
    // loses that pairing.
    std::vector<std::string> got;
    std::vector<CNotifier*> from;
    BOOLEAN DoUpdateModel(long, long event, CTdiValue* v) override {
        got.push_back(std::to_string(event) + " " + std::string(v->ToString().data()));
        from.push_back(v->GetOriginator());
        return TRUE;
    }
};

using Events = std::vector<std::string>;

} // namespace

TEST(SelectableItem, StateChangesNoticeBeforeValueAndOnlyWhenTheStateDiffers) {
    xSelectableItem item(101);
    Recorder view;
    // Declared after both ends, so the connection is destroyed before either of them.
    CTdiConnection bind(&item, &view);
    EXPECT_EQ(item.GetItemData(), 101);
    EXPECT_EQ(item.IsSelected(), 0);

    item.SetState(1);
    EXPECT_EQ(item.IsSelected(), 1);
    item.SetState(1);   // already selected: nothing
    item.SetSelected(0);   // the flag's setter is the item's SetState
    // Three calls, four events: selecting and deselecting each send 712 and then 710 with the new
    // state, the repeated SetState(1) sends none.
    EXPECT_EQ(view.got, (Events{"712 715", "710 1", "712 715", "710 0"}));
    EXPECT_EQ(view.from, std::vector<CNotifier*>(4, &item));

    view.got.clear();
    // The argument travels as the value of event 712, just as 715 did above.
    item.NotifyChanged(713);
    EXPECT_EQ(view.got, (Events{"712 713"}));
}

TEST(SelectableItem, UpdatesFromProvidersSetTheStateOnlyWhenTheyFit) {
    struct Case {
        const char* what;
        long controller;
        long event;
        std::unique_ptr<CTdiValue> value;
        std::int16_t stateAfter;
    };
    // Case owns its value through a unique_ptr and cannot be copied, so the cases are pushed one
    // by one instead of listed in braces.
    std::vector<Case> cases;
    cases.push_back({"711 selects", 0, 711, std::make_unique<CTdiBooleanValue>(TRUE), 1});
    // Any state but 0 or 1 would fail here: the integer 7 counts as true and is stored as 1.
    cases.push_back({"711 with an integer", 0, 711, std::make_unique<CTdiIntegerValue>(7), 1});
    cases.push_back({"another controller", 3, 711, std::make_unique<CTdiBooleanValue>(TRUE), 0});
    cases.push_back({"no value", 0, 711, nullptr, 0});
    cases.push_back({"the check view's event", 0, 702, std::make_unique<CTdiBooleanValue>(TRUE), 0});
    // The value's third argument is matched against the item's datum, 42 in this loop; with 43 the
    // item stays as it was.
    cases.push_back({"5019 for this datum", 0, 5019, std::make_unique<CTdiBooleanValue>(TRUE, nullptr, 42), 1});
    cases.push_back({"5019 for another datum", 0, 5019, std::make_unique<CTdiBooleanValue>(TRUE, nullptr, 43), 0});
    cases.push_back({"a value without a boolean", 0, 711, std::make_unique<CTdiStringValue>("maybe"), 0});
    for (Case& c : cases) {
        xSelectableItem item(42);
        item.DoUpdateModel(c.controller, c.event, c.value.get());
        EXPECT_EQ(item.IsSelected(), c.stateAfter) << c.what;
    }

    // The state it already has sends nothing to its views.
    xSelectableItem item(42);
    Recorder view;
    CTdiConnection bind(&item, &view);
    CTdiBooleanValue off(FALSE);
    item.DoUpdateModel(0, 711, &off);
    EXPECT_TRUE(view.got.empty());
}

TEST(SelectableItem, ItemsWithEqualDataAreEqualWhateverTheirStates) {
    RWOrdered list;
    for (int n : {7, 3, 9}) list.insert(new xSelectableItem(n));
    // The stored item 3 is now selected while the probe is not, so a match shows that the state
    // plays no part.
    static_cast<xSelectableItem*>(list[1])->SetState(1);

    xSelectableItem probe(3);
    EXPECT_TRUE(probe.isEqual(list[1]));
    EXPECT_EQ(list.find(&probe), list[1]);
    EXPECT_EQ(list.index(&probe), 1u);
    xSelectableItem missing(4);
    EXPECT_FALSE(list.contains(&missing));

    // Anything that is not a selectable item is equal only to itself.
    RWCollectableString text("3");
    EXPECT_FALSE(probe.isEqual(&text));
    EXPECT_TRUE(probe.isEqual(&probe));
    // Deletes the three items made with new; the probes live on the stack and were never inserted.
    list.clearAndDestroy();

    EXPECT_EQ(CTypeInfo::Find(10), xSelectableItem::TypeInfo());
    EXPECT_STREQ(CTypeInfo::Find(10)->GetName(), "xSelectableItem");
    EXPECT_TRUE(PPCanCast<CNotifier>(&probe));
    EXPECT_TRUE(PPCanCast<xSelectableItem>(static_cast<CNotifier*>(&probe)));
}

TEST(SelectableItem, CopiesTakeDatumAndStateButNotTheViews) {
    xSelectableItem item(5);
    Recorder view;
    CTdiConnection bind(&item, &view);
    item.SetState(1);
    view.got.clear();

    xSelectableItem copy(item);
    EXPECT_EQ(copy.GetItemData(), 5);
    EXPECT_EQ(copy.IsSelected(), 1);
    EXPECT_FALSE(copy.HasDependents());

    xSelectableItem other(8);
    Recorder otherView;
    CTdiConnection bindOther(&other, &otherView);
    other = item;   // datum and state taken through SetState; its own views stay
    EXPECT_EQ(other.GetItemData(), 5);
    // Going from datum 8 to 5 adds no event; only the change of state is told.
    EXPECT_EQ(otherView.got, (Events{"712 715", "710 1"}));
    EXPECT_TRUE(view.got.empty());
}

TEST(CheckModel, TakesTheCheckViewsStateAndTellsItsViews) {
    xCheckModel model;
    Recorder view;
    CTdiConnection toView(&model, &view);
    CTdiBooleanValue on(TRUE);
    // The model takes event 702 from controller 0 only; a different event or controller returns
    // FALSE and leaves the state alone.
    EXPECT_FALSE(model.DoUpdateModel(0, 711, &on));
    EXPECT_FALSE(model.DoUpdateModel(1, 702, &on));
    EXPECT_EQ(model.IsSelected(), 0);
    EXPECT_TRUE(model.DoUpdateModel(0, 702, &on));
    EXPECT_EQ(model.IsSelected(), 1);
    model.SetSelected(0);
    // Unlike the item, the model sends one event per change, 703 with the new state, and no notice
    // before it.
    EXPECT_EQ(view.got, (Events{"703 1", "703 0"}));
}
