/*
 * Pins down the storage rules of the wide string and its narrow twin: when text sits in the inline
 * buffer, when it moves to a heap block and how large that block is. On top of that it checks the
 * editing, comparing and UTF-8 calls, with stress on sources that lie inside the string being
 * changed and on strings whose memory was zeroed instead of constructed. Text is mostly compared
 * through U8, so a failure prints readably.
 */
#include "Generic/CKWString.h"
#include "Generic/CKString.h"
#include "TestText.h"

#include <cstring>
#include <gtest/gtest.h>
#include <new>
#include <string>
#include <utility>

namespace {

std::u16string Repeat(char16_t c, int n) {
    return std::u16string(static_cast<std::size_t>(n), c);
}

// A string as an owner leaves it after zero-filling its memory.
struct ZeroFilled {
    alignas(CKWString) unsigned char storage[sizeof(CKWString)];
    CKWString& s;
    // No constructor runs for s: the zero bytes are the state under test, with a null data
    // pointer, length 0 and capacity 0.
    ZeroFilled() : s(*reinterpret_cast<CKWString*>(storage)) {
        std::memset(storage, 0, sizeof storage);
    }
    // The storage is raw bytes, so the destructor has to be called by hand to free any block the
    // test made the string allocate.
    ~ZeroFilled() { s.~CKWString(); }
};

} // namespace

TEST(CKWStringTest, EmptyStringUsesInlineBuffer) {
    CKWString s;
    EXPECT_EQ(s.GetLength(), 0);
    // Capacity counts the terminator, so 19 characters are the most that fit inline.
    EXPECT_EQ(s.GetCapacity(), 20);
    EXPECT_TRUE(s.IsInline());
    EXPECT_EQ(s.GetData()[0], 0);
}

TEST(CKWStringTest, CapacityStepsByLength) {
    struct Case {
        int length;
        int capacity;
        bool isInline;
    };
    // Length plus terminator decides the capacity: 19 needs 20 units and stays inline, 20 needs 21
    // and gets a block of 32, 32 needs 33 and gets 64. Blocks grow in steps of 32, not by
    // doubling, hence 96 for 64 characters.
    const Case cases[] = {{0, 20, true},   {19, 20, true},  {20, 32, false}, {31, 32, false},
                          {32, 64, false}, {63, 64, false}, {64, 96, false}};
    for (const Case& c : cases) {
        CKWString s;
        std::u16string text = Repeat(u'x', c.length);
        s = text.c_str();
        EXPECT_EQ(s.GetLength(), c.length) << c.length;
        EXPECT_EQ(s.GetCapacity(), c.capacity) << c.length;
        EXPECT_EQ(s.IsInline(), c.isInline) << c.length;
        EXPECT_EQ(std::u16string(s.c_str()), text);
    }
}

TEST(CKWStringTest, RoundCapacity) {
    // The argument is a number of units with the terminator already counted, so 32 stays 32 and 33
    // goes to 64. The inline size of 20 plays no part here: even 1 gives 32.
    const int cases[][2] = {{1, 32},  {21, 32}, {32, 32},    {33, 64},
                            {64, 64}, {65, 96}, {1024, 1024}};
    for (const auto& c : cases) {
        EXPECT_EQ(CKWString::RoundCapacity(c[0]), c[1]) << c[0];
    }
}

TEST(CKWStringTest, HeapBlockIsKeptUntilRelease) {
    CKWString s;
    s = Repeat(u'a', 40).c_str();
    // The 40 characters took a block of 64, and shorter text is written into that block instead of
    // going back inline.
    s = u"abc";
    EXPECT_EQ(s.GetCapacity(), 64);
    EXPECT_FALSE(s.IsInline());
    EXPECT_EQ(U8(s), "abc");
    s.Release();
    EXPECT_EQ(s.GetCapacity(), 20);
    EXPECT_TRUE(s.IsInline());
    EXPECT_EQ(s.GetLength(), 0);
    s = u"short";
    s.Release(); // an inline string is left alone
    EXPECT_EQ(U8(s), "short");
}

TEST(CKWStringTest, ReserveKeepsOrDropsText) {
    CKWString s(u"hello");
    s.Reserve(50, true);
    EXPECT_EQ(s.GetCapacity(), 64);
    EXPECT_EQ(U8(s), "hello");
    // Without the keep flag the text is dropped even though the string only grows.
    s.Reserve(100, false);
    EXPECT_EQ(s.GetCapacity(), 128);
    EXPECT_EQ(s.GetLength(), 0);
    EXPECT_EQ(U8(s), "");
}

TEST(CKWStringTest, AssignFromOwnText) {
    CKWString s(u"abcdef");
    s.Assign(s.GetData());
    EXPECT_EQ(U8(s), "abcdef");
    // Source and destination overlap here: the tail moves down two places within the same buffer,
    // so the text must not be cleared or overwritten before it is read.
    s.Assign(s.GetData() + 2);
    EXPECT_EQ(U8(s), "cdef");
    EXPECT_EQ(s.GetLength(), 4);
    // This points at the terminator, which makes the source an empty string inside our own buffer.
    s.Assign(s.GetData() + s.GetLength());
    EXPECT_EQ(U8(s), "");

    CKWString h(Repeat(u'z', 40).c_str());
    h.Append(u"tail");
    // The first 40 units are the z characters, so the source starts at the appended tail, this
    // time in a heap block.
    h.Assign(h.GetData() + 40);
    EXPECT_EQ(U8(h), "tail");

    CKWString c(u"copy");
    CKWString& alias = c;
    c = alias;
    EXPECT_EQ(U8(c), "copy");
}

TEST(CKWStringTest, ZeroFilledStringIsUsable) {
    {
        ZeroFilled z;
        EXPECT_EQ(z.s.GetData(), nullptr);
        // c_str still gives a readable empty string where GetData gives null, so readers of such a
        // string should go through c_str.
        EXPECT_EQ(std::u16string(z.s.c_str()), u"");
        EXPECT_EQ(std::as_const(z.s)[0], 0);
        EXPECT_EQ(z.s.GetLength(), 0);
        EXPECT_TRUE(z.s == u"");
        // There is no block to free, and Release does not switch the string to its inline buffer
        // either.
        z.s.Release();
        EXPECT_EQ(z.s.GetData(), nullptr);
        // Even assigning nothing needs room for a terminator. With capacity 0 the string does not
        // count as inline, so it gets a heap block of the smallest size, 32.
        z.s.Assign(nullptr);
        EXPECT_EQ(z.s.GetCapacity(), 32);
        EXPECT_FALSE(z.s.IsInline());
        EXPECT_EQ(z.s.GetLength(), 0);
        EXPECT_EQ(z.s.GetData()[0], 0);
    }
    {
        ZeroFilled z;
        z.s = u"abc";
        EXPECT_EQ(z.s.GetCapacity(), 32);
        EXPECT_EQ(U8(z.s), "abc");
    }
    {
        ZeroFilled z;
        // Taking zero characters allocates as well, for the same terminator.
        z.s.AssignLeft(CKWString(u"xyz"), 0);
        EXPECT_EQ(z.s.GetCapacity(), 32);
        EXPECT_EQ(U8(z.s), "");
    }
    {
        ZeroFilled z;
        z.s.Append(u'q');
        EXPECT_EQ(U8(z.s), "q");
    }
    {
        ZeroFilled z;
        EXPECT_EQ(z.s.Format(u"%d", 7), 1);
        EXPECT_EQ(U8(z.s), "7");
    }
    {
        ZeroFilled z;
        EXPECT_EQ(U8(z.s.Mid(0, 3)), "");
        // A string built from a zero-filled one starts out in the normal inline state and does not
        // inherit the zeroed one.
        CKWString copy(z.s);
        EXPECT_TRUE(copy.IsInline());
        CKWString moved(std::move(z.s));
        EXPECT_TRUE(moved.IsInline());
        EXPECT_EQ(U8(u"a" + z.s), "a");
        EXPECT_EQ(z.s.ToUtf8(), "");
    }
}

TEST(CKWStringTest, Mid) {
    struct Case {
        const char16_t* text;
        int index;
        int count;
        const char* expected;
    };
    // A count past the end is cut to what is left: index 3 with count 100 yields the last three
    // characters. An index equal to the length, a negative index and a negative count all give an
    // empty string.
    const Case cases[] = {{u"abcdef", 3, 100, "def"},
                          {u"abcdef", 6, 1, ""},
                          {u"abcdef", 0, 3, "abc"},
                          {u"abcdef", 2, 0, ""},
                          {u"abcdef", 1, -4, ""},
                          {u"abcdef", -1, 2, ""},
                          {u"", 0, 1, ""},
                          {u"abcdef", 5, 1, "f"}};
    for (const Case& c : cases) {
        EXPECT_EQ(U8(CKWString(c.text).Mid(c.index, c.count)), c.expected)
            << U8(c.text) << " " << c.index << " " << c.count;
    }
}

TEST(CKWStringTest, AssignLeft) {
    const CKWString source(u"abcdef");
    struct Case {
        int n;
        const char* expected;
    };
    // Only -1 stands for the whole source; another negative number such as -5 gives an empty
    // string, and a number above the length is cut to it.
    const Case cases[] = {{-1, "abcdef"}, {0, ""},         {3, "abc"},
                          {6, "abcdef"},  {100, "abcdef"}, {-5, ""}};
    for (const Case& c : cases) {
        CKWString s(u"previous");
        s.AssignLeft(source, c.n);
        EXPECT_EQ(U8(s), c.expected) << c.n;
        EXPECT_EQ(s.GetLength(), static_cast<int>(std::strlen(c.expected)));
    }
    CKWString s(u"old");
    s.AssignLeft(CKWString(), 5);
    EXPECT_EQ(U8(s), "");
    CKWString self(u"selfish");
    // The source is the string itself, so its length and text must survive until the copy is done.
    self.AssignLeft(self, 4);
    EXPECT_EQ(U8(self), "self");
}

TEST(CKWStringTest, CopiesOwnTheirStorage) {
    CKWString shortText(u"short");
    CKWString longText(Repeat(u'L', 50).c_str());
    CKWString a(shortText);
    CKWString b(longText);
    EXPECT_TRUE(a.IsInline());
    // Sharing the block would let a change or release of one string damage the other.
    EXPECT_NE(b.GetData(), longText.GetData());
    EXPECT_EQ(a, shortText);
    EXPECT_EQ(b, longText);

    CKWString movedLong(std::move(b));
    EXPECT_EQ(movedLong, longText);
    EXPECT_EQ(b.GetLength(), 0);
    // Inline characters live inside the object, so a move cannot just hand over a pointer: the new
    // string must hold them in its own buffer.
    CKWString movedShort(std::move(a));
    EXPECT_TRUE(movedShort.IsInline());
    EXPECT_EQ(movedShort, shortText);

    CKWString target(u"x");
    target = std::move(movedLong);
    EXPECT_EQ(target, longText);
    target = shortText;
    EXPECT_EQ(target, shortText);
}

TEST(CKWStringTest, AppendInsertAndConcatenate) {
    CKWString s;
    std::u16string expected;
    for (int i = 0; i < 100; ++i) {
        s += static_cast<char16_t>(u'a' + i % 26);
        expected += static_cast<char16_t>(u'a' + i % 26);
        ASSERT_EQ(s.GetCapacity() % 32 == 0 || s.IsInline(), true);
    }
    EXPECT_EQ(std::u16string(s.c_str()), expected);
    // 100 characters and the terminator need 101 units, which round up to 128.
    EXPECT_EQ(s.GetCapacity(), 128);

    // 19 characters fill the inline buffer exactly, so doubling them to 38 forces a heap block.
    CKWString twice(Repeat(u'w', 19).c_str());
    twice.Append(twice); // our own text, while the block is replaced
    EXPECT_EQ(std::u16string(twice.c_str()), Repeat(u'w', 38));

    CKWString line(u"text");
    line.Insert(0, u"12:00:00 ");
    line.Insert(line.GetLength(), u"\r\n");
    EXPECT_EQ(U8(line), "12:00:00 text\r\n");

    const char16_t* nullText = nullptr;
    EXPECT_EQ(U8(u"pre" + CKWString(u"fix")), "prefix");
    // A null left operand counts as empty text.
    EXPECT_EQ(U8(nullText + CKWString(u"fix")), "fix");
    EXPECT_EQ(U8(CKWString(u"a") + u"b" + CKWString(u"c")), "abc");
}

TEST(CKWStringTest, Compare) {
    CKWString s(u"Beta");
    EXPECT_EQ(s.Compare(u"Beta"), 0);
    // Case matters and the order follows the code units, so B (0x42) sorts before b (0x62).
    EXPECT_LT(s.Compare(u"beta"), 0);
    EXPECT_GT(s.Compare(u"Alpha"), 0);
    EXPECT_LT(s.Compare(u"Betamax"), 0);
    EXPECT_EQ(s.CompareNoCase(u"bETA"), 0);
    EXPECT_TRUE(s == u"Beta");
    EXPECT_TRUE(s != u"beta");
    EXPECT_TRUE(s == CKWString(u"Beta"));
    // Any null argument would have no text to compare, so this string counts as the greater one.
    EXPECT_EQ(s.Compare(nullptr), 1);
    EXPECT_TRUE(CKWString(u"Alpha") < s);
    EXPECT_FALSE(s < s);
}

TEST(CKWStringTest, Utf8Conversions) {
    // The sample holds sequences of one, two, three and four bytes; the four-byte one becomes a
    // surrogate pair in UTF-16, D834 DD1E, and must join again on the way back.
    const std::string utf8 = "h\xC3\xA9llo \xE2\x82\xAC \xF0\x9D\x84\x9E";
    CKWString w = CKWString::FromUtf8(utf8);
    EXPECT_EQ(std::u16string(w.c_str()), u"h\u00E9llo \u20AC \U0001D11E");
    EXPECT_EQ(w.ToUtf8(), utf8);
    EXPECT_EQ(U8(CKWString("plain ascii")), "plain ascii");
    // Malformed input: a stray continuation byte, a truncated sequence, an overlong form.
    EXPECT_EQ(std::u16string(CKWString::FromUtf8("a\x80"
                                                 "b\xE2\x82"
                                                 "c\xC0\xAF")
                                 .c_str()),
              u"a\uFFFDb\uFFFD\uFFFDc\uFFFD\uFFFD");
    const char16_t lone[] = {u'x', 0xD800, u'y', 0};
    // A high surrogate without its partner has no UTF-8 form and is written as U+FFFD, the bytes
    // EF BF BD.
    EXPECT_EQ(CKWString(lone).ToUtf8(), "x\xEF\xBF\xBDy");
}

TEST(CKStringTest, NarrowTwinHasTheSameCapacities) {
    const int cases[][2] = {{19, 20}, {20, 32}, {32, 64}};
    for (const auto& c : cases) {
        CKString s;
        // The temporary std::string dies at the end of this statement, so s must have copied the
        // characters.
        s = std::string(static_cast<std::size_t>(c[0]), 'n').c_str();
        EXPECT_EQ(s.GetLength(), c[0]);
        EXPECT_EQ(s.GetCapacity(), c[1]);
    }
    CKString t(std::string(40, 'x').c_str());
    t.Release();
    EXPECT_TRUE(t.IsInline());
    EXPECT_EQ(t.GetCapacity(), 20);
    // Lengths differ between the two types: the euro sign is one wide unit but three narrow bytes.
    CKString u = CKString::FromWide(CKWString(u"\u20AC1"));
    EXPECT_STREQ(u.c_str(), "\xE2\x82\xAC"
                            "1");
    EXPECT_EQ(std::u16string(u.ToWide().c_str()), u"\u20AC1");
}
