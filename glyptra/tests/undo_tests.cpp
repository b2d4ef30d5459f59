// The undo and redo history of a document and the operations that find
// their node again by its full identifier.
#include "glyptra/GDocument.h"
#include "glyptra/GOperation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace mfc;

namespace {

// An operation that writes what happens to it into a log.
class Logged : public CGDOperation {
public:
    Logged(std::string name, std::vector<std::string>* log) : name_(std::move(name)), log_(log) {}
    ~Logged() override { log_->push_back("~" + name_); }
    void Do() override { log_->push_back("do " + name_); }
    void UnDo() override { log_->push_back("undo " + name_); }
    void ReDo() override { log_->push_back("redo " + name_); }

private:
    std::string name_;
    std::vector<std::string>* log_;
};

// Renames the node it acts on; undoing gives the old title back.
class Rename : public CGDObjectOperation {
public:
    Rename(CGDObject* node, CString title) : CGDObjectOperation(node), title_(std::move(title)) {}
    void Do() override { swap(); }
    void UnDo() override { swap(); }
    void ReDo() override { swap(); }

private:
    void swap() {
        if (CGDObject* n = GetObject()) {
            const CString old = n->GetTitle();
            n->SetTitle(title_);
            title_ = old;
        }
    }
    CString title_;
};

} // namespace

TEST(GlyptraUndo, TheHistoryBehindItsEmptyHead) {
    std::vector<std::string> log;
    {
        CGDOperationManager m;
        EXPECT_EQ(m.IsUndoable(), 0);
        EXPECT_EQ(m.IsRedoable(), 0);
        m.Do();   // nothing current yet
        m.UnDo();
        m.ReDo();
        EXPECT_TRUE(log.empty());

        EXPECT_EQ(m.RegisterOperation(new Logged("A", &log)), 1);
        EXPECT_EQ((new Logged("B", &log))->Register(&m), 1);
        EXPECT_TRUE(log.empty());   // registering performs nothing
        m.Do();
        m.UnDo();
        EXPECT_EQ(m.IsRedoable(), 1);
        // A new operation discards the undone one.
        EXPECT_EQ(m.RegisterOperation(new Logged("C", &log)), 1);
        EXPECT_EQ(log, (std::vector<std::string>{"do B", "undo B", "~B"}));
        EXPECT_EQ(m.GetCount(), 2);
        EXPECT_EQ(m.IsRedoable(), 0);
        log.clear();
        m.UnDo();
        m.UnDo();
        EXPECT_EQ(m.IsUndoable(), 0);
        m.UnDo();   // at the head: nothing
        EXPECT_EQ(m.IsRedoable(), 1);
        m.ReDo();
        m.ReDo();
        m.ReDo();   // at the tail: nothing
        EXPECT_EQ(log, (std::vector<std::string>{"undo C", "undo A", "redo A", "redo C"}));
        log.clear();
    }
    // The history owns its operations.
    EXPECT_EQ(log, (std::vector<std::string>{"~A", "~C"}));
    CGDOperation plain;
    EXPECT_EQ(plain.Register(), 0);
    EXPECT_EQ(plain.Register(nullptr), 0);
}

TEST(GlyptraUndo, ANodeInsideALayerIsFoundByItsFullIdentifier) {
    CGDocument doc;
    doc.SetID(1);
    auto* layer = new CGDLayer(&doc, "Layer", 3, 0, 1, 0, 0);
    doc.AddObject(layer);
    // Identifiers are unique among siblings only: the document has its own 7.
    auto* direct = new CGDObject(7, nullptr, 0, 0);
    direct->SetTitle("direct");
    doc.AddObject(direct);
    auto* inner = new CGDObject(7, nullptr, 0, 0);
    inner->SetTitle("inner");
    layer->AddObject(inner);

    auto* op = new Rename(inner, "renamed");
    EXPECT_EQ(op->GetObject(), inner);
    EXPECT_EQ(op->GetID(), 7u);
    EXPECT_EQ(op->GetDocument(), &doc);
    ASSERT_EQ(op->Register(), 1);
    CGDOperationManager* history = doc.GetOperationManager();
    EXPECT_EQ(history->IsUndoable(), 1);
    history->Do();
    EXPECT_EQ(inner->GetTitle(), "renamed");
    EXPECT_EQ(direct->GetTitle(), "direct");
    history->UnDo();
    EXPECT_EQ(inner->GetTitle(), "inner");
    // A node replaced by another at the same path is still found.
    layer->DeleteObject(7u);
    auto* replacement = new CGDObject(7, nullptr, 0, 0);
    replacement->SetTitle("replacement");
    layer->AddObject(replacement);
    history->ReDo();
    EXPECT_EQ(replacement->GetTitle(), "renamed");
    EXPECT_EQ(direct->GetTitle(), "direct");
    // No node at the path: nothing to act on.
    layer->DeleteObject(7u);
    EXPECT_EQ(op->GetObject(), nullptr);
    history->UnDo();
    EXPECT_EQ(direct->GetTitle(), "direct");

    // Without a document or manager an operation has no history.
    CGDObjectOperation orphan;
    EXPECT_EQ(orphan.Register(), 0);
    EXPECT_EQ(orphan.GetObject(), nullptr);
    CGDData item;
    CGDDataOperation noManager(&item, nullptr);
    EXPECT_EQ(noManager.Register(), 0);
    auto* withManager = new CGDDataOperation(&item, history);
    EXPECT_EQ(withManager->GetData(), &item);
    EXPECT_EQ(withManager->Register(), 1);
    EXPECT_EQ(history->IsRedoable(), 0);
    // The operation classes are made by name.
    for (const char* name : {"CGDOperation", "CGDObjectOperation", "CGDDataOperation"})
        EXPECT_NE(CRuntimeClass::FromName(name), nullptr) << name;
}
