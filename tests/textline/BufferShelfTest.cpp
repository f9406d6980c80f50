// The shelf of large buffers: a taker gets the smallest kept buffer that fits,
// emptied, with its memory; shared buffers are not kept; a full shelf keeps the
// largest; emptying all shelves frees every kind. The buffer kinds here are the test's own, so no other code shares
// their shelves.
#include <gtest/gtest.h>

#include "engine/textline/BufferShelf.h"

namespace {

using Doubles = std::vector<double>;
using DoubleShelf = BufferShelf::Shelf<Doubles>;

Doubles sized(size_t count)
{
    Doubles v(count, 1.0);
    v.shrink_to_fit();
    return v;
}

TEST(BufferShelf, TakesTheSmallestThatFits)
{
    for (size_t count : {100, 1000, 10000}) {
        Doubles v = sized(count);
        DoubleShelf::Give(v);
        EXPECT_EQ(0u, v.capacity());
    }
    Doubles taken = DoubleShelf::Take(500 * sizeof(double));
    EXPECT_EQ(1000u, taken.capacity());
    EXPECT_TRUE(taken.empty());
    EXPECT_EQ(0u, DoubleShelf::Take(20000 * sizeof(double)).capacity());  // none fits

    // TakeShelved keeps a buffer's own room, and makes room beyond the need.
    Doubles own = sized(50);
    const double* data = own.data();
    BufferShelf::TakeShelved(own, 50 * sizeof(double));
    EXPECT_EQ(data, own.data());
    Doubles none;
    BufferShelf::TakeShelved(none, 80000 * sizeof(double));
    EXPECT_GE(none.capacity(), 80000u + 10000u);

    // Empty the shelf for the next case.
    while (DoubleShelf::Take(0).capacity() > 0) {
    }
}

TEST(BufferShelf, SharedBuffersAreNotKeptAndAFullShelfKeepsTheLargest)
{
    QByteArray shared(1 << 16, 'x');
    const QByteArray other = shared;
    BufferShelf::GiveBack(shared);
    EXPECT_TRUE(shared.isEmpty());
    EXPECT_EQ(1 << 16, other.size());  // the other owner's bytes are untouched

    for (size_t count = 1; count <= BufferShelf::kKept + 3; ++count) {
        Doubles v = sized(count * 10);
        DoubleShelf::Give(v);
    }
    std::vector<size_t> kept;
    for (Doubles v; (v = DoubleShelf::Take(0)).capacity() > 0;)
        kept.push_back(v.capacity());
    ASSERT_EQ(BufferShelf::kKept, kept.size());
    EXPECT_EQ(40u, *std::min_element(kept.begin(), kept.end()));
    EXPECT_EQ((BufferShelf::kKept + 3) * 10, *std::max_element(kept.begin(), kept.end()));
}

TEST(BufferShelf, EmptyAllFreesEveryKind)
{
    using Ints = std::vector<int>;
    Doubles doubles = sized(1000);
    Ints ints(1000, 1);
    DoubleShelf::Give(doubles);
    BufferShelf::GiveBack(ints);
    BufferShelf::EmptyAll();
    EXPECT_EQ(0u, DoubleShelf::Take(0).capacity());
    EXPECT_EQ(0u, BufferShelf::Shelf<Ints>::Take(0).capacity());

    // The shelves work on as before.
    doubles = sized(10);
    DoubleShelf::Give(doubles);
    EXPECT_EQ(10u, DoubleShelf::Take(0).capacity());
}

}  // namespace
