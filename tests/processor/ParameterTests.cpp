#include "VelnProcessor.h"
#include <gtest/gtest.h>
TEST (Parameters, Placeholder) { VelnProcessor p; EXPECT_EQ (p.getParameters().size(), 17); }
