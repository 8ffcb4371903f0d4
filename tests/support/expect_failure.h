// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "base/failure.h"

// Checks that a statement throws the program's Failure with exactly the expected text.
#define EXPECT_FAILURE(statement, expected)                        \
    do {                                                           \
        try {                                                      \
            statement;                                             \
            ADD_FAILURE() << "no failure from " #statement;        \
        } catch (const ::mirva::base::Failure& failure__) {        \
            EXPECT_EQ(failure__.message(), std::string(expected)); \
        }                                                          \
    } while (false)

// Checks that a statement throws the program's Failure with the expected text and the expected
// internal reason, which tells apart the checks behind one message.
#define EXPECT_FAILURE_REASON(statement, expected, expected_reason)      \
    do {                                                                 \
        try {                                                            \
            statement;                                                   \
            ADD_FAILURE() << "no failure from " #statement;              \
        } catch (const ::mirva::base::Failure& failure__) {              \
            EXPECT_EQ(failure__.message(), std::string(expected));       \
            EXPECT_EQ(failure__.reason(), std::string(expected_reason)); \
        }                                                                \
    } while (false)
