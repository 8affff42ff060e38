// Type names choose the animal's picture and accent by exact lower-case names.
#include "overview/animallook.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using tolvane::overview::animalLook;
using tolvane::overview::AnimalLook;

namespace {

// Runs a table of type names through the look-up and compares picture and accent together; case
// does not matter, but a trailing space is not trimmed and gives the fallback.
TEST(AnimalLook, ExactNamesPickPictureAndAccent)
{
    const struct {
        QString name;
        // The fallback shares the chicken's picture, so only the accent tells them apart: 0xFF9800
        // for a chicken, 0x009688 for an unlisted name.
        AnimalLook look;
    } cases[] = {
        {u"Dairy Cow"_s, {u"dairycow"_s, 0x009688}}, {u"Cow"_s, {u"beefcow"_s, 0x795548}},
        {u"chicken"_s, {u"chicken"_s, 0xFF9800}},    {u"Pig"_s, {u"domesticpig"_s, 0xE91E63}},
        {u"Merino"_s, {u"merinosheep"_s, 0x009688}}, {u"Goat"_s, {u"nubiangoat"_s, 0x9E9E9E}},
        {u"Fish"_s, {u"tilapiafish"_s, 0x2196F3}},   {u"Ziege"_s, {u"chicken"_s, 0x009688}},
        {u"Unknown"_s, {u"chicken"_s, 0x009688}},    {u"dairy cow "_s, {u"chicken"_s, 0x009688}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(animalLook(c.name), c.look) << c.name.toStdString();
}

} // namespace
