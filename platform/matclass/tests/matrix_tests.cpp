/*
 * Checks that 1-based access reaches the matching Eigen element, m(2, 3) being eigen()(1, 2), and
 * that elements are 0 after construction and after a resize.
 */
#include "matclass/matrix.h"

#include <gtest/gtest.h>

TEST(MatClassMatrix, OneBasedElementsOverEigen) {
    matrix empty;
    EXPECT_EQ(empty.rows(), 0);
    EXPECT_EQ(empty.columns(), 0);
    EXPECT_TRUE(empty.isEmpty());

    matrix m(2, 3);
    EXPECT_EQ(m.rows(), 2);
    EXPECT_EQ(m.columns(), 3);
    EXPECT_EQ(m(2, 3), 0.0);
    m(1, 1) = 4;
    m(2, 3) = -1.25;
    EXPECT_EQ(m.eigen()(0, 0), 4.0);
    EXPECT_EQ(m.eigen()(1, 2), -1.25);
    const matrix& c = m;
    EXPECT_EQ(c(2, 3), -1.25);

    m.resize(1, 1);
    EXPECT_EQ(m(1, 1), 0.0);
}
