/*
 * Stores one float and passes each change on, first to the primary controller as text and then to
 * the dependants as a number, whether it came through SetValue or as an event.
 */
#include "ui/xFloatNotifier.h"

#include "ui/xTdiObjListValue.h"
#include "xvt/xvt_dm.h"

PP_DEFINE_TYPE(xFloatNotifier, 23102, "xFloatNotifier", CNotifier::TypeInfo())

xFloatNotifier::~xFloatNotifier() {
    // The flag is cleared before the dependants are closed, so it already reads 0 while they go.
    if (bound_) {
        bound_ = 0;
        xTdiObjListValue::CloseDependents(this);
    }
}

void xFloatNotifier::SetValue(float value) {
    // Stored first, since PostValue sends the member and not the argument.
    value_ = value;
    if (CNotifier* primary = GetPrimaryController()) {
        CTdiStringValue text(RWCString(xvt::Format("%g", static_cast<double>(value))), this);
        primary->DoUpdateModel(0, kFloatRelabelEvent, &text);
    }
    PostValue(kFloatChangedEvent);
}

void xFloatNotifier::PostValue(long event) {
    CTdiFloatValue v(value_, this);
    TdiNotify(event, &v);
}

BOOLEAN xFloatNotifier::DoUpdateModel(long controllerId, long event, CTdiValue* value) {
    if (controllerId != 0 || !value) return FALSE;
    switch (event) {
    case kFloatSetEvent:
        SetValue(value->ToFloat());
        return TRUE;
    case kCloseAnnounceEvent:
        xTdiObjListValue::CloseDependents(this, value->GetOriginator());
        return TRUE;
    }
    return FALSE;
}
