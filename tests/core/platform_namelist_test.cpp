// Names made when asked: items added with AddNamed behave as if their text
// had been given, whatever is done to the list.
#include <gtest/gtest.h>

#include <memory>

#include "platform/NameList.h"

namespace {

struct TNumbered : TObject {
    explicit TNumbered(int n) : number(n) {}
    int number;
};

// A list of `count` named items "n<i>", and how often the namer ran.
struct TFixture {
    std::vector<std::unique_ptr<TNumbered>> objects;
    TNameList list;
    int made = 0;
    explicit TFixture(int count) {
        list.SetNamer([this](const TObject& o, std::string& out) {
            ++made;
            out += "n" + std::to_string(static_cast<const TNumbered&>(o).number);
        });
        for (int i = 0; i < count; ++i) {
            objects.push_back(std::make_unique<TNumbered>(i));
            list.AddNamed(objects.back().get());
        }
    }
};

TEST(NameListNamer, TextsAreMadeOnceWhenFirstRead) {
    TFixture f(4);
    EXPECT_EQ(f.made, 0);
    std::string out;
    f.list.AppendText(2, out);
    f.list.AppendText(2, out);
    EXPECT_EQ(out, "n2n2");
    EXPECT_EQ(f.made, 2);  // AppendText keeps nothing
    EXPECT_EQ(f.list[1], "n1");
    EXPECT_EQ(f.list[1], "n1");
    EXPECT_EQ(f.made, 3);
    out.clear();
    f.list.AppendText(1, out);  // a kept text is not made again
    EXPECT_EQ(out, "n1");
    EXPECT_EQ(f.made, 3);
}

TEST(NameListNamer, EditsKeepEveryItemsText) {
    TFixture f(5);
    TNumbered other(99);
    f.list.SetObject(1, &other);  // keeps the name of the object it had
    f.list.Insert(0, "given", nullptr);
    f.list.Delete(3);                // was item 2
    f.list.SetString(3, "renamed");  // was item 3
    f.list.Add("last", &other);
    const std::vector<std::string> want = {"given", "n0", "n1", "renamed", "n4", "last"};
    ASSERT_EQ(f.list.Count(), static_cast<int>(want.size()));
    for (int i = 0; i < f.list.Count(); ++i) EXPECT_EQ(f.list[i], want[static_cast<std::size_t>(i)]) << i;
    EXPECT_EQ(f.list.Objects(2), &other);
}

TEST(NameListNamer, SearchAndCopiesSeeTheMadeTexts) {
    auto f = std::make_unique<TFixture>(6);
    EXPECT_EQ(f->list.IndexOfText("N4"), 4);
    EXPECT_EQ(f->list.IndexOfText("n6"), -1);
    EXPECT_EQ(TNameIndex(f->list).IndexOfText("n5"), 5);
    TNameList copy = f->list;
    f.reset();  // the namer and the objects are gone: the copy holds its texts
    ASSERT_EQ(copy.Count(), 6);
    for (int i = 0; i < copy.Count(); ++i) EXPECT_EQ(copy[i], "n" + std::to_string(i));
}

TEST(NameListNamer, ClearForgetsTheNamer) {
    TFixture f(2);
    f.list.Clear();
    EXPECT_TRUE(f.list.Empty());
    f.list.Add("plain");
    EXPECT_EQ(f.list[0], "plain");
    EXPECT_EQ(f.made, 0);
}

}  // namespace
