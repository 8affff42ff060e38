// Paging by 20: the last window stays full, page numbers stay within range, and a stale offset is clamped.
#include "overview/overviewpaging.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using tolvane::overview::OverviewPaging;
using tolvane::overview::PagingBook;

namespace {

// Checks the paging windows that a PagingBook keeps per key, each showing up to 20 items. A
// window's offset stays in the book between calls, and asking again with a new item count pulls it
// back into range.
TEST(Paging, TwentyItemsAreOnePage)
{
    PagingBook book;
    const OverviewPaging &w = book.window(u"buildings"_s, 20);
    EXPECT_EQ(w.pages(), 1);
    EXPECT_FALSE(w.hasNext());
    EXPECT_FALSE(w.hasPrevious());
    EXPECT_EQ(w.end(), 20);
}

TEST(Paging, TwentyOneItemsStepByOne)
{
    PagingBook book;
    OverviewPaging &w = book.window(u"buildings"_s, 21);
    EXPECT_EQ(w.pages(), 2);
    EXPECT_EQ(w.currentPage(), 1);
    EXPECT_EQ(w.nextCount(), 1);
    w.next();
    EXPECT_EQ(w.offset, 1) << "items 2 to 21";
    EXPECT_EQ(w.currentPage(), 2);
    EXPECT_FALSE(w.hasNext());
    w.previous();
    EXPECT_EQ(w.offset, 0);
}

TEST(Paging, FortyFiveItemsKeepTheLastWindowFull)
{
    PagingBook book;
    OverviewPaging &w = book.window(u"animals_farm"_s, 45);
    struct Step {
        bool next;
        qsizetype offset;
        qsizetype page;
    };
    // From 0 the steps reach 20, then 40 is cut to 45 - 20 = 25, where a further step stays. Going
    // back gives 5, which still counts as page 2, and then 0 instead of -15.
    const Step steps[] = {{true, 20, 2}, {true, 25, 3}, {true, 25, 3}, {false, 5, 2}, {false, 0, 1}, {false, 0, 1}};
    for (const Step &s : steps) {
        s.next ? w.next() : w.previous();
        EXPECT_EQ(w.offset, s.offset);
        EXPECT_EQ(w.currentPage(), s.page) << "offset " << w.offset;
        EXPECT_LE(w.currentPage(), w.pages());
        EXPECT_EQ(w.end() - w.offset, 20);
    }
}

TEST(Paging, AGroupThatShrankKeepsAValidWindow)
{
    PagingBook book;
    // The offset must survive a second lookup by the same key: two separate calls add up to 25.
    // With 22 items the limit is 22 - 20 = 2; with 7 it is 0.
    book.window(u"coops_farm"_s, 45).next();
    book.window(u"coops_farm"_s, 45).next();
    ASSERT_EQ(book.find(u"coops_farm"_s)->offset, 25);
    EXPECT_EQ(book.window(u"coops_farm"_s, 22).offset, 2) << "the last full window of 22";
    EXPECT_EQ(book.window(u"coops_farm"_s, 7).offset, 0);
    EXPECT_EQ(book.window(u"coops_farm"_s, 0).end(), 0);
    EXPECT_EQ(book.window(u"coops_farm"_s, 0).currentPage(), 1);
}

} // namespace
