/*
 * Reads INI text from bytes and writes it back. Section and key lookups ignore case, and only the
 * first occurrence of a section or key counts. Lines before any section and lines without a name
 * or '=' are skipped. setValue rewrites a line in place or appends keys and sections, keeps the
 * file's line ending, and ends the last line.
 */
#include "core/util/IniFile.h"

#include <gtest/gtest.h>

using namespace tessaro;

TEST(IniFile, FirstSectionAndFirstKeyCount)
{
    // "Late" and "Key=third" sit in a second spelling of the Main section, which is ignored.
    // "Orphan" comes before any section and cannot be reached, even with an empty section name.
    const IniFile ini = IniFile::fromBytes("Orphan=1\n"
                                           "[Main]\n"
                                           "Key=first\n"
                                           "key=second\n"
                                           "no equals sign here\n"
                                           "=no name\n"
                                           "  Indented  =  spaced value  \n"
                                           "[Other]\n"
                                           "X=1\n"
                                           "[MAIN]\n"
                                           "Key=third\n"
                                           "Late=1");
    EXPECT_EQ(ini.value(u"Main", u"KEY"), "first");
    // Spaces around both the key and the value are trimmed.
    EXPECT_EQ(ini.value(u"Main", u"Indented"), "spaced value");
    EXPECT_FALSE(ini.value(u"Main", u"Late"));
    EXPECT_FALSE(ini.value(u"", u"Orphan"));
    // keys() keeps the original case and order of first occurrences; the later "key" is dropped as
    // a duplicate.
    EXPECT_EQ(ini.keys(u"main"), QStringList({"Key", "Indented"}));
    EXPECT_EQ(ini.sections(), QStringList({"Main", "Other"}));
}

TEST(IniFile, SetValueKeepsLayoutAndEndsTheLastLine)
{
    // CRLF endings, with the last line unterminated.
    IniFile ini = IniFile::fromBytes("[A]\r\nK =  old value\r\n[B]\r\nX=1");
    EXPECT_TRUE(ini.setValue("A", "k", "new"));
    EXPECT_TRUE(ini.setValue("B", "Y", "2"));
    EXPECT_TRUE(ini.setValue("C", "Z", "3"));
    // The spacing before '=' on the rewritten line survives. New lines use CRLF, and the final
    // line gains an ending.
    EXPECT_EQ(ini.toBytes(), "[A]\r\nK =  new\r\n[B]\r\nX=1\r\nY=2\r\n[C]\r\nZ=3\r\n");
    // A value containing CR, or a key with a leading space, is refused.
    EXPECT_FALSE(ini.setValue("A", "K", "a\rb"));
    EXPECT_FALSE(ini.setValue("A", " K", "v"));
}
