#include "numeric/DoubleMatrix.h"

#include "core/FileChoice.h"
#include "core/xDoc.h"

void DoubleMatrix::Dump() {
    xDoc doc;
    doc.SetFileName("junk.dump");
    FILE_SPEC fs{};
    doc.GetFileSpec(&fs);
    if (kst::ChooseFileToSave(&fs, "Save DoubleMatrix dump in file:") != kFileDialogChosen) return;
    // Written beside the chosen file and renamed over it when complete.
    if (!doc.OpenForReplace(&fs)) return;
    std::ostream* os = doc.GetStream();
    for (int i = firstRow_; i <= lastRow_; ++i) (*this)[i].PrintRow(*os);
    doc.CommitReplace();
}
