// Run-time classes and the one framework state shared by the program and a
// shared library on the framework.
#include "mfc/afx.h"
#include "mfc/seam.h"
#include "testlib/testlib.h"

#include <gtest/gtest.h>

using namespace mfc;

namespace {

// The program's own class of a name the library registers too.
class CSharedShape : public CObject {
    // The unnamed namespace keeps this type apart from the library's class in C++, but both
    // register under the same run-time name.
    DECLARE_SERIAL(CSharedShape)
};
IMPLEMENT_SERIAL(CSharedShape, CObject, 0)

class CBase : public CObject {
    DECLARE_DYNAMIC(CBase)
};
// This macro pair records the type only; without the creating pair CreateObject gives null.
IMPLEMENT_DYNAMIC(CBase, CObject)

class CDerived : public CBase {
    DECLARE_DYNCREATE(CDerived)
};
IMPLEMENT_DYNCREATE(CDerived, CBase)

} // namespace

TEST(RuntimeClass, RecordsNameSizeSchemaCreationAndBase) {
    CRuntimeClass* c = RUNTIME_CLASS(CDerived);
    EXPECT_STREQ(c->m_lpszClassName, "CDerived");
    EXPECT_EQ(c->m_nObjectSize, static_cast<int>(sizeof(CDerived)));
    EXPECT_EQ(c->m_pBaseClass, RUNTIME_CLASS(CBase));
    // CreateObject hands over a new object that the caller owns, hence the unique_ptr.
    std::unique_ptr<CObject> made(c->CreateObject());
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->IsKindOf(RUNTIME_CLASS(CBase)));
    EXPECT_TRUE(made->IsKindOf(RUNTIME_CLASS(CObject)));
    EXPECT_FALSE(made->IsKindOf(RUNTIME_CLASS(CSharedShape)));
    EXPECT_EQ(RUNTIME_CLASS(CBase)->CreateObject(), nullptr) << "no dynamic creation";
    // CDerived can be created by name but is not declared serial, and only the serial macros make
    // a class storable.
    EXPECT_FALSE(made->IsSerializable());
    EXPECT_EQ(RUNTIME_CLASS(CSharedShape)->m_wSchema, 0u);
}

TEST(RuntimeClass, OneChainServesTheProgramAndTheLibraryTheProgramFirst) {
    // Both modules register this name, so the lookup order decides: the program's classes are
    // searched before the library's.
    EXPECT_EQ(CRuntimeClass::FromName("CSharedShape"), RUNTIME_CLASS(CSharedShape)) << "the program's own class wins";
    EXPECT_NE(testlib::SharedShapeClass(), RUNTIME_CLASS(CSharedShape));
    EXPECT_EQ(CRuntimeClass::FromName("CLibraryOnly"), testlib::LibraryOnlyClass()) << "found through the library's list";
    EXPECT_EQ(CRuntimeClass::FromName("clibraryonly"), nullptr) << "names match exactly";
    EXPECT_EQ(CRuntimeClass::FromName("CDWordArray"), RUNTIME_CLASS(CDWordArray)) << "the framework's own";
    EXPECT_NE(testlib::Module(), AfxGetInstanceHandle());
    // ModuleOf works from an address, and the class record of CDerived lies in the program's own
    // data.
    EXPECT_EQ(ModuleOf(RUNTIME_CLASS(CDerived)), AfxGetInstanceHandle());
}

TEST(RuntimeClass, AMessageBoxInsideTheLibraryReachesTheProgramsSeam) {
    // The answer is queued before the box is raised. One box uses it up, so the second question
    // below finds none and throws, and the exception has to pass out of the library.
    seam::QueueAnswer(IDNO);
    EXPECT_EQ(testlib::AskFromLibrary("Keep it?\rReally?"), IDNO);
    ASSERT_EQ(seam::Messages().size(), 1u);
    EXPECT_EQ(seam::Messages()[0].text, "Keep it?\nReally?");
    EXPECT_EQ(seam::Messages()[0].type, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION));
    EXPECT_THROW(testlib::AskFromLibrary("Unanswered?"), seam::UnansweredDialog);
}

TEST(MessageBox, LineBreaksAnswersAndTheBackendOutsideTheSeam) {
    EXPECT_EQ(MessageLines("a\r\nb\rc\nd"), "a\nb\nc\nd");
    EXPECT_EQ(AfxMessageBox("Done."), IDOK) << "an OK box needs no answer";
    seam::QueueAnswer(IDCANCEL);
    EXPECT_EQ(AfxMessageBox("Go on?", MB_OKCANCEL), IDCANCEL);
    EXPECT_EQ(seam::Texts(), (std::vector<std::string>{"Done.", "Go on?"}));

    struct Recording : MessageBoxBackend {
        std::string text;
        int Show(const std::string& t, UINT) override {
            text = t;
            return IDYES;
        }
    } backend;
    // With the seam off, a message box goes to the installed backend. The line breaks are already
    // turned into "\n" when it arrives there.
    seam::Disable();
    SetMessageBoxBackend(&backend);
    EXPECT_EQ(AfxMessageBox("Line 1\rLine 2", MB_YESNO), IDYES);
    // The backend is a local of this test, so its pointer is withdrawn before it goes out of
    // scope, and the seam is turned on again for later tests.
    SetMessageBoxBackend(nullptr);
    seam::Enable();
    EXPECT_EQ(backend.text, "Line 1\nLine 2");
}

TEST(Modules, ResourcesAreSoughtInTheCurrentModuleTheProgramThenChainedLibraries) {
    EXPECT_EQ(AfxGetResourceHandle(), AfxGetInstanceHandle());
    AFX_EXTENSION_MODULE ext;
    ASSERT_TRUE(AfxInitExtensionModule(ext, testlib::Module()));
    {
        // The record chains the library while it lives; the end of the block takes it out of the
        // search order again.
        CDynLinkLibrary record(ext);
        EXPECT_EQ(ResourceSearchOrder(), (std::vector<HINSTANCE>{AfxGetInstanceHandle(), testlib::Module()}));
        const HINSTANCE old = AfxGetResourceHandle();
        AfxSetResourceHandle(testlib::Module());
        // The library is now both the current module and a chained one, yet it is listed once, at
        // its first place.
        EXPECT_EQ(ResourceSearchOrder(), (std::vector<HINSTANCE>{testlib::Module(), AfxGetInstanceHandle()}));
        AfxSetResourceHandle(old);
    }
    EXPECT_EQ(ResourceSearchOrder(), std::vector<HINSTANCE>{AfxGetInstanceHandle()});
    EXPECT_FALSE(AfxInitExtensionModule(ext, nullptr));
}
