// Data binding: notifiers with dependants, the values they send, and the
// connections that register a dependency.
//
// A notifier tells its dependants about a change with TdiNotify(event,
// value); each dependant receives DoUpdateModel(0, event, value) in the
// order they were added. Two connections, one each way, bind two notifiers
// both ways.
#pragma once

#include "powerpp/boss.h"
#include "rw/collect.h"
#include "rw/cstring.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

class CTdiValue;

class CNotifier : public CBoss {
    PP_DECLARE_TYPE(CNotifier)
public:
    explicit CNotifier(CBoss* supervisor = nullptr) : CBoss(supervisor) {}
    CNotifier(const CNotifier& o);
    CNotifier& operator=(const CNotifier& o);
    ~CNotifier() override;

    void AddDependent(CNotifier* d);
    void RemoveDependent(CNotifier* d);
    bool HasDependent(const CNotifier* d) const;
    // Whether this object depends on p (false once p has gone).
    bool HasProvider(const CNotifier* p) const;
    const std::vector<CNotifier*>& GetDependents() const { return dependents_; }
    bool HasDependents() const { return !dependents_.empty(); }

    // The notifier that controls this one (set by the binder; none by default).
    CNotifier* GetPrimaryController() const { return primary_; }
    void SetPrimaryController(CNotifier* c) { primary_ = c; }

    // Sends the event to every dependant (a dependant removed meanwhile is
    // skipped).
    virtual void TdiNotify(long event, CTdiValue* value);
    // A change made by this object as a controller: tells its dependants.
    virtual void DoChangeModel(long event, CTdiValue* value) { TdiNotify(event, value); }
    // Receives an event of a notifier this object depends on.
    virtual BOOLEAN DoUpdateModel(long controllerId, long event, CTdiValue* value);

private:
    std::vector<CNotifier*> dependents_;
    std::vector<CNotifier*> providers_;
    CNotifier* primary_ = nullptr;
};

// A value sent with an event: its originator, a context (20003 when none)
// and conversions.
class CTdiValue {
    PP_DECLARE_ROOT_TYPE(CTdiValue)
public:
    explicit CTdiValue(CNotifier* originator = nullptr, long context = NULLcmd)
        : originator_(originator), context_(context) {}
    virtual ~CTdiValue() = default;
    virtual CTdiValue* Clone() const = 0;

    CNotifier* GetOriginator() const { return originator_; }
    void SetOriginator(CNotifier* o) { originator_ = o; }
    long GetContext() const { return context_; }
    void SetContext(long c) { context_ = c; }

    virtual double ToDouble() const = 0;
    float ToFloat() const { return static_cast<float>(ToDouble()); }
    virtual long ToLong() const { return static_cast<long>(ToDouble()); }
    virtual RWCString ToString() const = 0;
    // Takes the value from text; FALSE (value unchanged) when it does not fit.
    virtual BOOLEAN FromString(const RWCString& text) = 0;
    // The value as a boolean; false when it has none.
    virtual bool GetBoolean(BOOLEAN& out) const;
    BOOLEAN ToBoolean() const {
        BOOLEAN b = FALSE;
        GetBoolean(b);
        return b;
    }

private:
    CNotifier* originator_;
    long context_;
};

class CTdiBooleanValue : public CTdiValue {
    PP_DECLARE_TYPE(CTdiBooleanValue)
public:
    explicit CTdiBooleanValue(BOOLEAN v = FALSE, CNotifier* originator = nullptr, long context = NULLcmd)
        : CTdiValue(originator, context), value_(v ? TRUE : FALSE) {}
    CTdiValue* Clone() const override { return new CTdiBooleanValue(*this); }
    BOOLEAN GetValue() const { return value_; }
    void SetValue(BOOLEAN v) { value_ = v ? TRUE : FALSE; }
    double ToDouble() const override { return value_ ? 1.0 : 0.0; }
    RWCString ToString() const override { return value_ ? "1" : "0"; }
    BOOLEAN FromString(const RWCString& text) override;
    bool GetBoolean(BOOLEAN& out) const override {
        out = value_;
        return true;
    }

private:
    BOOLEAN value_;
};

class CTdiIntegerValue : public CTdiValue {
    PP_DECLARE_TYPE(CTdiIntegerValue)
public:
    explicit CTdiIntegerValue(long v = 0, CNotifier* originator = nullptr, long context = NULLcmd)
        : CTdiValue(originator, context), value_(v) {}
    CTdiValue* Clone() const override { return new CTdiIntegerValue(*this); }
    long GetValue() const { return value_; }
    void SetValue(long v) { value_ = v; }
    double ToDouble() const override { return static_cast<double>(value_); }
    long ToLong() const override { return value_; }
    RWCString ToString() const override;
    BOOLEAN FromString(const RWCString& text) override;
    bool GetBoolean(BOOLEAN& out) const override {
        out = value_ != 0;
        return true;
    }

private:
    long value_;
};

class CTdiFloatValue : public CTdiValue {
    PP_DECLARE_TYPE(CTdiFloatValue)
public:
    explicit CTdiFloatValue(double v = 0, CNotifier* originator = nullptr, long context = NULLcmd,
                            const char* format = "%g")
        : CTdiValue(originator, context), value_(v), format_(format ? format : "%g") {}
    CTdiValue* Clone() const override { return new CTdiFloatValue(*this); }
    double GetValue() const { return value_; }
    void SetValue(double v) { value_ = v; }
    const RWCString& GetFormat() const { return format_; }
    void SetFormat(const char* f) { format_ = f ? f : "%g"; }
    double ToDouble() const override { return value_; }
    RWCString ToString() const override;
    BOOLEAN FromString(const RWCString& text) override;
    bool GetBoolean(BOOLEAN& out) const override {
        out = value_ != 0;
        return true;
    }

private:
    double value_;
    RWCString format_;
};

class CTdiStringValue : public CTdiValue {
    PP_DECLARE_TYPE(CTdiStringValue)
public:
    explicit CTdiStringValue(const RWCString& v = RWCString(), CNotifier* originator = nullptr,
                             long context = NULLcmd)
        : CTdiValue(originator, context), value_(v) {}
    CTdiValue* Clone() const override { return new CTdiStringValue(*this); }
    const RWCString& GetValue() const { return value_; }
    void SetValue(const RWCString& v) { value_ = v; }
    double ToDouble() const override;
    RWCString ToString() const override { return value_; }
    BOOLEAN FromString(const RWCString& text) override {
        value_ = text;
        return TRUE;
    }
    bool GetBoolean(BOOLEAN& out) const override;

private:
    RWCString value_;
};

// The position of a table cell: row and column, both counted from 0.
struct CTableCell {
    std::int32_t row = 0;
    std::int32_t column = 0;
    bool operator==(const CTableCell&) const = default;
};

// The text of one table cell together with the cell's position: a table
// sends it to its model to ask for a cell's value or to hand an edited one
// back. Models that hold numbers read it with ToFloat and answer with
// FromFloat, whose text is the shortest that reads back as the same float,
// so a cell shown and handed back unedited keeps its value exactly.
class CTdiCellValue : public CTdiStringValue {
    PP_DECLARE_TYPE(CTdiCellValue)
public:
    explicit CTdiCellValue(const CTableCell& cell = CTableCell(), CNotifier* originator = nullptr,
                           long context = NULLcmd)
        : CTdiStringValue(RWCString(), originator, context), cell_(cell) {}
    CTdiValue* Clone() const override { return new CTdiCellValue(*this); }

    const CTableCell& GetCell() const { return cell_; }
    void SetCell(const CTableCell& cell) { cell_ = cell; }
    std::int32_t GetRow() const { return cell_.row; }
    std::int32_t GetColumn() const { return cell_.column; }

    // ToFloat (inherited) reads the cell's text as a number, 0 when it
    // holds none; FromFloat writes the number as the cell's text.
    void FromFloat(float v);

private:
    CTableCell cell_;
};

// An ordered list of values (owned) with a cursor.
class CTdiListValue : public CTdiValue {
    PP_DECLARE_TYPE(CTdiListValue)
public:
    explicit CTdiListValue(CNotifier* originator = nullptr, long context = NULLcmd)
        : CTdiValue(originator, context) {}
    CTdiListValue(const CTdiListValue& o);
    CTdiListValue& operator=(const CTdiListValue& o);
    CTdiValue* Clone() const override { return new CTdiListValue(*this); }

    void Append(CTdiValue* v);   // takes ownership
    void Clear();
    void Copy(const CTdiListValue& o) { *this = o; }
    std::size_t Entries() const { return items_.size(); }
    CTdiValue* At(std::size_t i) const { return i < items_.size() ? items_[i].get() : nullptr; }
    // The cursor: GoTo(i) places it at i; Reset before the first entry;
    // Next moves on and answers the entry there (null past the end).
    bool GoTo(std::size_t i);
    void Reset() { cursor_ = -1; }
    CTdiValue* Next();
    CTdiValue* Current() const;

    double ToDouble() const override { return static_cast<double>(items_.size()); }
    RWCString ToString() const override;
    BOOLEAN FromString(const RWCString&) override { return FALSE; }
    bool GetBoolean(BOOLEAN&) const override { return false; }

private:
    std::vector<std::unique_ptr<CTdiValue>> items_;
    long cursor_ = -1;
};

// A value that carries an object (not owned): one of the class library's
// objects (a notifier, a view, a document) or a collectable. A receiver
// asks for the kind it handles with GetObject<T>, which answers null for
// anything else; the value has no number, text or boolean of its own.
class CTdiObjectValue : public CTdiValue {
    PP_DECLARE_TYPE(CTdiObjectValue)
public:
    explicit CTdiObjectValue(std::nullptr_t = nullptr, CNotifier* originator = nullptr, long context = NULLcmd)
        : CTdiValue(originator, context) {}
    template <class T>
    explicit CTdiObjectValue(T* object, CNotifier* originator = nullptr, long context = NULLcmd)
        : CTdiValue(originator, context) {
        SetObject(object);
    }
    CTdiValue* Clone() const override { return new CTdiObjectValue(*this); }

    template <class T> void SetObject(T* object) {
        static_assert(std::is_base_of_v<CBoss, T> || std::is_base_of_v<RWCollectable, T>,
                      "a value carries a class-library object or a collectable");
        boss_ = nullptr;
        collectable_ = nullptr;
        if constexpr (std::is_base_of_v<CBoss, T>) boss_ = object;
        if constexpr (std::is_base_of_v<RWCollectable, T>) collectable_ = object;
    }
    void SetObject(std::nullptr_t) {
        boss_ = nullptr;
        collectable_ = nullptr;
    }
    // The object when it is a T, else null.
    template <class T> T* GetObject() const {
        if (boss_)
            if (T* t = dynamic_cast<T*>(boss_)) return t;
        return collectable_ ? dynamic_cast<T*>(collectable_) : nullptr;
    }
    bool HasObject() const { return boss_ || collectable_; }

    double ToDouble() const override { return 0.0; }
    RWCString ToString() const override { return RWCString(); }
    BOOLEAN FromString(const RWCString&) override { return FALSE; }
    bool GetBoolean(BOOLEAN&) const override { return false; }

private:
    CBoss* boss_ = nullptr;
    RWCollectable* collectable_ = nullptr;
};

// Registers the dependent with the provider, so that the provider's events
// reach the dependent's DoUpdateModel. The prototype is the kind of value
// the binding carries (kept as a copy).
class CTdiConnection {
public:
    CTdiConnection(CNotifier* provider, CNotifier* dependent, const CTdiValue* prototype = nullptr,
                   BOOLEAN connectNow = TRUE);
    virtual ~CTdiConnection() = default;
    void Connect();
    void Disconnect();
    CNotifier* GetProvider() const { return provider_; }
    CNotifier* GetDependent() const { return dependent_; }
    const CTdiValue* GetPrototype() const { return prototype_.get(); }

private:
    CNotifier* provider_;
    CNotifier* dependent_;
    std::unique_ptr<CTdiValue> prototype_;
};
