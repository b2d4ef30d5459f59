/*
 * Forwards construction to the binding base and registers the class with the collectable runtime;
 * the only behaviour of its own is the warning on copy.
 */
#include "inversion/engine/xCTdiConnection.h"

#include "core/xReport.h"

RWDEFINE_COLLECTABLE(xCTdiConnection, xCTdiConnection::kClassId)

xCTdiConnection::xCTdiConnection() : CTdiConnection(nullptr, nullptr, nullptr, TRUE) {}

xCTdiConnection::xCTdiConnection(CNotifier* source, CNotifier* target, const CTdiValue* prototype,
                                 BOOLEAN connectNow)
    : CTdiConnection(source, target, prototype, connectNow) {}

// FALSE keeps the copy from connecting to the two ends it names.
xCTdiConnection::xCTdiConnection(const xCTdiConnection& other)
    : RWCollectable(other), CTdiConnection(other.GetProvider(), other.GetDependent(), nullptr, FALSE) {
    kst::ReportWarning("xCTdiConnection : Copying CTdiConnection is illegal, DO NOT USE!");
}

xCTdiConnection::~xCTdiConnection() = default;
