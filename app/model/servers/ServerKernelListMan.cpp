/*
 * Presents the server tree as one flat list: top-level local servers first, then the other servers
 * depth first, with a parent before its children. The position is just the server handle passed
 * in, and the neighbour is worked out afresh from the kernel's links on each call. A result of 0
 * means there is no such server. GetNextServer and GetPrevServer must stay exact mirrors, or
 * walking forward and back would give different orders.
 */
#include "app/model/servers/ServerKernelListMan.h"

// Every walk is bounded by the number of servers: only a broken tree could need more steps.
uint32_t CServerKernelListMan::Steps() {
    return static_cast<uint32_t>(m_kernel->GetServerCount()) + 1;
}

bool CServerKernelListMan::IsListLocal(uint32_t server) {
    return m_kernel->GetParentServerFromServer(server) == 0 && m_localServers->IsLocalServerHandle(server);
}

uint32_t CServerKernelListMan::SiblingFrom(uint32_t server, bool local, bool forward) {
    for (uint32_t n = Steps(); server != 0 && n > 0; --n) {
        if (IsListLocal(server) == local)
            return server;
        server = forward ? m_kernel->GetNextSibServer(server) : m_kernel->GetPrevSibServer(server);
    }
    return 0;
}

// Follows the last child down to the deepest level; a server without children is its own result.
uint32_t CServerKernelListMan::LastDescendant(uint32_t server) {
    for (uint32_t n = Steps(); n > 0; --n) {
        const uint32_t child = m_kernel->GetLastChildServerFromServer(server);
        if (child == 0)
            break;
        server = child;
    }
    return server;
}

uint32_t CServerKernelListMan::GetFirstServer() {
    const uint32_t top = m_kernel->GetFirstChildServerFromServer(0);
    const uint32_t local = SiblingFrom(top, true, true);
    return local != 0 ? local : SiblingFrom(top, false, true);
}

// With local L, then A with child A1 and B with child B1, the list is L, A, A1, B, B1, so the last
// entry is B1 and not B. A local server comes last only if there are no others.
uint32_t CServerKernelListMan::GetLastServer() {
    const uint32_t last = m_kernel->GetLastChildServerFromServer(0);
    const uint32_t other = SiblingFrom(last, false, false);
    return other != 0 ? LastDescendant(other) : SiblingFrom(last, true, false);
}

uint32_t CServerKernelListMan::GetNextServer(uint32_t server) {
    if (server == 0 || !m_kernel->HasServer(server))
        return 0;
    if (IsListLocal(server)) {
        const uint32_t local = SiblingFrom(m_kernel->GetNextSibServer(server), true, true);
        // The search restarts at the first top-level server because local and other servers may be
        // mixed among the siblings.
        return local != 0 ? local : SiblingFrom(m_kernel->GetFirstChildServerFromServer(0), false, true);
    }
    if (const uint32_t child = m_kernel->GetFirstChildServerFromServer(server))
        return child;
    // Without children, the next entry is the nearest following sibling of the server or of one of
    // its ancestors: from A1 the walk climbs to A and finds B.
    for (uint32_t n = Steps(); server != 0 && n > 0; --n) {
        if (const uint32_t sibling = SiblingFrom(m_kernel->GetNextSibServer(server), false, true))
            return sibling;
        server = m_kernel->GetParentServerFromServer(server);
    }
    return 0;
}

uint32_t CServerKernelListMan::GetPrevServer(uint32_t server) {
    if (server == 0 || !m_kernel->HasServer(server))
        return 0;
    if (IsListLocal(server))
        return SiblingFrom(m_kernel->GetPrevSibServer(server), true, false);
    // The entry before a server is the end of the previous sibling's subtree, so from B it is A1,
    // not A.
    if (const uint32_t sibling = SiblingFrom(m_kernel->GetPrevSibServer(server), false, false))
        return LastDescendant(sibling);
    if (const uint32_t parent = m_kernel->GetParentServerFromServer(server))
        return parent;
    // The first non-local server is preceded by the last local one, or by nothing if there is
    // none.
    return SiblingFrom(m_kernel->GetLastChildServerFromServer(0), true, false);
}
