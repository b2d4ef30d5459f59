/*
 * Hands display-list items to the graphics system and serializes them: each command passes itself
 * as its own class, which selects the CGlyptra overload, and a macro forwards to its items.
 */
#include "glyptra/GCommand.h"

#include "glyptra/GSerial.h"
#include "glyptra/Glyptra.h"

using namespace mfc;

void CGCommand::Put(CGlyptra* glyptra) { glyptra->Put(*this); }
void CGCommand::DoSerialize(CArchive& ar) { SerializeSchema(ar, GetSchemaVersion()); }

void CGMode::Put(CGlyptra* glyptra) { glyptra->Put(*this); }
void CGMode::DoSerialize(CArchive& ar) {
    SerializeSchema(ar, GetSchemaVersion());
    if (ar.IsStoring()) {
        ar << static_cast<int>(pix_) << static_cast<int>(vec_);
    } else {
        int p = 0, v = 0;
        ar >> p >> v;
        pix_ = static_cast<PixModeType>(p);
        vec_ = static_cast<VecModeType>(v);
    }
}

void CGMacro::Put(CGlyptra* glyptra) {
    // GetNext returns the current item and advances p, so an empty macro puts nothing.
    for (POSITION p = items_.GetHeadPosition(); p;) items_.GetNext(p)->Put(glyptra);
}
void CGMacro::DoSerialize(CArchive& ar) { SerializeSchema(ar, GetSchemaVersion()); }
