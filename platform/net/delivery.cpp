#include "delivery.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace platform {

Delivery deliveryOf(qintptr socketDescriptor) {
    if (socketDescriptor < 0) return Delivery::Unknown;
    tcp_info info{};
    socklen_t length = sizeof info;
    if (getsockopt(int(socketDescriptor), IPPROTO_TCP, TCP_INFO, &info, &length) != 0) return Delivery::Unknown;
    if (info.tcpi_state != TCP_ESTABLISHED) return Delivery::Gone;
    if (info.tcpi_unacked == 0) return Delivery::Acknowledged;
    // The timer backs off (and counts retransmissions) only once a whole timeout went by with
    // no acknowledgement; an acknowledgement resets both. A computer that is up answers within
    // a round trip, far sooner than the shortest timeout.
    return info.tcpi_backoff > 0 || info.tcpi_retransmits > 0 ? Delivery::Unacknowledged : Delivery::Pending;
}

} // namespace platform
