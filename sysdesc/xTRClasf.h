// The transmitter/receiver component classification: names, ids and axes of
// the nine components of an airborne EM system (100 is the undefined one),
// their display colours, and a table of one 32-bit entry per component
// (0 = absent, anything else = present, often a channel count).
#pragma once

#include "numeric/LongArray.h"
#include "rw/collstr.h"
#include "xvt/xvt_type.h"

#include <cstdint>
#include <iosfwd>

class RWOrdered;

class xTRClasf : public LongArray {
public:
    static constexpr std::int32_t kFirst = 100;
    static constexpr std::int32_t kLast = 109;

    // Entries 100..109 all 0 except 109 ("TzRz"), which is 1.
    xTRClasf();
    xTRClasf(const xTRClasf& o);
    xTRClasf& operator=(const xTRClasf& o);
    ~xTRClasf() override;

    // --- class-wide vocabulary ---
    // The ten names of ids 100..109: "????", "TxRx" .. "TzRz".
    static const RWOrdered& ComponentNames();
    static RWCollectableString ComponentName(std::int32_t id);
    // The first name, in list order, found anywhere in the text; empty when
    // none occurs.
    static RWCString ComponentNameIn(const RWCString& text);
    // 100 + the position of the name in the list; 100 when not a name.
    static std::int32_t ComponentId(const RWCString& name);
    // Axis words 0..4: "undefined", "x", "y", "z", "t".
    static const RWOrdered& AxisNames();
    static RWCollectableString AxisName(std::int32_t axis);
    // Axis number of a word after folding it to lower case; 0 when none.
    static std::int32_t AxisId(const RWCString& word);
    static std::int32_t TxOrientation(std::int32_t id);
    static std::int32_t RxOrientation(std::int32_t id);
    // 100 + 3 (t - 1) + r for axes 1..3; 100 otherwise.
    static std::int32_t ComponentIdOf(std::int32_t txAxis, std::int32_t rxAxis);
    static COLOR ComponentColor(std::int32_t id);

    // --- the table ---
    std::int32_t& Entry(std::int32_t id);
    std::int32_t Entry(std::int32_t id) const;
    bool IsSet(std::int32_t id) const { return Entry(id) != 0; }
    bool HasTxComponent(std::int32_t axis) const;
    bool HasRxComponent(std::int32_t axis) const;
    // Starts a walk over the present components.
    void UpdateCount() { cursor_ = kFirst; }
    // The next present id from the cursor on; false (id unchanged) at the end.
    bool NextComponent(std::int32_t& id);
    // The lowest present id of 101..109 other than the given one; 100 when none.
    std::int32_t OtherComponent(std::int32_t id) const;
    // Zero-based position among the present components 101..109; -1 when
    // the id itself is absent.
    std::int32_t SelectedIndex(std::int32_t id) const;
    // Names of the present components 101..109 (the shared strings); the
    // caller owns the list, not its elements.
    RWOrdered SelectedNames() const;
    // Present entries among all ten.
    std::int32_t GetNumberOfComponents() const;

    // The component table of the .DSC file: a names line and a line of the
    // entries 101..109, each right-aligned in six characters.
    void WriteTo(std::ostream& os) const;
    // Drops the names line and takes nine entries by position, then drops
    // the rest of that line; entry 100 and the cursor keep their values.
    void ReadFrom(std::istream& is);

private:
    std::int32_t cursor_ = kFirst;
};
