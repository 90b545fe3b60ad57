#include "PluginProcessor.h"

#include <gtest/gtest.h>

TEST (ValueTexts, placeholder) { EXPECT_EQ (zuvok::text::inputText (-40.0f), "OFF"); }
