#include "numeric/DoubleMatrix.h"

#include "core/xDoc.h"

void DoubleMatrix::Dump() {
    xDoc doc;
    doc.SetFileName("junk.dump");
    if (!doc.SaveAsDialog("Save DoubleMatrix dump in file:")) return;
    std::ostream* os = doc.GetStream();
    if (!os) return;
    for (int i = firstRow_; i <= lastRow_; ++i) (*this)[i].PrintRow(*os);
    // The document closes the file when it goes.
}
