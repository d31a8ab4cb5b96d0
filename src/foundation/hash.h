#pragma once
// CHash: a bucket hash table keyed by a 32-bit integer, holding T* values.
//
// The bucket of a key is key AND mask (the bucket count is a power of two,
// fixed at construction: there is no rehashing).  Each bucket is a doubly
// linked list of nodes in insertion order.  Insert does not look for an
// existing node with the same key: both are kept, Find answers the one
// inserted first and Delete removes that one first.  A walk goes bucket by
// bucket in increasing index, each bucket in insertion order.
//
// Release modes for Delete and Clear: kKeep leaves the value alone, kDelete
// deletes it as an object, kFree frees it with MemoryManager::Free.
#include <cassert>
#include <cstdint>
#include <type_traits>

#include "foundation/memory_manager.h"

enum HashRelease : int {
    kHashKeep = 0,
    kHashDelete = 1,
    kHashFree = 2,
};

template <typename T>
class CHashIterator;

template <typename T>
class CHash {
public:
    struct Node {
        Node* previous;
        Node* next;
        uint32_t key;
        T* value;
    };
    struct Bucket {
        Node* first;
        Node* last;
    };

    explicit CHash(uint32_t bucketCount) : m_mask(bucketCount - 1) {
        assert(bucketCount > 0 && (bucketCount & (bucketCount - 1)) == 0);
        m_buckets = static_cast<Bucket*>(MEM_ALLOC(sizeof(Bucket) * bucketCount));
    }
    ~CHash() { Destroy(); }
    CHash(const CHash&) = delete;
    CHash& operator=(const CHash&) = delete;

    void Insert(uint32_t key, T* value) {
        Bucket& bucket = m_buckets[key & m_mask];
        auto* node = static_cast<Node*>(MEM_ALLOC(sizeof(Node)));
        node->previous = bucket.last;
        node->next = nullptr;
        node->key = key;
        node->value = value;
        if (bucket.last != nullptr) {
            bucket.last->next = node;
        } else {
            bucket.first = node;
        }
        bucket.last = node;
        ++m_count;
    }

    T* Find(uint32_t key) const {
        Node* node = FindNode(key);
        return node != nullptr ? node->value : nullptr;
    }

    bool Delete(uint32_t key, int mode) {
        Node* node = FindNode(key);
        if (node == nullptr) return false;
        Bucket& bucket = m_buckets[key & m_mask];
        if (node->previous != nullptr) {
            node->previous->next = node->next;
        } else {
            bucket.first = node->next;
        }
        if (node->next != nullptr) {
            node->next->previous = node->previous;
        } else {
            bucket.last = node->previous;
        }
        ReleaseNode(node, mode);
        return true;
    }

    // Empties the table from the last bucket down to the first.
    void Clear(int mode) {
        if (m_buckets == nullptr) return;
        for (int64_t i = m_mask; i >= 0; --i) {
            Node* node = m_buckets[i].first;
            m_buckets[i].first = nullptr;
            m_buckets[i].last = nullptr;
            while (node != nullptr) {
                Node* next = node->next;
                ReleaseNode(node, mode);
                node = next;
            }
        }
    }

    // Clear with kHashDelete, then the bucket array goes.  The destructor does
    // this: a table whose values are owned elsewhere is cleared with kHashKeep
    // before it is destroyed.
    void Destroy() {
        if (m_buckets == nullptr) return;
        Clear(kHashDelete);
        MEM_FREE(m_buckets);
        m_buckets = nullptr;
    }

    int32_t Count() const { return m_count; }
    uint32_t Mask() const { return m_mask; }

private:
    friend class CHashIterator<T>;

    Node* FindNode(uint32_t key) const {
        for (Node* node = m_buckets[key & m_mask].first; node != nullptr; node = node->next) {
            if (node->key == key) return node;
        }
        return nullptr;
    }

    static void ReleaseValue(T* value, int mode) {
        if (value == nullptr) return;
        if (mode == kHashDelete) {
            if constexpr (!std::is_void_v<T>) delete value;
        } else if (mode == kHashFree) {
            MEM_FREE(value);
        }
    }

    void ReleaseNode(Node* node, int mode) {
        ReleaseValue(node->value, mode);
        MEM_FREE(node);
        --m_count;
    }

    Bucket* m_buckets = nullptr;
    uint32_t m_mask;
    int32_t m_count = 0;
};

// Walks a table: bucket by bucket in increasing index, each in insertion
// order.  Careful: deleting the current node invalidates the iterator.
template <typename T>
class CHashIterator {
public:
    explicit CHashIterator(const CHash<T>* table) : m_table(table) {}

    // Moves to the first node of the first non-empty bucket; returns its
    // value, or null (finished) for an empty table.
    T* Begin() {
        m_index = 0;
        m_node = nullptr;
        return SeekFrom(0);
    }

    // The next node of the current bucket, else the first node of the next
    // non-empty bucket; null once the walk has finished.
    T* Next() {
        if (m_index < 0 || m_node == nullptr) return Finish();
        if (m_node->next != nullptr) {
            m_node = m_node->next;
            return m_node->value;
        }
        return SeekFrom(static_cast<int64_t>(m_index) + 1);
    }

    T* Current() const { return m_node != nullptr ? m_node->value : nullptr; }
    bool Finished() const { return m_index < 0; }
    int32_t Index() const { return m_index; }

private:
    T* SeekFrom(int64_t index) {
        for (; index <= static_cast<int64_t>(m_table->m_mask); ++index) {
            auto* first = m_table->m_buckets[index].first;
            if (first != nullptr) {
                m_index = static_cast<int32_t>(index);
                m_node = first;
                return first->value;
            }
        }
        return Finish();
    }
    T* Finish() {
        m_index = -1;
        m_node = nullptr;
        return nullptr;
    }

    const CHash<T>* m_table;
    int32_t m_index = -1;  // current bucket, -1 when finished
    typename CHash<T>::Node* m_node = nullptr;
};
