#pragma once

// A fixed-capacity ring of samples, oldest first. A chart series keeps its points here, so a
// scrolling plot drops its oldest point in constant time and never reallocates.

#include <cassert>
#include <cstddef>
#include <vector>

namespace velmora::charts {

template <class T> class SampleRing {
public:
    // capacity 0 is taken as 1: a ring always holds its newest sample.
    explicit SampleRing(std::size_t capacity) : slots_(capacity == 0 ? 1 : capacity) {}

    std::size_t Capacity() const { return slots_.size(); }
    std::size_t Size() const { return size_; }
    bool Empty() const { return size_ == 0; }

    // Appends a sample; a full ring drops its oldest one first. True when one was dropped.
    bool Push(const T& sample) {
        const bool full = size_ == slots_.size();
        if (full) {
            head_ = Next(head_);
            --size_;
        }
        slots_[Slot(size_)] = sample;
        ++size_;
        return full;
    }

    // Removes sample index (0 = oldest); later samples move down one place. False when there is
    // no such sample.
    bool Erase(std::size_t index) {
        if (index >= size_) {
            return false;
        }
        if (index == 0) {
            head_ = Next(head_);
        } else {
            for (std::size_t i = index; i + 1 < size_; ++i) {
                slots_[Slot(i)] = slots_[Slot(i + 1)];
            }
        }
        --size_;
        return true;
    }

    void Clear() {
        head_ = 0;
        size_ = 0;
    }

    // index 0 is the oldest sample; index must be below Size().
    const T& operator[](std::size_t index) const {
        assert(index < size_);
        return slots_[Slot(index)];
    }
    const T& Back() const { return (*this)[size_ - 1]; }

private:
    std::size_t Slot(std::size_t index) const { return (head_ + index) % slots_.size(); }
    std::size_t Next(std::size_t slot) const { return (slot + 1) % slots_.size(); }

    std::vector<T> slots_;
    std::size_t head_ = 0;
    std::size_t size_ = 0;
};

} // namespace velmora::charts
