// Run-time type information: every registered class has an id, a name and
// its bases; CanCast answers whether an object of one type is also of
// another.
#pragma once

#include <initializer_list>
#include <vector>

class CTypeInfo {
public:
    CTypeInfo(long id, const char* name, std::initializer_list<const CTypeInfo*> bases = {});
    CTypeInfo(const CTypeInfo&) = delete;
    CTypeInfo& operator=(const CTypeInfo&) = delete;

    long GetId() const { return id_; }
    const char* GetName() const { return name_; }
    const std::vector<const CTypeInfo*>& GetBases() const { return bases_; }
    // True when this type is target or derives from it.
    bool CanCast(const CTypeInfo* target) const;

    static const CTypeInfo* Find(long id);
    static const CTypeInfo* Find(const char* name);

private:
    long id_;
    const char* name_;
    std::vector<const CTypeInfo*> bases_;
};

// In a class body: the class's type and the virtual that answers it.
#define PP_DECLARE_ROOT_TYPE(Class)                                                                \
public:                                                                                            \
    static const CTypeInfo* TypeInfo();                                                            \
    virtual const CTypeInfo* GetRunTimeTypeInfo() const;

#define PP_DECLARE_TYPE(Class)                                                                     \
public:                                                                                            \
    static const CTypeInfo* TypeInfo();                                                            \
    const CTypeInfo* GetRunTimeTypeInfo() const override;

// In one .cpp: the type with its id, name and bases, registered at start.
#define PP_DEFINE_TYPE(Class, id, name, ...)                                                       \
    const CTypeInfo* Class::TypeInfo() {                                                           \
        static const CTypeInfo info(id, name, {__VA_ARGS__});                                      \
        return &info;                                                                              \
    }                                                                                              \
    const CTypeInfo* Class::GetRunTimeTypeInfo() const { return Class::TypeInfo(); }               \
    static const CTypeInfo* const ppTypeRegistration_##Class = Class::TypeInfo();

// Whether the object (any class with GetRunTimeTypeInfo) is of type T.
template <class T, class O> bool PPCanCast(const O* obj) {
    return obj && obj->GetRunTimeTypeInfo() && obj->GetRunTimeTypeInfo()->CanCast(T::TypeInfo());
}
