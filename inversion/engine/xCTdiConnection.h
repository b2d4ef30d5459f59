// A data-binding connection that is also a collectable (class id 1766), so
// that the inversion window can keep the connections it makes in an owning
// collection. It stores nothing of its own. A copy is not connected and
// holds no prototype value of its own: only the original destroys its
// prototype.
#pragma once

#include "powerpp/tdi.h"
#include "rw/collect.h"

class xCTdiConnection : public RWCollectable, public CTdiConnection {
    RWDECLARE_COLLECTABLE(xCTdiConnection)
public:
    static constexpr RWClassID kClassId = 1766;

    xCTdiConnection();
    xCTdiConnection(CNotifier* source, CNotifier* target, const CTdiValue* prototype = nullptr,
                    BOOLEAN connectNow = TRUE);
    // Warns that copying a connection is illegal.
    xCTdiConnection(const xCTdiConnection& other);
    xCTdiConnection& operator=(const xCTdiConnection&) = delete;
    ~xCTdiConnection() override;
};
