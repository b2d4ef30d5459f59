// The plot parameter dialog of a graph (double-click on a graph or an
// axis): the main title, and for each axis its title, labelling interval,
// number of minor ticks and (read only) range.
#pragma once

#include "ui/xAppWin.h"

class xGraph;
class xAxis;
class NEditControl;

class xPlotDialog : public xDataWin {
public:
    explicit xPlotDialog(xGraph* graph);
    ~xPlotDialog() override;

    // Shows the dialog modally; it deletes itself when closed.
    void Run();
    BOOLEAN DoCommand(long command, void* data = nullptr) override;
    BOOLEAN DoKey(int key, BOOLEAN shift, BOOLEAN control) override;
    // Takes the fields into the graph. Fields whose text was not edited
    // leave their value alone.
    void Apply();

    NEditControl* GetTitleField() const { return title_; }
    // The fields of one axis group (0 horizontal, 1 vertical): title,
    // interval, ticks, from, to; null when the graph has no such axis.
    NEditControl* GetField(int group, int field) const { return groups_[group].fields[field]; }

private:
    struct Group {
        xAxis* axis = nullptr;
        NEditControl* fields[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};
        RWCString given[5];
    };
    void AddGroup(int index, xAxis* axis, float top, const char* caption);
    // Bits: 1 title, interval or ticks changed; 2 range changed.
    int ApplyGroup(Group& g);

    xGraph* graph_;
    NEditControl* title_ = nullptr;
    RWCString givenTitle_;
    Group groups_[2];
};
