// Lists of records: circular, singly linked, kept by their last node.
#pragma once

#include <cstddef>
#include <cstdint>

// The base of every record that can stand in a list. Records live on the program heap:
// `new` takes their memory there and Done(255) gives it back.
class ListNode {
 public:
  ListNode* Next = nullptr;

  // Finalises the record; a non-zero Release also gives back its memory.
  virtual void Done(std::uint8_t release);

  static void* operator new(std::size_t size);
  static void operator delete(void* block, std::size_t size);

 protected:
  ListNode() = default;
  virtual ~ListNode() = default;
};

class NodeList {
 public:
  ListNode* Last = nullptr;
  std::int32_t Count = 0;

  void Init();
  virtual void Done(std::uint8_t release);
  void Insert(ListNode* node);
  void Append(ListNode* node);
  void Remove(ListNode* node);
  void Clear();
  bool IsEmpty() const { return Last == nullptr; }
  ListNode* First() const { return Last ? Last->Next : nullptr; }
  ListNode* Next(ListNode* node) const { return node == Last ? nullptr : node->Next; }

  // Calls Action for every node, first to last; the next node is fetched before the call,
  // so Action may destroy or remove the node it is given.
  template <typename Action>
  void ForEach(Action action) const {
    ListNode* node = First();
    while (node) {
      ListNode* following = Next(node);
      action(node);
      node = following;
    }
  }

  virtual ~NodeList() = default;
};

// Clear's action: destroys a node through its own class's Done.
void DisposeNode(ListNode* node);
