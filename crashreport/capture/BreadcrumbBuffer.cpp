/*
 * Allocates, frees and writes out the nodes of one linked list of JSON texts. The crash-time walk
 * follows the next pointers from the head until null, with a flag raised around it; an empty list
 * gives an empty array.
 */
#include "crashreport/capture/BreadcrumbBuffer.h"

#include "crashreport/capture/ReportWriter.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace nightjar {

BreadcrumbNode* newBreadcrumbNode(const char* json, size_t length)
{
    // With 8-byte pointers, a 5-byte text takes 8 + 5 + 1 = 14 bytes, the last for the NUL.
    void* memory = malloc(offsetof(BreadcrumbNode, json) + length + 1);
    if (!memory)
        return nullptr;
    auto* node = new (memory) BreadcrumbNode;
    node->next.store(nullptr);
    memcpy(node->json, json, length);
    node->json[length] = '\0';
    return node;
}

void freeBreadcrumbNode(BreadcrumbNode* node)
{
    if (!node)
        return;
    node->~BreadcrumbNode();
    free(node);
}

std::atomic<BreadcrumbNode*>& breadcrumbHead()
{
    static std::atomic<BreadcrumbNode*> head = nullptr;
    return head;
}

std::atomic<bool>& breadcrumbCrashWriting()
{
    static std::atomic<bool> writing = false;
    return writing;
}

void writeBreadcrumbs(const ReportWriter* writer)
{
    breadcrumbCrashWriting().exchange(true);
    writer->beginArray(writer, "breadcrumbs");
    for (BreadcrumbNode* node = breadcrumbHead().load(); node; node = node->next.load())
        writer->addJSONElement(writer, nullptr, node->json);
    writer->endContainer(writer);
    breadcrumbCrashWriting().exchange(false);
}

} // namespace nightjar
