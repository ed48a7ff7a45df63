/*
 * Checks the link helpers on plain strings. LinkWordAt finds the word under a character position.
 * LinkToolTip and LinkTarget give the tool tip and the target for opening: web addresses as they
 * are, mail addresses with mailto: added, and nothing for other words. TypedLinkRange finds the
 * range of a link-like word that a blank has just ended.
 */
#include "chat/ChatLinks.h"
#include "chat/tests/QtPrint.h"

#include <gtest/gtest.h>

using namespace kova::ChatLinks;

TEST(ChatLinks, WordUnderThePointer)
{
    const QString text = "see www.kova.net for [cheats@kova.net] now";
    EXPECT_EQ(LinkWordAt(text, 6), "www.kova.net");
    EXPECT_EQ(LinkWordAt(text, 4), "www.kova.net");
    EXPECT_EQ(LinkWordAt(text, 3), ""); // a blank
    EXPECT_EQ(LinkWordAt(text, 25), "cheats@kova.net");
    EXPECT_EQ(LinkWordAt(text, 0), "see");
    EXPECT_EQ(LinkWordAt(text, text.size()), ""); // beyond the line's end
    EXPECT_EQ(LinkWordAt("a\nhttp://x.y", 3), "http://x.y");
    EXPECT_EQ(LinkWordAt("", 0), "");
}

TEST(ChatLinks, ToolTipsAndTargets)
{
    EXPECT_EQ(LinkToolTip("www.kova.net"), "Click here to navigate at www.kova.net");
    EXPECT_EQ(LinkToolTip("http://kova.net/a"), "Click here to navigate at http://kova.net/a");
    EXPECT_EQ(LinkToolTip("mailto:me@kova.net"), "Click here to send mail to me@kova.net");
    EXPECT_EQ(LinkToolTip("me@kova.net"), "Click here to send mail to me@kova.net");
    EXPECT_EQ(LinkToolTip("plain"), "");
    EXPECT_EQ(LinkToolTip(""), "");

    EXPECT_EQ(LinkTarget("mailto:me@kova.net"), "mailto:me@kova.net");
    EXPECT_EQ(LinkTarget("www.kova.net"), "www.kova.net");
    EXPECT_EQ(LinkTarget("me@kova.net"), "mailto:me@kova.net");
    EXPECT_EQ(LinkTarget("plain"), "");
}

TEST(ChatLinks, TypedWord)
{
    // "go www.x.org " with the caret after the blank just typed.
    const auto r = TypedLinkRange("go www.x.org ", 13);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->first, 3);
    EXPECT_EQ(r->second, 12);
    EXPECT_FALSE(TypedLinkRange("go word ", 8).has_value());
    EXPECT_TRUE(TypedLinkRange("a@b ", 4).has_value());
    EXPECT_FALSE(TypedLinkRange(" ", 1).has_value());
    EXPECT_FALSE(TypedLinkRange("", 0).has_value());
}
