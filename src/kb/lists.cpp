/*
 * Keeps each list as a ring entered through its last node, so both ends are one step away: Insert
 * puts a node in front, and Append is Insert followed by moving Last to it.
 */
#include "kb/lists.h"

#include "platform/dos.h"

void* ListNode::operator new(std::size_t size) { return HeapAlloc(size); }

void ListNode::operator delete(void* block, std::size_t size) { HeapRelease(block, size); }

void ListNode::Done(std::uint8_t release) {
  if (release) delete this;
}

void NodeList::Init() {
  Last = nullptr;
  Count = 0;
}

void NodeList::Done(std::uint8_t release) {
  Clear();
  (void)release;  // lists are never heap records of their own
}

void NodeList::Insert(ListNode* node) {
  if (!Last) {
    // A lone node closes the ring on itself through the assignment below.
    Last = node;
  } else {
    node->Next = Last->Next;
  }
  Last->Next = node;
  ++Count;
}

void NodeList::Append(ListNode* node) {
  Insert(node);
  Last = node;
}

// Searches from Last for the predecessor, so the first node goes in one step; a node that is not
// in the list changes nothing.
void NodeList::Remove(ListNode* node) {
  if (!Last) return;
  ListNode* p = Last;
  while (p->Next != node && p->Next != Last) p = p->Next;
  if (p->Next != node) return;
  --Count;
  p->Next = node->Next;
  if (node == Last) Last = (p == node) ? nullptr : p;
}

void DisposeNode(ListNode* node) { node->Done(255); }

void NodeList::Clear() {
  ForEach(DisposeNode);
  Last = nullptr;
  Count = 0;
}
