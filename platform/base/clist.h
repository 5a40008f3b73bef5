// CList: a doubly linked list with constant-time append at the tail and
// removal at the head, walked from the head through POSITION cursors.
#pragma once

#include <cassert>
#include <cstddef>

struct __POSITION {};
using POSITION = __POSITION*;

template <class TYPE, class ARG_TYPE = const TYPE&>
class CList {
    struct Node {
        Node* next;
        Node* prev;
        TYPE data;
    };

public:
    CList() = default;
    CList(const CList&) = delete;
    CList& operator=(const CList&) = delete;
    ~CList() { RemoveAll(); }

    int GetCount() const { return m_count; }
    int GetSize() const { return m_count; }
    bool IsEmpty() const { return m_count == 0; }

    POSITION AddTail(ARG_TYPE value) {
        Node* n = new Node{nullptr, m_tail, value};
        if (m_tail) m_tail->next = n; else m_head = n;
        m_tail = n;
        ++m_count;
        return reinterpret_cast<POSITION>(n);
    }
    POSITION AddHead(ARG_TYPE value) {
        Node* n = new Node{m_head, nullptr, value};
        if (m_head) m_head->prev = n; else m_tail = n;
        m_head = n;
        ++m_count;
        return reinterpret_cast<POSITION>(n);
    }
    TYPE RemoveHead() {
        assert(m_head);
        Node* n = m_head;
        TYPE v = n->data;
        m_head = n->next;
        if (m_head) m_head->prev = nullptr; else m_tail = nullptr;
        delete n;
        --m_count;
        return v;
    }
    TYPE RemoveTail() {
        assert(m_tail);
        Node* n = m_tail;
        TYPE v = n->data;
        m_tail = n->prev;
        if (m_tail) m_tail->next = nullptr; else m_head = nullptr;
        delete n;
        --m_count;
        return v;
    }
    void RemoveAll() {
        while (m_head) {
            Node* n = m_head->next;
            delete m_head;
            m_head = n;
        }
        m_tail = nullptr;
        m_count = 0;
    }
    TYPE& GetHead() { assert(m_head); return m_head->data; }
    TYPE& GetTail() { assert(m_tail); return m_tail->data; }
    const TYPE& GetHead() const { assert(m_head); return m_head->data; }
    const TYPE& GetTail() const { assert(m_tail); return m_tail->data; }

    POSITION GetHeadPosition() const { return reinterpret_cast<POSITION>(m_head); }
    POSITION GetTailPosition() const { return reinterpret_cast<POSITION>(m_tail); }
    // Returns the element at pos and moves pos to the next one (null after the tail).
    TYPE& GetNext(POSITION& pos) {
        Node* n = reinterpret_cast<Node*>(pos);
        pos = reinterpret_cast<POSITION>(n->next);
        return n->data;
    }
    const TYPE& GetNext(POSITION& pos) const {
        const Node* n = reinterpret_cast<const Node*>(pos);
        pos = reinterpret_cast<POSITION>(n->next);
        return n->data;
    }
    TYPE& GetAt(POSITION pos) { return reinterpret_cast<Node*>(pos)->data; }
    // The position of the index-th element from the head, or null.
    POSITION FindIndex(int index) const {
        if (index < 0 || index >= m_count) return nullptr;
        Node* n = m_head;
        while (index-- > 0) n = n->next;
        return reinterpret_cast<POSITION>(n);
    }

private:
    Node* m_head = nullptr;
    Node* m_tail = nullptr;
    int m_count = 0;
};
