#include <gtest/gtest.h>
#include "frame/tableau.hpp"
using namespace QEL_Vimbo10;
TEST(Tableau, Vide) { Tableau<float> t; EXPECT_FALSE(t.EstDimensionné()); }
