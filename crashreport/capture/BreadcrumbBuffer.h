#pragma once

#include <atomic>
#include <cstddef>

namespace nightjar {

struct ReportWriter;

// One breadcrumb's JSON text in the process-wide list the crash-time writer reads: one
// allocation, the next pointer first. A node's next pointer is set before the node becomes
// reachable; nodes leave only from the head.
struct BreadcrumbNode {
    std::atomic<BreadcrumbNode*> next;
    char json[1]; // NUL-terminated, allocated to its length
};

// A node holding a copy of the text; nullptr when the allocation fails. Free with freeBreadcrumbNode.
BreadcrumbNode* newBreadcrumbNode(const char* json, size_t length);
void freeBreadcrumbNode(BreadcrumbNode* node);

// The oldest node, replaced only by exchange.
std::atomic<BreadcrumbNode*>& breadcrumbHead();
// Set while the crash-time writer walks the list: a node leaving the head waits before it is freed.
std::atomic<bool>& breadcrumbCrashWriting();

// Writes the array "breadcrumbs" of every node's text, oldest first. No lock, no allocation.
void writeBreadcrumbs(const ReportWriter* writer);

} // namespace nightjar
