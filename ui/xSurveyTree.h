// xSurveyTree: a hierarchy (the surveys, lines and files of the survey
// information database) in a tree view under a header, with the columns
// "Survey", "Size" and "Selected". The root shows folder pictures; item
// columns reading "check" or "uncheck" show a check box picture. The
// content comes from the user's tree source. A click on an item sends 5003
// with the item to the enclosure, a click in its "Selected" column 5002.
#pragma once

#include "powerpp/shapes.h"
#include "powerpp/tree.h"

#include <memory>

inline constexpr long kTreeItemSelectedCmd = 5003;
inline constexpr long kTreeItemCheckCmd = 5002;

class xSurveyTree : public CSubview {
    PP_DECLARE_TYPE(xSurveyTree)
public:
    xSurveyTree(CSubview* enclosure, const CRect& frame);
    ~xSurveyTree() override;

    void SetSource(CTreeSource* source);
    // Loads the check pictures, builds the columns and the title, and sets
    // up the root with the text; a and b are not used. Answers 1.
    short Initialize(long a, const RWCString& rootText, long b);
    // (Re)creates the tree view below the header.
    void CreateTreeView();

    CTreeView* GetTreeView() const { return tree_; }
    const CTabSet* GetTabs() const { return tabs_.get(); }
    const CImage* GetCheckImage() const { return check_.get(); }
    const CImage* GetUncheckImage() const { return uncheck_.get(); }
    // The folder and file pictures every survey tree shares, and how many
    // trees use them.
    static const CImage* GetFilePicture();
    static const CImage* GetOpenPicture();
    static const CImage* GetClosedPicture();
    static int GetPictureUseCount();

    BOOLEAN DoCommand(long command, void* data = nullptr) override;

private:
    CTreeStringSorter sorter_{1};
    CTreeView* tree_ = nullptr;
    std::unique_ptr<CImage> check_;
    std::unique_ptr<CImage> uncheck_;
    std::unique_ptr<CTabSet> tabs_;
    NText* header_ = nullptr;
    CTreeSource* source_ = nullptr;
};
