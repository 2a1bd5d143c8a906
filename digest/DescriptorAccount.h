#pragma once

#include <atomic>
#include <shared_mutex>

// The descriptors that the batch passes sharing this account hold (their lanes' files and their
// folders), and a count that moves on, before the other drops, whenever one of them is closed.
// Every open of a pass holds opening shared; a pass that runs short of descriptors holds it alone
// while it tries once more, so that no open elsewhere holds a descriptor it has not counted yet.
// It then waits while another pass holds some, since they come free when its files end, and
// tries again when one came free meanwhile. Passes that may run at the same time share one
// account: the process's, unless a caller gives them one of their own.
class DescriptorAccount
{
public:
    DescriptorAccount() = default;
    DescriptorAccount(const DescriptorAccount &) = delete;
    DescriptorAccount &operator=(const DescriptorAccount &) = delete;

    // The account of every pass that is given none.
    static DescriptorAccount &process();

    // Held shared around every open, alone around the last try of a pass short of descriptors.
    std::shared_mutex &opening() { return m_opening; }

    // Descriptors come (count > 0) or go without a close; closing one is released().
    void add(int count) { m_held += count; }
    // One descriptor closed: the count of releases moves on before the held count drops.
    void released()
    {
        ++m_releases;
        --m_held;
    }
    void releasedWithout() { ++m_releases; } // a release that changes no count held

    unsigned releases() const { return m_releases.load(); }
    // No pass holds a descriptor and none was closed since releases() gave releasesBefore: a
    // shortage now is not one of ours. Reads the held count first, as released() writes last.
    bool noneHeldSince(unsigned releasesBefore) const
    {
        return m_held.load() == 0 && m_releases.load() == releasesBefore;
    }

private:
    std::atomic<int> m_held{0};
    std::atomic<unsigned> m_releases{0};
    std::shared_mutex m_opening;
};
