#pragma once
// What the system's TCP knows of a connection's peer computer, whatever its program does: a
// program that is frozen or slow on a computer that is up has its computer acknowledge what
// was sent within milliseconds, while a computer that lost its network or its power cannot,
// and what was sent to it waits in the retransmission back-off.
#include <QtGlobal>

namespace platform {

enum class Delivery {
    Acknowledged,     // everything sent so far has been acknowledged by the peer computer
    Unacknowledged,   // data sent is still unacknowledged after the retransmission timer ran out
    Pending,          // data sent is still unacknowledged, but not yet for a whole retransmission timeout
    Gone,             // the connection is no longer established (reset, closed by the peer)
    Unknown,          // no connected TCP socket, or the system does not say
};

// Of a connected TCP socket, by its descriptor.
Delivery deliveryOf(qintptr socketDescriptor);

} // namespace platform
