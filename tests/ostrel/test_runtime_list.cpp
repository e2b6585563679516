/* The linked list of borrowed pointers. */
#include <gtest/gtest.h>

#include <vector>

#include <ostrel/ostrel.h>

#include "log_capture.h"

namespace {

/* Frees what a test left in its list and checks that every element the
 * tracked allocation made came back. */
class ListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        allocs_ = g_alloc_counter;
        frees_ = g_free_counter;
    }
    void TearDown() override
    {
        // An allocation failure injected by a test is switched off before cleanup; -1 is the value
        // the tests use for no injected failure.
        g_alloc_error = -1;
        while (list_ != nullptr) {
            // The next pointer is read before vo_list_destroy so the walk never touches an element
            // after destroying it.
            vo_list* const next = list_->next;
            vo_list_destroy(list_);
            list_ = next;
        }
        // Equal deltas mean every element made during the test was freed: three appends that each
        // create an element need three frees here.
        EXPECT_EQ(g_alloc_counter - allocs_, g_free_counter - frees_) << "list elements leaked";
    }
    std::vector<int*> contents() const
    {
        std::vector<int*> out;
        // Reads the elements by index through vo_list_data_at, so comparing with an expected
        // vector checks order as well as membership.
        for (unsigned i = 0; i < vo_list_length(list_); ++i)
            out.push_back(static_cast<int*>(vo_list_data_at(list_, i)));
        return out;
    }

    vo_list* list_ = nullptr;
    // The tests store and compare only the addresses of these ints.
    int a_ = 1, b_ = 2, c_ = 3, d_ = 4;

private:
    int allocs_ = 0;
    int frees_ = 0;
};

} // namespace

TEST_F(ListTest, AppendAndPrependKeepTheirOrder)
{
    EXPECT_EQ(vo_list_length(list_), 0u);
    // A null list is the empty list: its length is 0 and any index gives nullptr.
    EXPECT_EQ(vo_list_data_at(list_, 0), nullptr);
    ASSERT_EQ(vo_list_append(&list_, &b_), OSTREL_OK);
    ASSERT_EQ(vo_list_append(&list_, &c_), OSTREL_OK);
    // Prepend puts a_ before the b_, c_ that the appends built, giving a_, b_, c_.
    ASSERT_EQ(vo_list_prepend(&list_, &a_), OSTREL_OK);
    EXPECT_EQ(contents(), (std::vector<int*>{&a_, &b_, &c_}));
    EXPECT_EQ(vo_list_length(list_), 3u);
    EXPECT_EQ(vo_list_data_at(list_, 2), &c_);
    // An index at or past the length gives nullptr rather than an error.
    EXPECT_EQ(vo_list_data_at(list_, 3), nullptr);
    EXPECT_EQ(vo_list_data_at(list_, 1000), nullptr);
    /* Null data is an element like any other. */
    ASSERT_EQ(vo_list_append(&list_, nullptr), OSTREL_OK);
    EXPECT_EQ(vo_list_length(list_), 4u);
    EXPECT_EQ(vo_list_contains(list_, nullptr), 1);
}

TEST_F(ListTest, ContainsAndRemoveMatchThePointerNotTheValue)
{
    // Same value as a_ at another address, so it must not be found.
    int twinOfA = 1;
    for (int* data : {&a_, &b_, &a_, &c_})
        ASSERT_EQ(vo_list_append(&list_, data), OSTREL_OK);
    EXPECT_EQ(vo_list_contains(list_, &a_), 1);
    EXPECT_EQ(vo_list_contains(list_, &twinOfA), 0);
    EXPECT_EQ(vo_list_contains(nullptr, &a_), 0);

    struct Step {
        int* data;
        int removed;
        std::vector<int*> left;
    };
    /* Only the first match goes; the head, the middle and the tail unlink. */
    Step const steps[] = {
        {&a_, 1, {&b_, &a_, &c_}},
        {&d_, 0, {&b_, &a_, &c_}},
        {&a_, 1, {&b_, &c_}},
        {&c_, 1, {&b_}},
        {&b_, 1, {}},
        {&b_, 0, {}},
    };
    for (Step const& s : steps) {
        EXPECT_EQ(vo_list_remove(&list_, s.data), s.removed) << *s.data;
        EXPECT_EQ(contents(), s.left) << *s.data;
    }
    // Removing the last element leaves the head pointer null, which is why remove takes the list
    // by address.
    EXPECT_EQ(list_, nullptr);
    EXPECT_EQ(vo_list_remove(nullptr, &a_), 0);
}

TEST_F(ListTest, RefusalsAndAllocationFailure)
{
    EXPECT_EQ(vo_list_append(nullptr, &a_), OSTREL_ERR_ARGUMENT);
    EXPECT_EQ(vo_list_prepend(nullptr, &a_), OSTREL_ERR_ARGUMENT);
    ASSERT_EQ(vo_list_append(&list_, &a_), OSTREL_OK);

    LogCapture log;
    // Setting the failure mark to the current counter makes the allocations that follow fail until
    // it is reset to -1.
    g_alloc_error = g_alloc_counter;
    EXPECT_EQ(vo_list_append(&list_, &b_), OSTREL_ERR_NO_MEMORY);
    EXPECT_EQ(vo_list_prepend(&list_, &b_), OSTREL_ERR_NO_MEMORY);
    g_alloc_error = -1;
    // Neither failed call changed the list.
    EXPECT_EQ(contents(), (std::vector<int*>{&a_}));
    int errors = 0;
    for (auto const& m : log.all())
        if (m.level == VO_LOG_COMMON_ERROR) {
            EXPECT_EQ(m.tag, "VO_LIST[XOS]");
            EXPECT_EQ(m.text, "could not create new list element");
            ++errors;
        }
    // One error message for each failed call.
    EXPECT_EQ(errors, 2);
}

TEST_F(ListTest, CreatedElementsAreZeroed)
{
    vo_list* const element = vo_list_create();
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->data, nullptr);
    EXPECT_EQ(element->next, nullptr);
    vo_list_destroy(element);
    // Destroying a null element is accepted.
    vo_list_destroy(nullptr);
}
