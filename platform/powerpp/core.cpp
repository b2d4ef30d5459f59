// Geometry, run-time types, command routing and data binding.
#include "powerpp/boss.h"
#include "powerpp/geometry.h"
#include "powerpp/tdi.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <system_error>

// ---------------------------------------------------------------------------
PNT CPoint::ToPNT() const {
    // Out of 16 bits (or not a number) clamps instead of wrapping around.
    auto clampShort = [](float v) {
        // Only a value that is not a number differs from itself. It becomes 0, since converting it
        // to short is undefined.
        if (!(v == v)) return short(0);
        if (v > 32767.f) return short(32767);
        if (v < -32768.f) return short(-32768);
        // In range, the fraction is cut towards zero: 12.7 gives 12 and -12.7 gives -12, while
        // 40000 was already clamped to 32767 above.
        return static_cast<short>(v);
    };
    PNT p;
    p.h = clampShort(x);
    p.v = clampShort(y);
    return p;
}

CRect CRect::Intersect(const CRect& o) const {
    CRect r(std::max(left, o.left), std::max(top, o.top), std::min(right, o.right), std::min(bottom, o.bottom));
    // Rectangles that do not meet give crossed sides, for example left 20 and right 10. Callers
    // get a default rectangle instead of those.
    if (r.IsEmpty()) return CRect();
    return r;
}

CRect CRect::Union(const CRect& o) const {
    // An empty rectangle adds nothing. Taking its sides into account would stretch the result: an
    // empty one at 0,0 joined with 50,50,60,60 would give 0,0,60,60.
    if (IsEmpty()) return o;
    if (o.IsEmpty()) return *this;
    return {std::min(left, o.left), std::min(top, o.top), std::max(right, o.right), std::max(bottom, o.bottom)};
}

RCT CRect::ToRCT() const {
    // Each side is clamped by itself, so a rectangle that reaches beyond 16 bits loses width or
    // height rather than moving: left -40000 and right 100 become -32768 and 100.
    auto clampShort = [](float v) {
        if (!(v == v)) return short(0);
        if (v > 32767.f) return short(32767);
        if (v < -32768.f) return short(-32768);
        return static_cast<short>(v);
    };
    RCT r;
    r.left = clampShort(left);
    r.top = clampShort(top);
    r.right = clampShort(right);
    r.bottom = clampShort(bottom);
    return r;
}

const CRect& MaxRect() {
    // The width and height, 32000, still fit in a signed 16-bit number, as do the sides.
    static const CRect r(-16000.f, -16000.f, 16000.f, 16000.f);
    return r;
}

// ---------------------------------------------------------------------------
namespace {
struct TypeRegistry {
    std::map<long, const CTypeInfo*> byId;
    std::map<std::string, const CTypeInfo*> byName;
};
TypeRegistry& types() {
    // Built on first use, because type objects in other source files may register during static
    // initialization, before a plain global here would exist.
    static TypeRegistry r;
    return r;
}
} // namespace

CTypeInfo::CTypeInfo(long id, const char* name, std::initializer_list<const CTypeInfo*> bases)
    : id_(id), name_(name), bases_(bases) {
    // The registry keeps the address, so a type object has to live as long as lookups are made. A
    // later type with the same id or name replaces the earlier entry.
    types().byId[id] = this;
    types().byName[name] = this;
}

bool CTypeInfo::CanCast(const CTypeInfo* target) const {
    if (!target) return false;
    if (target == this) return true;
    // Searches the bases depth first and compares addresses, not ids. CTdiCellValue reaches
    // CTdiValue in two steps, through CTdiStringValue.
    for (const CTypeInfo* b : bases_)
        if (b && b->CanCast(target)) return true;
    return false;
}

const CTypeInfo* CTypeInfo::Find(long id) {
    auto it = types().byId.find(id);
    return it == types().byId.end() ? nullptr : it->second;
}

const CTypeInfo* CTypeInfo::Find(const char* name) {
    // The lookup builds a std::string from the name, which a null pointer does not allow.
    if (!name) return nullptr;
    auto it = types().byName.find(name);
    return it == types().byName.end() ? nullptr : it->second;
}

// Library type ids sit above the program's.
PP_DEFINE_TYPE(CBoss, 5000001, "CBoss")
PP_DEFINE_TYPE(CNotifier, 5000002, "CNotifier", CBoss::TypeInfo())
PP_DEFINE_TYPE(CTdiValue, 5000100, "CTdiValue")
PP_DEFINE_TYPE(CTdiBooleanValue, 5000101, "CTdiBooleanValue", CTdiValue::TypeInfo())
PP_DEFINE_TYPE(CTdiIntegerValue, 5000102, "CTdiIntegerValue", CTdiValue::TypeInfo())
PP_DEFINE_TYPE(CTdiFloatValue, 5000103, "CTdiFloatValue", CTdiValue::TypeInfo())
PP_DEFINE_TYPE(CTdiStringValue, 5000104, "CTdiStringValue", CTdiValue::TypeInfo())
PP_DEFINE_TYPE(CTdiListValue, 5000105, "CTdiListValue", CTdiValue::TypeInfo())
PP_DEFINE_TYPE(CTdiObjectValue, 5000106, "CTdiObjectValue", CTdiValue::TypeInfo())
PP_DEFINE_TYPE(CTdiCellValue, 5000107, "CTdiCellValue", CTdiStringValue::TypeInfo())

// ---------------------------------------------------------------------------
BOOLEAN CBoss::DoCommand(long command, void* data) {
    if (command == NULLcmd) return TRUE;
    // The command climbs one supervisor at a time until an override handles it. FALSE means the
    // top was reached without a taker.
    return supervisor_ ? supervisor_->DoCommand(command, data) : FALSE;
}

BOOLEAN CBoss::DoMenuCommand(long tag, BOOLEAN shift, BOOLEAN control) {
    if (tag == NULLcmd) return TRUE;
    return supervisor_ ? supervisor_->DoMenuCommand(tag, shift, control) : FALSE;
}

void CBoss::DoTimer(long) {}

// ---------------------------------------------------------------------------
CNotifier::CNotifier(const CNotifier& o) : CBoss(o) {}

CNotifier& CNotifier::operator=(const CNotifier& o) {
    // The target keeps its own dependents and providers.
    CBoss::operator=(o);
    return *this;
}

CNotifier::~CNotifier() {
    // Unlinks from both sides, so that no provider later notifies this object and no dependent
    // keeps a pointer to it, in providers_ or in primary_.
    for (CNotifier* p : providers_) {
        auto& d = p->dependents_;
        d.erase(std::remove(d.begin(), d.end(), this), d.end());
    }
    for (CNotifier* d : dependents_) {
        auto& pr = d->providers_;
        pr.erase(std::remove(pr.begin(), pr.end(), this), pr.end());
        if (d->primary_ == this) d->primary_ = nullptr;
    }
}

void CNotifier::AddDependent(CNotifier* d) {
    // A dependent is listed once at most, so one event reaches it once however often it was added.
    if (!d || HasDependent(d)) return;
    dependents_.push_back(d);
    d->providers_.push_back(this);
}

void CNotifier::RemoveDependent(CNotifier* d) {
    if (!d) return;
    dependents_.erase(std::remove(dependents_.begin(), dependents_.end(), d), dependents_.end());
    d->providers_.erase(std::remove(d->providers_.begin(), d->providers_.end(), this), d->providers_.end());
}

bool CNotifier::HasDependent(const CNotifier* d) const {
    return std::find(dependents_.begin(), dependents_.end(), d) != dependents_.end();
}

bool CNotifier::HasProvider(const CNotifier* p) const {
    return std::find(providers_.begin(), providers_.end(), p) != providers_.end();
}

void CNotifier::TdiNotify(long event, CTdiValue* value) {
    // The dependents as they stand now: one that leaves while the others
    // hear is not told. Most notifiers have a few, copied without the heap.
    constexpr std::size_t kFew = 8;
    CNotifier* few[kFew];
    std::vector<CNotifier*> many;
    const std::size_t n = dependents_.size();
    CNotifier** snapshot = few;
    if (n > kFew) {
        many = dependents_;
        snapshot = many.data();
    } else {
        std::copy(dependents_.begin(), dependents_.end(), few);
    }
    // HasDependent compares addresses only, so a dependent destroyed by an earlier call, which
    // unlinked itself, is skipped without being touched. One added during the loop first hears the
    // next event.
    for (std::size_t i = 0; i < n; ++i)
        if (HasDependent(snapshot[i])) snapshot[i]->DoUpdateModel(0, event, value);
}

BOOLEAN CNotifier::DoUpdateModel(long, long, CTdiValue*) { return FALSE; }

// ---------------------------------------------------------------------------
bool CTdiValue::GetBoolean(BOOLEAN& out) const {
    // Any value other than zero counts as true, 0.5 included.
    out = ToDouble() != 0 ? TRUE : FALSE;
    return true;
}

namespace {
// The whole text (blanks around allowed) as a number.
bool ParseNumber(const RWCString& text, double& out) {
    const char* s = text.data();
    char* end = nullptr;
    double v = std::strtod(s, &end);
    // No number was found at all, as in an empty text.
    if (end == s) return false;
    while (*end == ' ' || *end == '\t') ++end;
    // Anything but blanks after the number refuses the whole text: "12 " gives 12 and "12abc"
    // fails. On failure out keeps its value.
    if (*end) return false;
    out = v;
    return true;
}
} // namespace

BOOLEAN CTdiBooleanValue::FromString(const RWCString& text) {
    RWCString t = text.strip(RWCString::both);
    std::string s = t.data();
    // The parameter is unsigned char because tolower does not accept negative values, which a
    // plain char may hold.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    // Only these four words count, in any case; "2" or "yes" returns FALSE and leaves value_
    // alone.
    if (s == "1" || s == "true") value_ = TRUE;
    else if (s == "0" || s == "false") value_ = FALSE;
    else return FALSE;
    return TRUE;
}

RWCString CTdiIntegerValue::ToString() const {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%ld", value_);
    return buf;
}

BOOLEAN CTdiIntegerValue::FromString(const RWCString& text) {
    double v;
    // Whole numbers pass in any notation strtod reads, so "1e3" gives 1000, while "3.5" is refused
    // and value_ stays.
    if (!ParseNumber(text, v) || v != std::floor(v)) return FALSE;
    value_ = static_cast<long>(v);
    return TRUE;
}

RWCString CTdiFloatValue::ToString() const {
    char buf[64];
    // format_ is a printf format that has to take one double. A result longer than 63 characters
    // is cut.
    std::snprintf(buf, sizeof buf, format_.data(), value_);
    return buf;
}

BOOLEAN CTdiFloatValue::FromString(const RWCString& text) {
    double v;
    if (!ParseNumber(text, v)) return FALSE;
    value_ = v;
    return TRUE;
}

// More lenient than ParseNumber: "12abc" gives 12, and a text without a number gives 0.
double CTdiStringValue::ToDouble() const { return std::atof(value_.data()); }

bool CTdiStringValue::GetBoolean(BOOLEAN& out) const {
    CTdiBooleanValue b;
    // The boolean words are tried first, then numbers, so "true" and "2" both give true. A text
    // that is neither returns false and leaves out unset.
    if (b.FromString(value_)) {
        out = b.GetValue();
        return true;
    }
    double v;
    if (ParseNumber(value_, v)) {
        out = v != 0;
        return true;
    }
    return false;
}

void CTdiCellValue::FromFloat(float v) {
    char buf[32];
    // Gives the shortest text that reads back as the same float, so 0.1f becomes "0.1". to_chars
    // writes no end mark, hence the explicit length below.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    SetValue(ec == std::errc() ? RWCString(buf, static_cast<std::size_t>(end - buf)) : RWCString());
}

CTdiListValue::CTdiListValue(const CTdiListValue& o) : CTdiValue(o) { *this = o; }

CTdiListValue& CTdiListValue::operator=(const CTdiListValue& o) {
    // Without this check the list would clear its own items before copying them.
    if (this == &o) return *this;
    CTdiValue::operator=(o);
    items_.clear();
    // Each item is cloned, so the two lists never share a value.
    for (auto& v : o.items_) items_.emplace_back(v->Clone());
    cursor_ = o.cursor_;
    return *this;
}

void CTdiListValue::Append(CTdiValue* v) {
    // The list takes ownership of the value; a null is ignored.
    if (v) items_.emplace_back(v);
}

void CTdiListValue::Clear() {
    items_.clear();
    // -1 stands before the first item, so the following Next returns item 0.
    cursor_ = -1;
}

bool CTdiListValue::GoTo(std::size_t i) {
    if (i >= items_.size()) return false;
    cursor_ = static_cast<long>(i);
    return true;
}

CTdiValue* CTdiListValue::Next() {
    // With two items, Next gives items 0 and 1, then null with the cursor at 2. Further calls stay
    // there, and Current is null as well.
    if (cursor_ + 1 >= static_cast<long>(items_.size())) {
        cursor_ = static_cast<long>(items_.size());
        return nullptr;
    }
    ++cursor_;
    return items_[cursor_].get();
}

CTdiValue* CTdiListValue::Current() const {
    return (cursor_ >= 0 && cursor_ < static_cast<long>(items_.size())) ? items_[cursor_].get() : nullptr;
}

RWCString CTdiListValue::ToString() const {
    RWCString r;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        // The line break goes between items, not after the last.
        if (i) r += "\n";
        r += items_[i]->ToString();
    }
    return r;
}

CTdiConnection::CTdiConnection(CNotifier* provider, CNotifier* dependent, const CTdiValue* prototype,
                               BOOLEAN connectNow)
    : provider_(provider), dependent_(dependent), prototype_(prototype ? prototype->Clone() : nullptr) {
    if (connectNow) Connect();
}

void CTdiConnection::Connect() {
    // Connecting twice makes a single link, because AddDependent ignores a dependent it already
    // has.
    if (provider_ && dependent_) provider_->AddDependent(dependent_);
}

void CTdiConnection::Disconnect() {
    if (provider_ && dependent_) provider_->RemoveDependent(dependent_);
}
