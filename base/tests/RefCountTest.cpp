/*
 * Checks that TCRefPtr and CRefCount delete an object once, when its last reference goes, through
 * copies, self-assignment, reassignment and moves.
 */
#include "base/CRefCount.h"
#include "base/TCRefPtr.h"

#include <gtest/gtest.h>

namespace {
struct Counted : cpplib::CRefCount {
    explicit Counted(int* deletions) : deletions(deletions) {}
    // The count lives outside the object, so it can be read after the deletion.
    ~Counted() override { ++*deletions; }
    int* deletions;
};
} // namespace

TEST(RefCount, LastReleaseDeletesExactlyOnce)
{
    int deletions = 0;
    {
        cpplib::TCRefPtr<Counted> a(new Counted(&deletions));
        EXPECT_EQ(a->refCount(), 1u);
        cpplib::TCRefPtr<Counted> b = a;
        EXPECT_EQ(a->refCount(), 2u);
        b = nullptr;
        EXPECT_EQ(deletions, 0);
    }
    EXPECT_EQ(deletions, 1);
}

TEST(RefCount, SelfAssignmentKeepsObjectAndCount)
{
    int deletions = 0;
    cpplib::TCRefPtr<Counted> a(new Counted(&deletions));
    cpplib::TCRefPtr<Counted>& alias = a;
    // Releasing before adding a reference would drop the count from 1 to 0 and delete the object
    // being assigned.
    a = alias;
    a = a.get();
    EXPECT_EQ(a->refCount(), 1u);
    EXPECT_EQ(deletions, 0);
}

TEST(RefCount, ReassignmentReleasesOldTarget)
{
    int first = 0, second = 0;
    cpplib::TCRefPtr<Counted> p(new Counted(&first));
    p = new Counted(&second);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
    cpplib::TCRefPtr<Counted> moved = std::move(p);
    EXPECT_FALSE(p);
    EXPECT_EQ(moved->refCount(), 1u);
}
