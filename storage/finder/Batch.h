#pragma once

#include "storage/finder/PresetDescriptor.h"

#include <cstddef>
#include <vector>

namespace presetfinder
{
/** Receives found presets a batch at a time, on the thread that found them. */
class Callback
{
public:
    virtual ~Callback() = default;
    virtual void presetsFound (const std::vector<PresetDescriptor>& batch) = 0;
};

/** Collects descriptors and hands them on in groups, so that a receiver on another thread is
    neither called for every preset nor kept waiting for a whole search. */
class Batch
{
public:
    static constexpr std::size_t defaultCapacity = 10;

    explicit Batch (Callback& target, std::size_t capacity = defaultCapacity);

    /** Flushes what is left, so a source can never lose its last presets. */
    ~Batch();

    Batch (const Batch&) = delete;
    Batch& operator= (const Batch&) = delete;

    /** Appends a copy; delivers and empties the batch once it holds the capacity. */
    void add (const PresetDescriptor& descriptor);

    /** Delivers a non-empty batch and frees its storage. */
    void flush();

private:
    Callback& callback;
    const std::size_t capacity;
    std::vector<PresetDescriptor> presets;
};

/** Gathers every delivered batch in order; for synchronous scans and tests. */
class CollectingCallback final : public Callback
{
public:
    void presetsFound (const std::vector<PresetDescriptor>& batch) override;

    std::vector<PresetDescriptor> presets;
    std::vector<std::size_t> batchSizes;
};
} // namespace presetfinder
